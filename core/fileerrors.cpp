/*
 * Words the file-system errors, each function pairing a message with the exception type a caller
 * can catch. Those that take a reason go through the Error template, which puts path and reason
 * into the text and also hands them over apart, for Path() and Reason(). The two about a file that
 * appeared or changed since the scan are built directly, with a brief of their own.
 */
#include "fileerrors.h"

namespace {

template <typename TError>
TError Error(const QString& format, const QString& path, const QString& reason)
{
    // Both texts go in with one call, so a path that itself holds "%2" stays as it is; a second
    // arg() would put the reason into it.
    return TError(format.arg(path, reason), path, reason);
}

} // namespace

TFileOpenError OpenFileError(const QString& path, const QString& reason)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot open file \"%1\". %2"), path, reason);
}

TFileOpenError ReadFileError(const QString& path, const QString& reason)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot read \"%1\": %2"), path, reason);
}

TFileOpenError FileSizeError(const QString& path, const QString& reason)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot read the size of \"%1\": %2"), path,
                                 reason);
}

TFolderError ListFolderError(const QString& folder, const QString& reason)
{
    return Error<TFolderError>(QStringLiteral("Cannot list folder \"%1\": %2"), folder, reason);
}

TFileCreateError CreateFileError(const QString& path, const QString& reason)
{
    return Error<TFileCreateError>(QStringLiteral("Cannot create file \"%1\". %2"), path, reason);
}

TFileCreateError CreateFolderError(const QString& folder, const QString& reason)
{
    return Error<TFileCreateError>(QStringLiteral("Cannot create folder \"%1\". %2"), folder,
                                   reason);
}

TFileChangedError AppearedFileError(const QString& path)
{
    // The brief serves as both Reason() and Brief(). As this is a TFileCreateError too, a handler
    // for that type takes it unless one for TFileChangedError comes first.
    return TFileChangedError(QStringLiteral("Cannot create file \"%1\". A file of that name "
                                            "appeared after the scan; it was left as it is.")
                                 .arg(path),
                             path, QStringLiteral("appeared after the scan"));
}

TFileChangedError ChangedFileError(const QString& path)
{
    return TFileChangedError(
        QStringLiteral("Cannot write file \"%1\". It changed after the scan; it was left as it is.")
            .arg(path),
        path, QStringLiteral("changed after the scan"));
}

TFolderError EntryTypeError(const QString& entry, const QString& reason)
{
    return Error<TFolderError>(QStringLiteral("Cannot tell what \"%1\" is: %2"), entry, reason);
}

TFileDeleteError DeleteFileError(const QString& path, const QString& reason)
{
    return Error<TFileDeleteError>(QStringLiteral("Cannot delete file \"%1\". %2"), path, reason);
}

// A failed flush is caught as a failed creation, and Path() gives the folder.
TFileCreateError FlushFolderError(const QString& folder, const QString& reason)
{
    return Error<TFileCreateError>(QStringLiteral("Cannot put the files in \"%1\" on disk: %2"),
                                   folder, reason);
}

// This and the reasons below are whole sentences, to follow messages that close the path with a
// full stop: Cannot delete file "a.prj". It is not a regular file.
QString NotARegularFileReason()
{
    return QStringLiteral("It is not a regular file.");
}

QString ReadOnlyFileReason()
{
    return QStringLiteral("The file is read-only.");
}

QString GoneAsFileReason()
{
    return QStringLiteral("It is no longer there as a file.");
}

QString NotMadeThereReason()
{
    return QStringLiteral("It cannot be made there.");
}

QString FileInPlaceReason()
{
    return QStringLiteral("A file stands in its place.");
}
