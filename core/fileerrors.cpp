#include "fileerrors.h"

TFileOpenError OpenFileError(const QString& path, const QString& reason)
{
    return TFileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

TFileOpenError ReadFileError(const QString& path, const QString& reason)
{
    return TFileOpenError(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
}

TFileOpenError FileSizeError(const QString& path, const QString& reason)
{
    return TFileOpenError(QStringLiteral("Cannot read the size of \"%1\": %2").arg(path, reason));
}

TFolderError ListFolderError(const QString& folder, const QString& reason)
{
    return TFolderError(QStringLiteral("Cannot list folder \"%1\": %2").arg(folder, reason));
}

TFileCreateError CreateFileError(const QString& path, const QString& reason)
{
    return TFileCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

TFileChangedError AppearedFileError(const QString& path)
{
    return TFileChangedError(QStringLiteral("Cannot create file \"%1\". A file of that name "
                                            "appeared after the scan; it was left as it is.")
                                 .arg(path),
                             QStringLiteral("appeared after the scan"));
}

TFileChangedError ChangedFileError(const QString& path)
{
    return TFileChangedError(
        QStringLiteral("Cannot write file \"%1\". It changed after the scan; it was left as it is.")
            .arg(path),
        QStringLiteral("changed after the scan"));
}

TFolderError EntryTypeError(const QString& entry, const QString& reason)
{
    return TFolderError(QStringLiteral("Cannot tell what \"%1\" is: %2").arg(entry, reason));
}

TFileDeleteError DeleteFileError(const QString& path, const QString& reason)
{
    return TFileDeleteError(QStringLiteral("Cannot delete file \"%1\". %2").arg(path, reason));
}

TFileCreateError FlushFolderError(const QString& folder, const QString& reason)
{
    return TFileCreateError(
        QStringLiteral("Cannot put the files in \"%1\" on disk: %2").arg(folder, reason));
}

QString NotARegularFileReason()
{
    return QStringLiteral("It is not a regular file.");
}

QString ReadOnlyFileReason()
{
    return QStringLiteral("The file is read-only.");
}
