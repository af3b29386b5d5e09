#include "floors.h"

#include "inflight.h"

#include <QFile>
#include <QHash>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the floors touch, turned into native paths before the clock starts.
struct TNativeJob
{
    std::vector<QByteArray> Folders;
    std::vector<QByteArray> Dumps;
    std::vector<bool> HasMarker;
    std::vector<QByteArray> Targets; // project file of each dump
    std::vector<QByteArray> Fresh;   // what the writer puts into it; empty without marker
    std::vector<int> ProjectOfDump;  // index into the state's files, or -1
    std::vector<bool> Outdated;      // per dump
    std::vector<QByteArray> Orphans;
    QByteArray ProjectFolder;
};

TNativeJob Prepare(const TBenchTree& tree, TProjectState state)
{
    TNativeJob job;
    job.Folders.push_back(QFile::encodeName(tree.PlatformPath()));
    for (const QString& camera : tree.CameraFolders()) {
        job.Folders.push_back(QFile::encodeName(camera));
        job.Folders.push_back(QFile::encodeName(camera + QStringLiteral("/sub")));
    }
    const auto& files = tree.Files(state);
    const auto& fresh = tree.Files(TProjectState::UpToDate);
    job.Fresh.resize(size_t(tree.Dumps()));
    for (const TBenchTree::TProjectFile& file : fresh)
        job.Fresh[size_t(file.Dump)] = file.Content;
    QHash<QString, int> byName;
    for (int i = 0; i < int(files.size()); ++i) {
        if (files[size_t(i)].Orphan)
            job.Orphans.push_back(QFile::encodeName(tree.ProjectPath() + files[size_t(i)].Name));
        else
            byName.insert(files[size_t(i)].Name, i);
    }
    const QStringList dumps = tree.DumpPaths();
    const QStringList names = tree.ProjectNames();
    for (int d = 0; d < dumps.size(); ++d) {
        job.Dumps.push_back(QFile::encodeName(dumps[d]));
        job.HasMarker.push_back(TBenchTree::HasMarker(d));
        job.Targets.push_back(QFile::encodeName(tree.ProjectPath() + names[d]));
        const int file = byName.value(names[d], -1);
        job.ProjectOfDump.push_back(file);
        job.Outdated.push_back(file >= 0 && files[size_t(file)].Outdated);
    }
    job.ProjectFolder = QFile::encodeName(tree.ProjectPath());
    return job;
}

void ListFolder(const QByteArray& folder)
{
    if (DIR* dir = ::opendir(folder.constData())) {
        while (::readdir(dir)) {
        }
        ::closedir(dir);
    }
}

void ReadMarker(const QByteArray& dump)
{
    char marker[16];
    const int fd = ::open(dump.constData(), O_RDONLY);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::pread(fd, marker, sizeof marker, 0);
        ::close(fd);
    }
}

// A read that comes back short has reached the end of a local file: no further call is
// needed to hear it. The file's identity is taken as it is read, so that a batch can tell
// later whether it is still the file read.
void ReadWhole(const QByteArray& path)
{
    char buffer[65536];
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd >= 0) {
        struct stat st
        {};
        ::fstat(fd, &st);
        while (::read(fd, buffer, sizeof buffer) == ssize_t(sizeof buffer)) {
        }
        ::close(fd);
    }
}

// The same bytes as the writer's, so that both leave the folder alike. A file that was there
// is looked at right before it is replaced, to tell that it is still the one the scan read;
// one that was not is put in place only while the name is free.
void WriteAndRename(const QByteArray& target, const QByteArray& content, bool existed)
{
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, content.constData(), size_t(content.size()));
    ::close(fd);
    if (existed) {
        struct stat st
        {};
        ::stat(target.constData(), &st);
        ::rename(temp.constData(), target.constData());
    } else {
        ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    }
}

// Each is looked at right before it is deleted, to tell that it is still the one the scan
// saw.
void DeleteOrphans(const TNativeJob& job, int inFlight)
{
    ForEachInFlight(job.Orphans.size(), inFlight, [&](size_t o) {
        struct stat st
        {};
        if (::lstat(job.Orphans[o].constData(), &st) == 0)
            ::unlink(job.Orphans[o].constData());
    });
}

// A batch's one flush at its end: everything it wrote, and the renames, put on disk.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace

TTiming RefreshFloor(const TBenchTree& tree, TProjectState state, int inFlight)
{
    const TNativeJob job = Prepare(tree, state);
    const TStopwatch watch;
    ForEachInFlight(job.Folders.size(), inFlight, [&](size_t f) { ListFolder(job.Folders[f]); });
    ForEachInFlight(job.Dumps.size(), inFlight, [&](size_t d) {
        const int fd = ::open(job.Dumps[d].constData(), O_RDONLY);
        struct stat st
        {};
        if (fd >= 0) {
            ::fstat(fd, &st);
            ::close(fd);
        }
    });
    ListFolder(job.ProjectFolder);
    ForEachInFlight(job.Dumps.size(), inFlight, [&](size_t d) {
        if (job.ProjectOfDump[d] >= 0)
            ReadWhole(job.Targets[d]);
    });
    // An orphan's identity, for the batch that deletes it.
    ForEachInFlight(job.Orphans.size(), inFlight, [&](size_t o) {
        struct stat st
        {};
        ::stat(job.Orphans[o].constData(), &st);
    });
    return watch.Elapsed();
}

TTiming AllFloor(const TBenchTree& tree, TProjectState state, int inFlight)
{
    const TNativeJob job = Prepare(tree, state);
    const TStopwatch watch;
    ForEachInFlight(job.Dumps.size(), inFlight, [&](size_t d) {
        ReadMarker(job.Dumps[d]);
        if (job.HasMarker[d])
            WriteAndRename(job.Targets[d], job.Fresh[d], job.ProjectOfDump[d] >= 0);
    });
    DeleteOrphans(job, inFlight);
    SyncFolder(job.ProjectFolder);
    return watch.Elapsed();
}

TTiming UpdateFloor(const TBenchTree& tree, TProjectState state, int inFlight)
{
    const TNativeJob job = Prepare(tree, state);
    const TStopwatch watch;
    ForEachInFlight(job.Dumps.size(), inFlight, [&](size_t d) {
        const bool missing = job.ProjectOfDump[d] < 0;
        if (!missing && !job.Outdated[d])
            return;
        ReadMarker(job.Dumps[d]);
        if (!job.HasMarker[d])
            return;
        if (!missing)
            ReadWhole(job.Targets[d]);
        WriteAndRename(job.Targets[d], job.Fresh[d], !missing);
    });
    DeleteOrphans(job, inFlight);
    SyncFolder(job.ProjectFolder);
    return watch.Elapsed();
}

TTiming FlushFloor(const TBenchTree& tree)
{
    const QByteArray folder = QFile::encodeName(tree.ProjectPath());
    const TStopwatch watch;
    SyncFolder(folder);
    return watch.Elapsed();
}
