#include "platformscan.h"

#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"
#include "paths.h"

#include <QStringBuilder>

namespace {

// The project file name that a folder's path below the root makes: every marker replaced by
// "_", left to right as QString::replace does, and ".prj" appended. Empty when the path holds
// no marker.
QString ProjectNameFor(QStringView relative, QStringView marker)
{
    qsizetype at = relative.indexOf(marker);
    if (at < 0)
        return QString();
    QString name;
    name.reserve(relative.size() + 4);
    qsizetype from = 0;
    while (at >= 0) {
        name.append(relative.mid(from, at - from));
        name.append(u'_');
        from = at + marker.size();
        at = relative.indexOf(marker, from);
    }
    name.append(relative.mid(from));
    name.append(u".prj");
    return name;
}

} // namespace

bool FindPlatformFolders(const TFileSystem& fs, const QString& folder, QStringList& list, int depth,
                         QStringList* warnings, const TFolderVisit& visit)
{
    const QString prefix = WithTrailingSep(folder);
    QStringList kept;
    const TFolderListing listing = fs.ListFolder(prefix, false);
    if (listing.Undecodable > 0 && warnings)
        warnings->append(UndecodableNamesWarning(prefix, listing.Undecodable));
    for (const TDirEntry& entry : listing.Entries) {
        if (!entry.IsFolder)
            continue;
        // A view in front: QString % QString copies the first and appends the second.
        const QString path = QStringView(prefix) % entry.Name;
        list.append(path);
        kept.append(path);
    }
    if (depth >= 2)
        return true;
    for (const QString& path : std::as_const(kept)) {
        if (depth == 0) {
            if (visit && !visit(QStringView(path).mid(prefix.size())))
                return false;
            if (!FindPlatformFolders(fs, path, list, 1, warnings, visit))
                return false;
        } else if (path.endsWith(QStringLiteral("sub"), Qt::CaseSensitive)) {
            if (!FindPlatformFolders(fs, path, list, 2, warnings, visit))
                return false;
        }
    }
    return true;
}

qint64 TFMainCore::AlignFirmSize(qint64 size)
{
    return (size / 4) * 4 - 1;
}

bool TFMainCore::ScanPlatforms()
{
    PlatformList.clear();
    QStringList folders;
    QStringList warnings;
    // Listing a large tree on a share takes long as well: each camera folder is heard of.
    const auto visit = [this, &folders](QStringView camera) {
        m_frontEnd.ShowProgress(TWork::PlatformScan, int(folders.size()), 0, camera);
        return !StopRequested();
    };
    const bool listed =
        FindPlatformFolders(m_fileSystem, PlatformInfo.PlatformPath, folders, 0, &warnings, visit);
    for (const QString& warning : std::as_const(warnings))
        m_frontEnd.ShowWarning(warning);
    if (!listed)
        return false;
    const qsizetype rootLength = WithTrailingSep(PlatformInfo.PlatformPath).size();
    const QString subMarker = kPathSep + QStringLiteral("sub") + kPathSep;
    const QString dumpName = QString::fromUtf16(kDumpFileName);

    const int total = int(folders.size());
    for (int i = 0; i < total; ++i) {
        const QString& path = folders[i];
        const QStringView relative = QStringView(path).mid(rootLength);
        m_frontEnd.ShowProgress(TWork::PlatformScan, i, total, FirstFolder(relative));
        if (StopRequested())
            return false;
        QString name = ProjectNameFor(relative, subMarker);
        if (name.isEmpty() || name.contains(kPathSep))
            continue;

        TPlatformRecord record;
        record.WorkDir = path % kPathSep;
        record.PrjFN = std::move(name);
        TReadFile dump;
        try {
            dump = m_fileSystem.OpenIfFile(QStringView(record.WorkDir) % dumpName);
        } catch (const TFileOpenError&) {
            // The dump is there but unreadable: its entry stays, without a size.
            PlatformList.push_back(std::move(record));
            throw;
        }
        if (!dump.IsOpen())
            continue;
        const qint64 size = dump.Size();
        if (size > 0)
            record.FirmSize = AlignFirmSize(size);
        PlatformList.push_back(std::move(record));
    }
    return true;
}
