#include "catalogue/platformscan.h"

#include "base/errors.h"
#include "base/paths.h"
#include "catalogue/catalogue.h"
#include "fs/filesystem.h"
#include "work/frontend.h"
#include "work/iopool.h"
#include "work/workcontext.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

// The folder of a camera's versions, and the extension of the project file each makes.
constexpr QStringView kSubFolder = u"sub";
constexpr QStringView kProjectExtension = u".prj";

// The project file name that a folder's path below the root makes: every marker replaced by
// "_", left to right as QString::replace does, and ".prj" appended. Empty when the path holds
// no marker, or a separator that no marker takes (a marker begins with one): such a name
// could not lie in the project folder.
QString ProjectNameFor(QStringView relative, QStringView marker)
{
    const QChar* const in = relative.data();
    const qsizetype n = relative.size();
    const qsizetype m = marker.size();
    const QChar separator = marker[0];
    QString name;
    QChar* out = nullptr; // the end of the name so far, once the first marker is found
    qsizetype from = 0;
    for (qsizetype at = 0; at < n;) {
        if (in[at] != separator) {
            ++at;
            continue;
        }
        if (at + m > n || QStringView(in + at, m) != marker)
            return QString();
        if (!out) {
            // Never longer than the path and the extension: a marker gives one unit.
            name = QString(n + 4, Qt::Uninitialized);
            out = name.data();
        }
        out = std::copy(in + from, in + at, out);
        *out++ = u'_';
        at += m;
        from = at;
    }
    if (!out)
        return QString();
    out = std::copy(kProjectExtension.begin(), kProjectExtension.end(),
                    std::copy(in + from, in + n, out));
    name.resize(out - name.constData());
    return name;
}

} // namespace

namespace {

// Appends to list the folders of the listing of prefix's folder. The entries of unknown type
// that could stand for dumps (all, or those of the name given) go to unknown.
void AppendFolders(const QString& prefix, const TFolderListing& listing, QStringList& list,
                   QStringList* warnings, TUnknownEntries* unknown,
                   QStringView onlyUnknownNamed = {})
{
    if (listing.Undecodable > 0 && warnings)
        warnings->append(UndecodableNamesWarning(prefix, listing.Undecodable));
    for (const TDirEntry& entry : listing.Entries) {
        if (!entry.Unknown.isEmpty() && unknown &&
            (onlyUnknownNamed.isEmpty() || entry.Name == onlyUnknownNamed))
            unknown->push_back({prefix % entry.Name, entry.Unknown});
        if (!entry.IsFolder)
            continue;
        // Room for the separator that a dump's folder gets in its entry (see ScanPlatforms).
        QString path(prefix.size() + entry.Name.size() + 1, Qt::Uninitialized);
        std::copy(entry.Name.cbegin(), entry.Name.cend(),
                  std::copy(prefix.cbegin(), prefix.cend(), path.begin()));
        path.chop(1);
        list.append(std::move(path));
    }
}

bool IsSubFolder(const TDirEntry& entry)
{
    return entry.IsFolder && entry.Name.endsWith(kSubFolder, Qt::CaseSensitive);
}

// Only the folder named exactly so makes project file names of the folders in it.
bool IsDumpSubFolder(const TDirEntry& entry)
{
    return entry.Name == kSubFolder;
}

// A camera folder's listing and those of its folders whose names end in "sub", in the order
// the walk takes them.
struct TCameraListings
{
    TFolderListing Camera;
    std::vector<TFolderListing> Subs;
};

TCameraListings ListCamera(const TFileSystem& fs, const QString& prefix)
{
    TCameraListings listings;
    listings.Camera = fs.ListFolder(prefix, false);
    for (const TDirEntry& entry : listings.Camera.Entries) {
        if (IsSubFolder(entry))
            listings.Subs.push_back(fs.ListFolder(prefix % entry.Name % kPathSep, false));
    }
    return listings;
}

void AppendCamera(const QString& prefix, const TCameraListings& listings, QStringList& list,
                  QStringList* warnings, TUnknownEntries* unknown)
{
    AppendFolders(prefix, listings.Camera, list, warnings, unknown, kSubFolder);
    size_t sub = 0;
    for (const TDirEntry& entry : listings.Camera.Entries) {
        if (IsSubFolder(entry))
            AppendFolders(prefix % entry.Name % kPathSep, listings.Subs[sub++], list, warnings,
                          IsDumpSubFolder(entry) ? unknown : nullptr);
    }
}

} // namespace

bool FindPlatformFolders(const TFileSystem& fs, const QString& folder, QStringList& list, int depth,
                         QStringList* warnings, const TFolderVisit& visit, TIoPool* pool,
                         TUnknownEntries* unknown)
{
    const QString prefix = WithTrailingSep(folder);
    if (depth == 1) {
        AppendCamera(prefix, ListCamera(fs, prefix), list, warnings, unknown);
        return true;
    }
    const qsizetype before = list.size();
    AppendFolders(prefix, fs.ListFolder(prefix, false), list, warnings, unknown);
    const QStringList cameras = list.mid(before);
    if (depth >= 2)
        return true;
    TIoPool serial(1);
    // Many cameras are listed at once on a share; each is taken in turn all the same.
    TOrderedFetch<TCameraListings> listings(
        pool ? *pool : serial, int(cameras.size()),
        [&fs, &cameras](int i) { return ListCamera(fs, WithTrailingSep(cameras[i])); });
    for (int i = 0; i < int(cameras.size()); ++i) {
        const QString& path = cameras[i];
        if (visit && !visit(QStringView(path).mid(prefix.size())))
            return false;
        AppendCamera(WithTrailingSep(path), listings.Take(i), list, warnings, unknown);
    }
    return true;
}

