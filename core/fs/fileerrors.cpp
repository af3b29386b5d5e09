#include "fs/fileerrors.h"

#include <cerrno>
#include <cstring>

namespace {

template <typename TError> TError Error(const QString& format, const TFileFault& fault)
{
    return TError(format.arg(fault.Path, fault.Reason), fault);
}

TFileFault ToolFault(QStringView path, TFaultKind kind, const QString& reason)
{
    return {kind, path.toString(), TCodeSource::Tool, 0, reason};
}

} // namespace

TFaultKind KindOfErrno(int err)
{
    return KindOfErrorCode(std::error_code(err, std::generic_category()));
}

TFaultKind KindOfErrorCode(const std::error_code& error)
{
    // Compared as conditions, so that a system's own codes (Win32's through the standard
    // library) fall into the same kinds as errno's.
    using std::errc;
    if (error == errc::no_such_file_or_directory)
        return TFaultKind::NotFound;
    if (error == errc::not_a_directory)
        return TFaultKind::NotAFolder;
    if (error == errc::permission_denied || error == errc::operation_not_permitted ||
        error == errc::read_only_file_system)
        return TFaultKind::Permission;
    if (error == errc::io_error)
        return TFaultKind::Io;
    if (error == errc::no_space_on_device)
        return TFaultKind::NoSpace;
    if (error == errc::too_many_files_open || error == errc::too_many_files_open_in_system)
        return TFaultKind::TooManyOpenFiles;
    if (error == errc::filename_too_long)
        return TFaultKind::NameTooLong;
    if (error == errc::too_many_symbolic_link_levels)
        return TFaultKind::Loop;
#ifdef EDQUOT
    if (error == std::error_condition(EDQUOT, std::generic_category()))
        return TFaultKind::NoSpace;
#endif
    return TFaultKind::Other;
}

TFaultKind KindOfQtError(QFileDevice::FileError error, TQtStep step)
{
    switch (error) {
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
        return TFaultKind::Io;
    case QFileDevice::ResourceError:
        return step == TQtStep::Open ? TFaultKind::TooManyOpenFiles : TFaultKind::NoSpace;
    case QFileDevice::PermissionsError:
        return TFaultKind::Permission;
    default:
        return TFaultKind::Other;
    }
}

TFileFault ErrnoFault(QStringView path, int err)
{
    return {KindOfErrno(err), path.toString(), TCodeSource::Errno, err,
            QString::fromLocal8Bit(std::strerror(err))};
}

TFileFault ErrorCodeFault(QStringView path, const std::error_code& error)
{
#ifdef Q_OS_WIN
    const bool isErrno = error.category() == std::generic_category();
#else
    const bool isErrno = true;
#endif
    return {KindOfErrorCode(error), path.toString(),
            isErrno ? TCodeSource::Errno : TCodeSource::Win32, error.value(),
            QString::fromLocal8Bit(error.message())};
}

TFileFault QtFault(QStringView path, const QFileDevice& file, TQtStep step)
{
    return {KindOfQtError(file.error(), step), path.toString(), TCodeSource::Qt, file.error(),
            file.errorString()};
}

TFileFault FaultAt(QStringView path, TFileFault fault)
{
    fault.Path = path.toString();
    return fault;
}

bool MeansNothingThere(TFaultKind kind)
{
    return kind == TFaultKind::NotFound || kind == TFaultKind::NotAFolder;
}

bool LinkLeadsNowhere(TFaultKind kind)
{
    return MeansNothingThere(kind) || kind == TFaultKind::Loop;
}

TFileFault NotARegularFileFault(QStringView path)
{
    return ToolFault(path, TFaultKind::Other, QStringLiteral("It is not a regular file."));
}

TFileFault ReadOnlyFileFault(QStringView path)
{
    return ToolFault(path, TFaultKind::Permission, QStringLiteral("The file is read-only."));
}

TFileFault GoneAsFileFault(QStringView path)
{
    return ToolFault(path, TFaultKind::NotFound,
                     QStringLiteral("It is no longer there as a file."));
}

