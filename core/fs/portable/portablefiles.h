#pragma once

#include "fs/filesystem.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

// The pieces the portable back end builds its operations from: paths and errors of the
// standard library's file system, files read and written through Qt.

// The path as the standard library takes it.
std::filesystem::path FsPath(const QString& path);

// A listed name as text; nothing when it does not decode faithfully, so that the text would
// name another file or none.
std::optional<QString> DecodedName(const std::filesystem::path& name);

// Reads into buffer until len bytes are in or the file ends; -1 on a failure, which the
// file's error() tells.
qint64 ReadFully(QFile& file, char* buffer, qint64 len);

// The temporary file of a save.
class TPortableWriteFile : public TWriteFile
{
public:
    TWriteResult Write(const char* data, qint64 len) override;
    // Puts what was written on disk, where the system has a call for it (fsync and its kin);
    // the file is open. Closing it leaves the content in the system's cache.
    std::optional<TFileFault> FlushContent();

    QFile File;
};

// The folders that files were put into or taken out of since their last flush, so that the
// flush at the end of a batch puts their entries (the renames) on disk where the system
// flushes folders (POSIX).
class TChangedFolders
{
public:
    // The folder path lies in.
    void Add(const QString& path);
    // Flushes those at or below folder and forgets them; a folder gone since has nothing left
    // to flush.
    std::optional<TFileFault> FlushBelow(const QString& folder);

private:
    std::mutex m_mutex;
    QStringList m_folders;
};
