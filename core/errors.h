#pragma once

#include <QString>

#include <stdexcept>

// The errors the platform would raise. Each carries a message that names the file or the
// text concerned; the window shows it in a message box, the companion prints it to stderr.
class TPlatformError : public std::runtime_error
{
public:
    explicit TPlatformError(const QString& message);
    // An error about one file or folder, for the system's reason given: code that words it
    // again for its own message takes the parts rather than reading them out of the text.
    TPlatformError(const QString& message, const QString& path, const QString& reason);
    QString Message() const { return m_message; }
    // The file or folder the error is about, and why; empty when the message says all.
    QString Path() const { return m_path; }
    QString Reason() const { return m_reason; }

private:
    QString m_message;
    QString m_path;
    QString m_reason;
};

// A file that cannot be opened or read.
class TFileOpenError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// A file that cannot be created, written or put in place.
class TFileCreateError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// A file that is not put in place because its target is no longer what the scan saw: a file
// appeared where none was, or the one seen changed. Only that file is concerned.
class TFileChangedError : public TFileCreateError
{
public:
    TFileChangedError(const QString& message, const QString& path, QString brief)
        : TFileCreateError(message, path, brief), m_brief(std::move(brief))
    {}
    // What happened, in a few words for a log line.
    QString Brief() const { return m_brief; }

private:
    QString m_brief;
};

// A file that cannot be deleted.
class TFileDeleteError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// A folder that exists, or may, but cannot be listed or looked at.
class TFolderError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// A field asked for that a line of a project file does not have.
class TListIndexError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// A text that should hold a hexadecimal number but does not.
class TNumberConversionError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};

// The settings file could not be written.
class TSettingsWriteError : public TPlatformError
{
public:
    using TPlatformError::TPlatformError;
};
