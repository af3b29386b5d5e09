#pragma once

#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"
#include "fs/filesystem.h"

#include <cerrno>
#include <functional>

// The real file system with a hook after each saved file and before each dump is opened, so
// that a test can act in the middle of a batch or a scan as a user or a signal would; and
// whole-file reads that can be refused, since root reads any file.
class THookedFileSystem : public TDefaultFileSystem
{
public:
    // Runs where the save is put in place: on the thread that runs the batch.
    void CommitSave(TStagedSave& save) override
    {
        TDefaultFileSystem::CommitSave(save);
        if (AfterSave)
            AfterSave();
    }
    qint64 SizeIfFile(QStringView path) const override
    {
        if (BeforeOpen)
            BeforeOpen();
        return TDefaultFileSystem::SizeIfFile(path);
    }

    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (RefuseReads)
            throw OpenFileError(TFileFault{TFaultKind::Permission, path.toString(),
                                           TCodeSource::Errno, EACCES,
                                           QStringLiteral("Permission denied")});
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }

    std::function<void()> AfterSave;
    std::function<void()> BeforeOpen;
    bool RefuseReads = false;
};
