#pragma once

#include <QString>

#include <stdexcept>

// What kind of trouble the system (or the tool itself) had with a file or folder: what code
// that handles a failure branches on, whichever back end met it.
enum class TFaultKind
{
    NotFound,
    NotAFolder, // a file where a folder on the way should be, or where one is asked for
    Permission,
    Io,
    NoSpace,
    TooManyOpenFiles,
    NameTooLong,
    Loop, // links round in a loop
    SharingViolation,
    TooLarge, // more bytes than the reader takes (the tool's own finding)
    Other,
};

// Whose code a fault carries.
enum class TCodeSource
{
    Tool,  // the tool's own finding (a read-only file, no regular file): no system code
    Errno, // errno, also for the standard library's errors where those are errno values
    Win32, // GetLastError()
    Qt,    // QFileDevice::FileError, where Qt's error is all the back end has
};

// One failure with one file or folder, as a value: made by the functions of fileerrors.h,
// from which the messages are worded.
struct TFileFault
{
    TFaultKind Kind = TFaultKind::Other;
    QString Path;
    TCodeSource Source = TCodeSource::Tool;
    long long Code = 0;
    // The system's text for the code as it gave it, or the tool's own sentence.
    QString Reason;
};

// A text that another sentence follows, ended with a full stop where it has none: the
// system's own texts (strerror's, Qt's) end without one, the tool's sentences with one.
QString AsSentence(QString text);
// first, then second, as two sentences of one message.
QString JoinSentences(const QString& first, const QString& second);

// What a front end shows of a failure that ended a command: a platform error's message, which
// names its file, or else the standard library's text. Running out of memory, whose text says
// nothing to a user, is told as outOfMemory, which each front end words its own way.
QString FailureMessage(const std::exception& failure, const QString& outOfMemory);

// The errors the platform would raise. Each carries a message that names the file or the
// text concerned; the window shows it in a message box, the companion prints it to stderr.
class TPlatformError : public std::runtime_error
{
public:
    explicit TPlatformError(const QString& message);
    // An error about one file or folder: code that words it again for its own message, or
    // branches on it, takes the fault rather than reading anything out of the text. subject
    // is what the message names, when that is not the fault's path (a folder whose flush
    // failed on one of its files).
    TPlatformError(const QString& message, TFileFault fault, const QString& subject = {});
    QString Message() const { return m_message; }
    // The file or folder the message is about, and why; empty when the message says all.
    QString Path() const { return m_subject; }
    QString Reason() const { return m_fault.Reason; }
    const TFileFault& Fault() const { return m_fault; }

private:
    QString m_message;
    TFileFault m_fault;
    QString m_subject;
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

// A file that is not put in place because its target is no longer what the scan saw (a file
// appeared where none was, or the one seen changed), or not deleted because it changed. Only
// that file is concerned.
class TFileChangedError : public TFileCreateError
{
public:
    TFileChangedError(const QString& message, TFileFault fault, QString brief)
        : TFileCreateError(message, std::move(fault)), m_brief(std::move(brief))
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
