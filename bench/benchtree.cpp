/*
 * Builds a tree of dump files on disk once, and rewrites the project folder beside it whenever
 * another state is wanted. Generate creates the dumps and works out the project files of the
 * up-to-date and outdated states in memory; SetState later writes one of these lists out. A dump's
 * number ties everything together: camera, version, path, project name and marker all follow from
 * it. Paths exist in two forms, the one written into project files and the one used to reach the
 * disk, and they differ only when a disk base is given.
 */
#include "benchtree.h"

#include "base/paths.h"
#include "parallelremove.h"
#include "projectfile/projectfile.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kVersionsPerCamera = 50;
constexpr qint64 kDumpSize = 4 * 1024 * 1024;

// Does not return, so callers go on after it as if the step had worked.
void Die(const char* what, const QString& path)
{
    std::fprintf(stderr, "bench: cannot %s %s\n", what, qPrintable(path));
    std::exit(1);
}

} // namespace

const char* StateName(TProjectState state)
{
    switch (state) {
    case TProjectState::Empty:
        return "empty";
    case TProjectState::UpToDate:
        return "up-to-date";
    case TProjectState::Outdated:
        return "outdated";
    }
    return "?";
}

TBenchTree::TBenchTree(const QString& base, int dumps, const QString& diskBase)
    : m_platform(base + QStringLiteral("/platform/")),
      m_projects(base + QStringLiteral("/projects/")),
      m_diskPlatform((diskBase.isEmpty() ? base : diskBase) + QStringLiteral("/platform/")),
      m_diskProjects((diskBase.isEmpty() ? base : diskBase) + QStringLiteral("/projects/")),
      m_dumps(dumps)
{
    Generate();
}

TBenchTree::~TBenchTree()
{
    RemoveTreeInParallel(m_diskPlatform);
    RemoveTreeInParallel(m_diskProjects);
}

void TBenchTree::Generate()
{
    // SetState lists this folder and ends the benchmark if it cannot, so it has to exist even
    // while it is empty.
    QDir().mkpath(m_diskProjects);
    // Rounded up, so that a last, partly filled camera is counted: 120 dumps give (120 + 49) / 50
    // = 3 cameras, the third with 20 versions.
    const int cameras = (m_dumps + kVersionsPerCamera - 1) / kVersionsPerCamera;
    for (int c = 0; c < cameras; ++c) {
        // Some cameras are claimed by prefixes of the built-in table, most fall to the default.
        const char* pattern = c % 5 == 0 ? "a%04d" : c % 5 == 1 ? "sx220c%04d" : "cam%04d";
        m_cameras.append(QString::asprintf(pattern, c));
    }
    for (int v = 0; v < kVersionsPerCamera; ++v)
        m_versions.append(QString::asprintf("v%03d", v));

    const QStringList table = BuiltInFwStartTable();
    // Both lists are in dump order, so one index gives the same dump twice: dumpPath goes into the
    // project text, diskPath is where the file is made.
    const QStringList dumps = DumpPaths();
    const QStringList diskDumps = DumpPathsBelow(m_diskPlatform);
    for (int d = 0; d < m_dumps; ++d) {
        const QString dumpPath = dumps[d];
        const QString diskPath = diskDumps[d];
        QDir().mkpath(diskPath.left(diskPath.lastIndexOf(kPathSep)));
        // The size is set without writing data, so the dump reads as zeros apart from the marker
        // below and takes hardly any disk space.
        const int fd =
            ::open(QFile::encodeName(diskPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, kDumpSize) != 0)
            Die("create", diskPath);
        if (HasMarker(d)) {
            // Even dumps get their marker at bytes 4 to 11, odd ones at bytes 8 to 15; either lies
            // within the first 16 bytes, which is all that ReadMarker in the floors reads.
            const bool dry = d % 2 == 0;
            if (::pwrite(fd, dry ? "gaonisoy" : "Copyrigh", 8, dry ? 4 : 8) != 8)
                Die("write", diskPath);
        }
        ::close(fd);

        // A dump without a marker, one in twenty, has no project file in any state, so the lists
        // below are shorter than the number of dumps.
        if (!HasMarker(d))
            continue;
        const QString camera = m_cameras[d / kVersionsPerCamera];
        const QString version = m_versions[d % kVersionsPerCamera];
        const QString name = camera + u'_' + version + QStringLiteral(".prj");
        const QString workDir = dumpPath.left(dumpPath.lastIndexOf(kPathSep) + 1);
        const qint64 start = ReadFwStartStrict(table, FindFwStartIndex(table, name));
        // The end address is inclusive, hence the 1 taken off.
        const qint64 end = start + kDumpSize - 1;
        m_upToDate.push_back({name, EncodeProjectText(FreshProjectLines(workDir, start, end)), d});

        TProjectFile changed = m_upToDate.back();
        // One dump in ten differs, and the kind of change takes turns: dump 3 gets a smaller size,
        // 13 another start, 23 another folder, 33 a smaller size again. None of these numbers
        // falls on a dump without a marker.
        if (d % 10 == 3) {
            changed.Outdated = true;
            switch ((d / 10) % 3) {
            case 0:
                changed.Content = EncodeProjectText(FreshProjectLines(workDir, start, end - 4096));
                break;
            case 1:
                changed.Content = EncodeProjectText(
                    FreshProjectLines(workDir, 0x10000000, 0x10000000 + kDumpSize - 1));
                break;
            default:
                changed.Content = EncodeProjectText(
                    FreshProjectLines(QStringLiteral("/old/root/") + camera + u'/', start, end));
                break;
            }
        }
        m_outdated.push_back(changed);
    }
    const QByteArray orphanContent =
        EncodeProjectText(FreshProjectLines(QStringLiteral("/gone/"), 0xFF810000, 0xFFC10000));
    // One orphan for every twenty dumps: 1,000 dumps give 50, fewer than 20 give none. Their names
    // match no generated camera, and dump -1 must not be used as an index.
    for (int o = 0; o < m_dumps / 20; ++o) {
        m_outdated.push_back(
            {QString::asprintf("orphan%05d_v1.prj", o), orphanContent, -1, false, true});
    }
}

