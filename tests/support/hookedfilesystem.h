#pragma once

#include "filesystem.h"

#include <functional>

// The real file system with a hook after each saved file and before each dump is opened, so
// that a test can act in the middle of a batch or a scan as a user or a signal would.
class THookedFileSystem : public TFileSystem
{
public:
    void SaveFile(const QString& path, const QByteArray& content) override
    {
        TFileSystem::SaveFile(path, content);
        if (AfterSave)
            AfterSave();
    }
    TReadFile OpenIfFile(const QString& path) const override
    {
        if (BeforeOpen)
            BeforeOpen();
        return TFileSystem::OpenIfFile(path);
    }

    std::function<void()> AfterSave;
    std::function<void()> BeforeOpen;
};