QString UnknownEntryWarning(const TUnknownEntry& entry)
{
    return QStringLiteral("Cannot tell what \"%1\" is: %2. It is taken to hold no dump, and no "
                          "project file is written or deleted for it.")
        .arg(entry.Path, entry.Reason);
}

qint64 TCatalogue::AlignFirmSize(qint64 size)
{
    return (size / 4) * 4 - 1;
}

namespace {

// What the scan learns of one folder below the root: the project file name it makes, and
// its dump's size when it holds one.
struct TDumpLook
{
    QString PrjFN; // empty when the folder makes no project file
    bool Found = false;
    qint64 Size = 0;
    std::exception_ptr OpenError;
    // Why the dump cannot be told, when PRIMARY.BIN is a link whose target is missing.
    QString Unknown;
};

TDumpLook LookAtDump(const TFileSystem& fs, const QString& folder, qsizetype rootLength)
{
    static const QString subMarker = kPathSep % kSubFolder % kPathSep;
    TDumpLook look;
    QString name = ProjectNameFor(QStringView(folder).mid(rootLength), subMarker);
    if (name.isEmpty())
        return look;
    look.PrjFN = std::move(name);
    qint64 size = -1;
    try {
        size = fs.SizeIfFile(
            TJoinedPath{folder, QStringView(&kPathSep, 1), QStringView(kDumpFileName)}.View());
    } catch (const TFileOpenError& e) {
        if (e.Fault().Kind == TFaultKind::NotFound)
            look.Unknown = e.Reason();
        else
            look.OpenError = std::current_exception();
        return look;
    }
    look.Found = size >= 0;
    look.Size = std::max(size, qint64(0));
    return look;
}

} // namespace

bool TCatalogue::ScanPlatforms()
{
    m_platformList.clear();
    m_heldNames.Clear();
    QStringList folders;
    QStringList warnings;
    TUnknownEntries unknown;
    TIoPool pool(m_context.IoDepthForJob(), FileSystem().StorageOf(m_platformInfo.PlatformPath),
                 m_context.ThreadRefusedNotice());
    // Listing a large tree on a share takes long as well: each camera folder is heard of.
    const auto visit = [this, &folders](QStringView camera) {
        FrontEnd().ShowProgress(TWork::PlatformScan, int(folders.size()), 0, camera);
        return !m_context.StopRequested();
    };
    const bool listed = FindPlatformFolders(FileSystem(), m_platformInfo.PlatformPath, folders, 0,
                                            &warnings, visit, &pool, &unknown);
    for (const QString& warning : std::as_const(warnings))
        FrontEnd().ShowWarning(warning);
    if (!listed)
        return false;
    const qsizetype rootLength = WithTrailingSep(m_platformInfo.PlatformPath).size();
    for (const TUnknownEntry& entry : unknown) {
        FrontEnd().ShowWarning(UnknownEntryWarning(entry));
        // <camera>, <camera>/sub or <camera>/sub/<version>
        const QStringList parts =
            QStringView(entry.Path).mid(rootLength).toString().split(kPathSep);
        if (parts.size() == 3)
            m_heldNames.AddName(QString(parts[0] % u'_' % parts[2] % kProjectExtension));
        else
            m_heldNames.AddCamera(parts[0]);
    }

    const int total = int(folders.size());
    m_platformList.reserve(size_t(total));
    TOrderedFetch<TDumpLook> looks(pool, total, [this, &folders, rootLength](int i) {
        return LookAtDump(FileSystem(), std::as_const(folders)[i], rootLength);
    });
    looks.SetShortage([](const TDumpLook& look) { return IsOwnShortage(look.OpenError); });
    for (int i = 0; i < total; ++i) {
        const QString& path = folders[i];
        FrontEnd().ShowProgress(TWork::PlatformScan, i, total,
                                FirstFolder(QStringView(path).mid(rootLength)));
        if (m_context.StopRequested())
            return false;
        TDumpLook look = looks.Take(i);
        if (look.PrjFN.isEmpty())
            continue;
        if (!look.Unknown.isEmpty()) {
            // As for a version folder that is such a link: its project file is neither
            // absent nor an orphan.
            FrontEnd().ShowWarning(UnknownEntryWarning(
                {path % kPathSep % QStringView(kDumpFileName), std::move(look.Unknown)}));
            m_heldNames.AddName(look.PrjFN);
            continue;
        }

        TPlatformRecord record;
        // The path is not needed again, and has room for the separator.
        record.WorkDir = std::move(folders[i]);
        record.WorkDir.append(kPathSep);
        record.PrjFN = std::move(look.PrjFN);
        if (look.OpenError) {
            // A fault of this dump alone: its entry stays, without a size, and its project
            // file is kept as it is, since nothing can be said of what it should hold.
            record.Hold = THold::UnreadableDump;
            try {
                std::rethrow_exception(look.OpenError);
            } catch (const TFileOpenError& e) {
                FrontEnd().ShowWarning(JoinSentences(
                    e.Message(), QStringLiteral("Its project file is left as it is.")));
            }
            m_platformList.push_back(std::move(record));
            continue;
        }
        if (!look.Found)
            continue;
        if (look.Size > 0)
            record.FirmSize = AlignFirmSize(look.Size);
        m_platformList.push_back(std::move(record));
    }
    return true;
}
