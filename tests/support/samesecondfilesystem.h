#pragma once

#include "fs/defaultfilesystem.h"

#include <QDateTime>
#include <QFile>

#include <atomic>

// The real file system as one that keeps whole seconds (ext4 with small inodes, FAT, many
// shares) would show it while its clock stays on one second: every file the tool reads,
// stamps, replaces or deletes shows that second as its modification time, so that an edit of
// the same length made after the scan keeps the file's stamp and only its bytes tell it.
class TSameSecondFileSystem : public TDefaultFileSystem
{
public:
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        ++Reads;
        ShowTheSecond(path);
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
    TFileStamp StampFile(QStringView path, qint64 limit = -1) const override
    {
        ShowTheSecond(path);
        return TDefaultFileSystem::StampFile(path, limit);
    }
    void CommitSave(TStagedSave& save) override
    {
        ShowTheSecond(save.Target());
        TDefaultFileSystem::CommitSave(save);
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        ShowTheSecond(path);
        return TDefaultFileSystem::DeleteFile(path, stamp);
    }

    // The whole-file reads so far: the scan's, a patch's, and those that check a stamp whose
    // time cannot tell.
    mutable std::atomic<int> Reads{0};

private:
    void ShowTheSecond(QStringView path) const
    {
        QFile file(path.toString());
        // Opened to append, so that nothing is written; a file that cannot be opened so is
        // left with the time it has.
        if (file.open(QIODevice::Append))
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000),
                             QFileDevice::FileModificationTime);
    }
};
