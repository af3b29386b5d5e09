/*
 * Wraps the Win32 calls for listing a folder, flushing a written file and renaming it into place.
 * Paths given as QString go through WindowsFsPath before a call takes them, while ReplaceWithFile
 * expects its paths ready for use. Failures come back as values: Win32Fault turns the code from
 * GetLastError into a kind and the system's text. That code belongs to the thread's latest calls,
 * so it is read before a clean-up call can change it.
 */
#include "fs/windows/windowsfiles.h"

#include <QDir>

#include <windows.h>

#include <utility>

namespace {

// Below this the classic calls take a path as it is; a folder's path must leave room for a
// file name of 8.3 form, hence 248 rather than 260.
constexpr qsizetype kClassicLimit = 248;

std::wstring Wide(const QString& path)
{
    return path.toStdWString();
}

} // namespace

std::filesystem::path WindowsFsPath(const QString& path)
{
    if (path.size() < kClassicLimit || path.startsWith(u"\\\\?\\"))
        return std::filesystem::path(Wide(path));
    // The long form takes no "/", ".", ".." nor relative paths: the system stops resolving
    // them.
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    // A share's path gives up its two leading backslashes for the prefix: \\server\share\a becomes
    // \\?\UNC\server\share\a, while C:\a becomes \\?\C:\a.
    if (absolute.startsWith(u"\\\\"))
        return std::filesystem::path(Wide(QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)));
    return std::filesystem::path(Wide(QStringLiteral("\\\\?\\") + absolute));
}

TFaultKind KindOfWin32(unsigned long error)
{
    static constexpr std::pair<DWORD, TFaultKind> kKinds[] = {
        {ERROR_FILE_NOT_FOUND, TFaultKind::NotFound},
        {ERROR_PATH_NOT_FOUND, TFaultKind::NotFound},
        {ERROR_DIRECTORY, TFaultKind::NotAFolder},
        {ERROR_ACCESS_DENIED, TFaultKind::Permission},
        {ERROR_WRITE_PROTECT, TFaultKind::Permission},
        {ERROR_CRC, TFaultKind::Io},
        {ERROR_READ_FAULT, TFaultKind::Io},
        {ERROR_WRITE_FAULT, TFaultKind::Io},
        {ERROR_GEN_FAILURE, TFaultKind::Io},
        {ERROR_IO_DEVICE, TFaultKind::Io},
        {ERROR_DISK_FULL, TFaultKind::NoSpace},
        {ERROR_HANDLE_DISK_FULL, TFaultKind::NoSpace},
        {ERROR_TOO_MANY_OPEN_FILES, TFaultKind::TooManyOpenFiles},
        {ERROR_FILENAME_EXCED_RANGE, TFaultKind::NameTooLong},
        {ERROR_CANT_RESOLVE_FILENAME, TFaultKind::Loop},
        {ERROR_SHARING_VIOLATION, TFaultKind::SharingViolation},
        {ERROR_LOCK_VIOLATION, TFaultKind::SharingViolation},
    };
    for (const auto& [code, kind] : kKinds) {
        if (code == error)
            return kind;
    }
    // The codes for a name already taken are not in the table and end up here, so ReplaceWithFile
    // reports that case separately in NameTaken.
    return TFaultKind::Other;
}

TFileFault Win32Fault(const QString& path, unsigned long error)
{
    return {KindOfWin32(error), path, TCodeSource::Win32, static_cast<long long>(error),
            WindowsReason(error)};
}

QString WindowsReason(unsigned long error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // System texts usually end in a line break, hence the trimming; length is 0 when no text was
    // found for the code.
    QString reason = length ? QString::fromWCharArray(text, length).trimmed()
                            : QStringLiteral("Windows error %1.").arg(error);
    LocalFree(text);
    return reason;
}

TReplaceFailure ReplaceWithFile(const std::filesystem::path& temp,
                                const std::filesystem::path& target, bool mayReplace)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which would not be one step.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (mayReplace)
        flags |= MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(temp.c_str(), target.c_str(), flags))
        return {};
    const DWORD error = GetLastError();
    return {Win32Fault(QString(), error),
            !mayReplace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)};
}

namespace {

// What a link leads to: its target's attributes, or the reason it cannot be opened.
DWORD FollowLink(const QString& path, QString& unknown)
{
    // An access of 0 is enough to read attributes. BACKUP_SEMANTICS is needed to open a folder,
    // and without OPEN_REPARSE_POINT the open goes through the link to its target.
    const HANDLE target = CreateFileW(WindowsFsPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (target == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(target, &info)) {
        unknown = WindowsReason(GetLastError());
        if (target != INVALID_HANDLE_VALUE)
            CloseHandle(target);
        return 0;
    }
    CloseHandle(target);
    return info.dwFileAttributes;
}

} // namespace

TWindowsListing ListWindowsFolder(const QString& folder)
{
    TWindowsListing listing;
    const QString base =
        folder.isEmpty() ? QStringLiteral(".\\") : QDir::toNativeSeparators(folder);
    const QString prefix = base.endsWith(u'\\') ? base : base + u'\\';
    WIN32_FIND_DATAW data;
    const HANDLE find =
        FindFirstFileExW(WindowsFsPath(prefix + u'*').c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const TFileFault fault = Win32Fault(folder, GetLastError());
        if (fault.Kind == TFaultKind::NotFound || fault.Kind == TFaultKind::NotAFolder)
            listing.NothingThere = true;
        else
            listing.Failure = fault;
        return listing;
    }
    // FindFirstFileExW has already filled data with the first entry, so the test comes last;
    // continue still runs it and moves on.
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        TWindowsEntry entry{name, false, false, QString()};
        DWORD attributes = data.dwFileAttributes;
        // Read from the entry itself, before a link's attributes give way to its target's: a
        // hidden link to a visible folder still counts as hidden.
        entry.HiddenOrSystem = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            attributes = FollowLink(prefix + name, entry.Unknown);
        entry.IsFolder = entry.Unknown.isEmpty() && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        listing.Entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    // FindNextFileW returns false at the normal end too, so only this code tells the end from a
    // failure; entries read so far stay in the listing beside Failure.
    const DWORD error = GetLastError();
    FindClose(find);
    // Half a listing is as wrong as an empty one.
    if (error != ERROR_NO_MORE_FILES)
        listing.Failure = Win32Fault(folder, error);
    return listing;
}

std::optional<TFileFault> FlushWrittenFile(const QString& path)
{
    // Write access is what FlushFileBuffers needs; sharing everything lets the handle that
    // wrote the file stay open meanwhile.
    const HANDLE file = CreateFileW(WindowsFsPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Win32Fault(path, GetLastError());
    const bool flushed = FlushFileBuffers(file);
    // Means something only when the flush failed.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!flushed)
        return Win32Fault(path, error);
    return std::nullopt;
}