QStringList TBenchTree::CameraFolders() const
{
    QStringList folders;
    for (const QString& camera : m_cameras)
        folders.append(m_platform + camera);
    return folders;
}

// Dump 57 is version v007 of the second camera, as 57 / 50 = 1 and 57 % 50 = 7. ProjectNames and
// Generate split the number the same way and have to change along with this.
QStringList TBenchTree::DumpPathsBelow(const QString& platform) const
{
    QStringList paths;
    paths.reserve(m_dumps);
    for (int d = 0; d < m_dumps; ++d) {
        paths.append(platform + m_cameras[d / kVersionsPerCamera] + QStringLiteral("/sub/") +
                     m_versions[d % kVersionsPerCamera] + u'/' + QString::fromUtf16(kDumpFileName));
    }
    return paths;
}

QStringList TBenchTree::ProjectNames() const
{
    QStringList names;
    names.reserve(m_dumps);
    for (int d = 0; d < m_dumps; ++d) {
        names.append(m_cameras[d / kVersionsPerCamera] + u'_' + m_versions[d % kVersionsPerCamera] +
                     QStringLiteral(".prj"));
    }
    return names;
}

// The reference is to a member, so it holds only as long as the tree does; for the empty state it
// is a list that is never filled.
const std::vector<TBenchTree::TProjectFile>& TBenchTree::Files(TProjectState state) const
{
    switch (state) {
    case TProjectState::Empty:
        break;
    case TProjectState::UpToDate:
        return m_upToDate;
    case TProjectState::Outdated:
        return m_outdated;
    }
    return m_none;
}

void TBenchTree::SetState(TProjectState state)
{
    if (m_stateValid && m_state == state)
        return;
    const QByteArray folder = QFile::encodeName(m_diskProjects);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        Die("list", m_diskProjects);
    // This descriptor belongs to dir: the deletions and the openat calls below need it, so
    // closedir has to come last.
    const int dirFd = ::dirfd(dir);
    std::vector<QByteArray> old;
    // The names are gathered before anything is deleted, so that the listing does not run over a
    // folder that is changing. Only "." and ".." are left out; other names with a leading dot are
    // deleted too.
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (!(n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))))
            old.emplace_back(n);
    }
    if (!UnlinkInParallel(dirFd, old, 0))
        Die("delete in", m_diskProjects);
    // Dated an hour back, as files a user keeps are: a time that close to the scan's could
    // not tell a later change from none, and every file would be read again before it is
    // replaced or deleted.
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 3600;
    times[0] = times[1];
    for (const TProjectFile& file : Files(state)) {
        const QByteArray name = QFile::encodeName(file.Name);
        // The times are set after the write, which would otherwise date the file to now.
        const int fd = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 ||
            ::write(fd, file.Content.constData(), size_t(file.Content.size())) !=
                file.Content.size() ||
            ::futimens(fd, times) != 0)
            Die("write", m_diskProjects + file.Name);
        ::close(fd);
    }
    ::closedir(dir);
    // Noted only once every file is in place, since the next call for the same state relies on it
    // and returns at once.
    m_state = state;
    m_stateValid = true;
}
