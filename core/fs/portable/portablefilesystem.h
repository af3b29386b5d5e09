#pragma once

#include "fs/filesystem.h"
#include "fs/portable/portablefiles.h"

#ifdef Q_OS_WIN
#include "fs/windows/windowsfiles.h"
#endif

// The file system through the C++ standard library and Qt Core alone, for systems the POSIX
// back end does not serve. It keeps every rule of the interface; what it cannot ask the
// system for, it does without: a file's type is looked at before it is opened (a FIFO would
// block the open), and whether a save's owner still runs is known only where /proc shows it.
// Each save is put on disk before it replaces its target (fsync on POSIX, FlushFileBuffers
// on Windows). On Windows it asks Win32 for what the libraries cannot do right there: the
// replace, the flush, long paths and hidden entries.
class TPortableFileSystem : public TFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override;
    bool FolderExists(const QString& path) const override;
    qint64 SizeIfFile(QStringView path) const override;
    qint64 ReadHead(const QString& path, char* buffer, qint64 len) const override;
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override;
    TFileStamp StampFile(QStringView path, qint64 limit = -1) const override;
    TStagedSave StageSave(const QString& path, const QByteArray& content) override;
    void CommitSave(TStagedSave& save) override;
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override;
    bool RemoveSaveLeftover(const QString& folder, const QString& name) override;
    // The saved files are on disk already; on POSIX the folders below folder that files were
    // put into or taken out of are flushed, on Windows the replaces went through to the disk.
    void FlushToDisk(const QString& folder) override;

    TPathKind PathKind(const QString& path) const override;
    QString WriteTarget(const QString& path) const override;
    void MakeFolders(const QString& path) override;

private:
    QByteArray ReadAllOrRaise(const QString& path, TFileStamp* stamp, qint64 limit) const;

#ifndef Q_OS_WIN
    TChangedFolders m_changedFolders;
#endif
};