TFileFault NotMadeThereFault(QStringView path)
{
    return ToolFault(path, TFaultKind::Other, QStringLiteral("It cannot be made there."));
}

TFileFault FileInPlaceFault(QStringView path)
{
    return ToolFault(path, TFaultKind::NotAFolder, QStringLiteral("A file stands in its place."));
}

TFileFault OutOfMemoryFault(QStringView path)
{
    return ToolFault(path, TFaultKind::Other, QStringLiteral("out of memory"));
}

TFileFault TooLargeFault(QStringView path, qint64 limit)
{
    constexpr qint64 kMiB = 1024 * 1024;
    const QString bound = limit % kMiB == 0 ? QStringLiteral("%1 MiB").arg(limit / kMiB)
                                            : QStringLiteral("%1 bytes").arg(limit);
    return ToolFault(path, TFaultKind::TooLarge,
                     QStringLiteral("It is larger than %1.").arg(bound));
}

TFileOpenError OpenFileError(const TFileFault& fault)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot open file \"%1\". %2"), fault);
}

TFileOpenError ReadFileError(const TFileFault& fault)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot read \"%1\": %2"), fault);
}

TFileOpenError FileSizeError(const TFileFault& fault)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot read the size of \"%1\": %2"), fault);
}

TFileOpenError TooLargeFileError(const TFileFault& fault)
{
    return Error<TFileOpenError>(QStringLiteral("Cannot read file \"%1\". %2"), fault);
}

TFolderError ListFolderError(const TFileFault& fault)
{
    return Error<TFolderError>(QStringLiteral("Cannot list folder \"%1\": %2"), fault);
}

TFileCreateError CreateFileError(const TFileFault& fault)
{
    return Error<TFileCreateError>(QStringLiteral("Cannot create file \"%1\". %2"), fault);
}

TFileCreateError CreateFolderError(const TFileFault& fault)
{
    return Error<TFileCreateError>(QStringLiteral("Cannot create folder \"%1\". %2"), fault);
}

TFileChangedError AppearedFileError(const QString& path)
{
    const QString brief = QStringLiteral("appeared after the scan");
    return TFileChangedError(QStringLiteral("Cannot create file \"%1\". A file of that name "
                                            "appeared after the scan; it was left as it is.")
                                 .arg(path),
                             ToolFault(path, TFaultKind::Other, brief), brief);
}

namespace {

// A file left as it is because it changed after the scan; format words what was not done.
TFileChangedError ChangedError(const QString& format, const QString& path)
{
    const QString brief = QStringLiteral("changed after the scan");
    return TFileChangedError(format.arg(path), ToolFault(path, TFaultKind::Other, brief), brief);
}

} // namespace

TFileChangedError ChangedFileError(const QString& path)
{
    return ChangedError(
        QStringLiteral(
            "Cannot write file \"%1\". It changed after the scan; it was left as it is."),
        path);
}

TFileChangedError ChangedBeforeDeleteError(const QString& path)
{
    return ChangedError(
        QStringLiteral(
            "Cannot delete file \"%1\". It changed after the scan; it was left as it is."),
        path);
}

TFolderError EntryTypeError(const TFileFault& fault)
{
    return Error<TFolderError>(QStringLiteral("Cannot tell what \"%1\" is: %2"), fault);
}

TFileDeleteError DeleteFileError(const TFileFault& fault)
{
    return Error<TFileDeleteError>(QStringLiteral("Cannot delete file \"%1\". %2"), fault);
}

TFileCreateError FlushFolderError(const QString& folder, const TFileFault& fault)
{
    const QString format = QStringLiteral("Cannot put the files in \"%1\" on disk: %2");
    if (fault.Path == folder)
        return TFileCreateError(format.arg(folder, fault.Reason), fault);
    return TFileCreateError(
        format.arg(folder, QStringLiteral("\"%1\": %2").arg(fault.Path, fault.Reason)), fault,
        folder);
}
