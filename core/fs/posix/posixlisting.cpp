#include "fs/posix/posixlisting.h"

#include "base/paths.h"
#include "base/textrules.h"
#include "fs/fileerrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The entries a listing keeps. Their names are gathered as bytes and their strings made once
// the order is known, one after the other, so that they lie in memory in the order the scans
// take them.
class TListedEntries
{
public:
    TListedEntries(int dirFd, const QString& folder, bool includeHidden)
        : m_dirFd(dirFd), m_folder(folder), m_includeHidden(includeHidden)
    {
        // Room for a folder of a camera's versions without growing.
        m_listed.reserve(64);
        m_bytes.reserve(1024);
    }

    // Keeps the entry as the system listed it, or leaves it out.
    void Take(const char* name, unsigned char type);
    // What was kept, in listing order.
    TFolderListing InOrder();

private:
    // What few entries have beyond their bytes, apart, so that an entry is a few words.
    struct TExtra
    {
        QString Decoded; // a name beyond ASCII, decoded
        QString Unknown;
    };
    struct TListed
    {
        qsizetype Offset = 0;
        qsizetype Length = 0;
        bool IsFolder = false;
        qsizetype Extra = -1; // into m_extras
    };

    // Hidden entries unless asked for, "." and "..", and what is neither folder, file nor
    // link are never looked at further.
    bool Wanted(const char* name, unsigned char type) const;
    // For a link, or an entry the listing gave no type: whether what it stands for is a folder,
    // or why that cannot be told. False when it is to be left out.
    bool Follow(const char* name, qsizetype length, TListed& entry, TExtra& extra) const;
    TDirEntry EntryOf(const TListed& from);

    const int m_dirFd;
    const QString& m_folder;
    const bool m_includeHidden;
    std::vector<TListed> m_listed;
    std::vector<TExtra> m_extras;
    std::string m_bytes;
    bool m_allAscii = true;
    int m_undecodable = 0;
};

bool TListedEntries::Wanted(const char* name, unsigned char type) const
{
    if (name[0] == '.') {
        if (!m_includeHidden)
            return false;
        if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))
            return false;
    }
    return type == DT_DIR || type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

void TListedEntries::Take(const char* name, unsigned char type)
{
    if (!Wanted(name, type))
        return;
    const qsizetype length = qsizetype(std::strlen(name));
    TListed entry{qsizetype(m_bytes.size()), length, type == DT_DIR};
    TExtra extra;
    // A plain ASCII name decodes faithfully as it stands, as names nearly always do.
    if (!IsAscii(QByteArrayView(name, length))) {
        // A name that is not valid in our encoding decodes lossily, so the decoded text would
        // name another file or none: such an entry is left out, never matched, read or
        // deleted.
        extra.Decoded = QFile::decodeName(name);
        if (QFile::encodeName(extra.Decoded) != QByteArrayView(name, length)) {
            ++m_undecodable;
            return;
        }
        m_allAscii = false;
    }
    if ((type == DT_LNK || type == DT_UNKNOWN) && !Follow(name, length, entry, extra))
        return;
    if (!extra.Decoded.isNull() || !extra.Unknown.isNull()) {
        entry.Extra = qsizetype(m_extras.size());
        m_extras.push_back(std::move(extra));
    }
    m_bytes.append(name, size_t(length));
    m_listed.push_back(entry);
}

bool TListedEntries::Follow(const char* name, qsizetype length, TListed& entry, TExtra& extra) const
{
    struct stat st
    {};
    if (::fstatat(m_dirFd, name, &st, 0) == 0) {
        entry.IsFolder = S_ISDIR(st.st_mode);
        return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
    }
    const int err = errno;
    if (!LinkLeadsNowhere(KindOfErrno(err)))
        throw EntryTypeError(ErrnoFault(
            WithTrailingSep(m_folder) + QFile::decodeName(QByteArray(name, length)), err));
    // Gone since the listing: nothing is there to stand for.
    if (::fstatat(m_dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return false;
    extra.Unknown = ErrnoFault(QString(), err).Reason;
    return true;
}

TDirEntry TListedEntries::EntryOf(const TListed& from)
{
    if (from.Extra < 0)
        return TDirEntry{QString::fromLatin1(m_bytes.data() + from.Offset, from.Length),
                         from.IsFolder, QString()};
    TExtra& extra = m_extras[size_t(from.Extra)];
    QString name = extra.Decoded.isNull()
                       ? QString::fromLatin1(m_bytes.data() + from.Offset, from.Length)
                       : std::move(extra.Decoded);
    return TDirEntry{std::move(name), from.IsFolder, std::move(extra.Unknown)};
}

TFolderListing TListedEntries::InOrder()
{
    TFolderListing listing;
    listing.Undecodable = m_undecodable;
    std::vector<TDirEntry>& entries = listing.Entries;
    entries.reserve(m_listed.size());
    if (!m_allAscii) {
        for (const TListed& entry : m_listed)
            entries.push_back(EntryOf(entry));
        SortByListingOrder(entries);
        return listing;
    }
    std::vector<QLatin1StringView> names;
    names.reserve(m_listed.size());
    for (const TListed& entry : m_listed)
        names.emplace_back(m_bytes.data() + entry.Offset, entry.Length);
    for (const qsizetype i : AsciiListingOrder(names))
        entries.push_back(EntryOf(m_listed[size_t(i)]));
    return listing;
}

// Read with getdents64 into a buffer on the stack: opendir would allocate 32 KiB and ask
// fstat for every folder, and a scan lists thousands of them.
void ReadEntries(int dirFd, const QString& folder, TListedEntries& entries)
{
    alignas(dirent64) char buffer[32768];
    while (true) {
        const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Half a listing is as wrong as an empty one.
            throw ListFolderError(ErrnoFault(folder, errno));
        }
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            entries.Take(e->d_name, e->d_type);
        }
    }
}

} // namespace

TFolderListing ListOpenFolder(int dirFd, const QString& folder, bool includeHidden)
{
    TListedEntries entries(dirFd, folder, includeHidden);
    ReadEntries(dirFd, folder, entries);
    return entries.InOrder();
}
