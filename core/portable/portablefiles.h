#pragma once

#include "filesystem.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <optional>
#include <system_error>

// The pieces the portable back end builds its operations from: paths and errors of the
// standard library's file system, files read and written through Qt.

// The path as the standard library takes it.
std::filesystem::path FsPath(const QString& path);

// A listed name as text; nothing when it does not decode faithfully, so that the text would
// name another file or none.
std::optional<QString> DecodedName(const std::filesystem::path& name);

// The system's text for an error.
QString SystemReason(const std::error_code& error);

// Nothing there, or no folder where the path needs one.
bool MeansNothingThere(const std::error_code& error);

// Reads into buffer until len bytes are in or the file ends; -1 on a failure, which the
// file's errorString() tells.
qint64 ReadFully(QFile& file, char* buffer, qint64 len);

// A file the back end opened for reading, with its size at that moment.
class TPortableOpenFile : public TOpenFile
{
public:
    explicit TPortableOpenFile(const QString& path);
    // False with the reason in ErrorString() when the file cannot be opened.
    bool Open();
    QString ErrorString() const { return m_file.errorString(); }

    qint64 Size() const override { return m_size; }

private:
    mutable QFile m_file;
    qint64 m_size = -1;
};

// The temporary file of a save.
class TPortableWriteFile : public TWriteFile
{
public:
    TWriteResult Write(const char* data, qint64 len) override;

    QFile File;
};
