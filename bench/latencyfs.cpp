// Mirrors a backing folder at a mount point through FUSE, delaying file calls by a set latency and
// counting them by kind. The constructor forks a serving process, which mounts, reports over a
// pipe and then answers requests until the mount is taken down. A handler there turns a node
// number into a path, makes the call below the backing folder and replies. The benchmark's side
// sets the latency and reads the counters through shared memory, which therefore has to be mapped
// before the fork.
#define FUSE_USE_VERSION 312

#include "latencyfs.h"

#include "latencynodes.h"
#include "mountguard.h"

#include <fuse_lowlevel.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The kernel names the root of a mount by this number without looking it up first, so the node
// table has to use the same one.
static_assert(TLatencyNodes::kRootId == FUSE_ROOT_ID);

namespace {

// One folder between opendir and releasedir; its address travels in fi->fh.
struct TOpenFolder
{
    DIR* Dir = nullptr;
    // Where the next request continues when the folder is read straight through; a request for
    // another offset needs a seek.
    off_t Offset = 0;
    // Points into memory owned by Dir, so it is good only until the next readdir or closedir on
    // it.
    dirent* Entry = nullptr; // read but not yet handed on
};

} // namespace

// What the benchmark and the serving process both see: in memory shared between them.
struct TLatencyFs::TShared
{
    std::atomic<long long> LatencyMicros{0};
    std::array<std::atomic<std::uint64_t>, kFsCalls> Calls{};
    std::atomic<long long> Handles{0}; // opened and not yet released
};
// An atomic that needs a lock would keep it in each process's own memory, where it could not
// protect a value shared between two processes.
static_assert(std::atomic<long long>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

namespace {

// The serving process's side.
struct TServer
{
    int Root = -1; // the backing folder
    TLatencyFs::TShared* Shared = nullptr;
    TLatencyNodes Nodes;

    // Counts the call and waits as a round trip would, from when it came in.
    void Answer(TFsCall call)
    {
        // Relaxed order is enough, as no other data is published through the counters.
        Shared->Calls[size_t(call)].fetch_add(1, std::memory_order_relaxed);
        const long long micros = Shared->LatencyMicros.load(std::memory_order_relaxed);
        if (micros <= 0)
            return;
        // The default slack of 50 us would add a twentieth to every millisecond.
        thread_local const bool tight = ::prctl(PR_SET_TIMERSLACK, 1UL) == 0;
        (void)tight;
        // The end of the wait is a fixed point in time, so a sleep that a signal interrupts can be
        // resumed without growing longer.
        timespec until{};
        ::clock_gettime(CLOCK_MONOTONIC, &until);
        // With 2500000 us and a clock at 0.7 s past the second, tv_nsec becomes 1200000000; the
        // next lines carry one second, adding 3 to tv_sec and leaving 200000000.
        until.tv_nsec += long(micros % 1000000) * 1000;
        until.tv_sec += time_t(micros / 1000000) + until.tv_nsec / 1000000000;
        until.tv_nsec %= 1000000000;
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }

    std::string PathOf(fuse_ino_t ino) { return Nodes.PathOf(ino); }
    std::string PathOf(fuse_ino_t parent, const char* name) { return Nodes.PathOf(parent, name); }
};

// The pointer is the one Serve gave to fuse_session_new, so all serving threads share one TServer.
TServer& State(fuse_req_t req)
{
    return *static_cast<TServer*>(fuse_req_userdata(req));
}

// Must directly follow the failed call, before anything else can change errno.
void ReplyErrno(fuse_req_t req)
{
    fuse_reply_err(req, errno);
}

// Nothing may stay in the kernel's caches: every name and every attribute is asked again.
fuse_entry_param Entry(fuse_ino_t ino, const struct stat& st)
{
    fuse_entry_param entry{};
    entry.ino = ino;
    entry.attr = st;
    entry.attr_timeout = 0;
    entry.entry_timeout = 0;
    return entry;
}

// With direct_io, reads and writes go past the page cache, so each one reaches this process and is
// counted.
void Uncached(fuse_file_info* fi)
{
    fi->direct_io = 1;
    fi->keep_cache = 0;
    fi->cache_readdir = 0;
}

void OnInit(void*, fuse_conn_info* conn)
{
    // Without readdirplus a listing carries no attributes, so lookups arrive as requests of their
    // own; without the writeback cache, writes arrive as the caller makes them.
    conn->want &= ~(FUSE_CAP_WRITEBACK_CACHE | FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO |
                    FUSE_CAP_AUTO_INVAL_DATA | FUSE_CAP_CACHE_SYMLINKS);
    // Releases go in the background; sixteen callers in flight should not queue behind them.
    conn->max_background = 64;
    conn->congestion_threshold = 48;
}

void OnLookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    auto& s = State(req);
    s.Answer(TFsCall::Lookup);
    struct stat st
    {};
    if (::fstatat(s.Root, s.PathOf(parent, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ReplyErrno(req);
    // The kernel counts a lookup for every entry it is given and returns that count later in a
    // forget, so each entry reply needs its own Remember.
    const fuse_entry_param entry = Entry(s.Nodes.Remember(parent, name, st), st);
    fuse_reply_entry(req, &entry);
}

// Counts directly instead of through Answer: a forget has no reply, so no caller would be waiting
// for the round trip.
void OnForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t lookups)
{
    auto& s = State(req);
    s.Shared->Calls[size_t(TFsCall::Forget)].fetch_add(1, std::memory_order_relaxed);
    s.Nodes.Forget(ino, lookups);
    fuse_reply_none(req);
}

void OnForgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets)
{
    auto& s = State(req);
    // Counts the nodes forgotten, not the batch, so that the total does not depend on how the
    // kernel groups them.
    s.Shared->Calls[size_t(TFsCall::Forget)].fetch_add(count, std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
        s.Nodes.Forget(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

// With a descriptor the attributes come from the open file itself, which still works after its
// name was removed or given to another file. The zero timeout makes the kernel ask again next
// time.
void ReplyAttr(fuse_req_t req, int fd, const std::string& path)
{
    auto& s = State(req);
    struct stat st
    {};
    const int rc =
        fd >= 0 ? ::fstat(fd, &st) : ::fstatat(s.Root, path.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (rc != 0)
        return ReplyErrno(req);
    fuse_reply_attr(req, &st, 0);
}

void OnGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Getattr);
    ReplyAttr(req, fi ? int(fi->fh) : -1, s.PathOf(ino));
}

// Applies mode, owner, size and times in that order and stops at the first failure, with the
// earlier changes left in place. Times come last because changing the size sets the modification
// time itself. Success is answered with the attributes read afresh.
void OnSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Setattr);
    const std::string path = s.PathOf(ino);
    const int fd = fi ? int(fi->fh) : -1;
    const char* p = path.c_str();
    if ((toSet & FUSE_SET_ATTR_MODE) &&
        (fd >= 0 ? ::fchmod(fd, attr->st_mode) : ::fchmodat(s.Root, p, attr->st_mode, 0)) != 0)
        return ReplyErrno(req);
    if (toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) {
        // An id of -1 tells fchownat to leave that one as it is.
        const uid_t uid = (toSet & FUSE_SET_ATTR_UID) ? attr->st_uid : uid_t(-1);
        const gid_t gid = (toSet & FUSE_SET_ATTR_GID) ? attr->st_gid : gid_t(-1);
        if (::fchownat(s.Root, p, uid, gid, AT_SYMLINK_NOFOLLOW) != 0)
            return ReplyErrno(req);
    }
    if (toSet & FUSE_SET_ATTR_SIZE) {
        int rc = 0;
        if (fd >= 0) {
            rc = ::ftruncate(fd, attr->st_size);
        } else {
            // There is no call to truncate relative to a folder descriptor, so without an open
            // file one is opened just for this.
            const int own = ::openat(s.Root, p, O_WRONLY | O_CLOEXEC);
            rc = own < 0 ? -1 : ::ftruncate(own, attr->st_size);
            if (own >= 0)
                ::close(own);
        }
        if (rc != 0)
            return ReplyErrno(req);
    }
    if (toSet & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) {
        // UTIME_OMIT leaves a time alone, so a request for one of the two does not disturb the
        // other.
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        // The kernel sets the plain flag together with the "now" flag, so "now" has to be tested
        // first.
        if (toSet & FUSE_SET_ATTR_ATIME_NOW)
            times[0].tv_nsec = UTIME_NOW;
        else if (toSet & FUSE_SET_ATTR_ATIME)
            times[0] = attr->st_atim;
        if (toSet & FUSE_SET_ATTR_MTIME_NOW)
            times[1].tv_nsec = UTIME_NOW;
        else if (toSet & FUSE_SET_ATTR_MTIME)
            times[1] = attr->st_mtim;
        if ((fd >= 0 ? ::futimens(fd, times)
                     : ::utimensat(s.Root, p, times, AT_SYMLINK_NOFOLLOW)) != 0)
            return ReplyErrno(req);
    }
    ReplyAttr(req, fd, path);
}

// The common end of mkdir, which passes -1 and no fi, and create, which passes an open descriptor.
// That descriptor is owned here: it is closed on failure, or else handed to the kernel in fi->fh
// until the release.
void ReplyNewEntry(fuse_req_t req, fuse_ino_t parent, const char* name, int fd, fuse_file_info* fi)
{
    auto& s = State(req);
    struct stat st
    {};
    const int rc =
        fd >= 0 ? ::fstat(fd, &st)
                : ::fstatat(s.Root, s.PathOf(parent, name).c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (rc != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        fuse_reply_err(req, error);
        return;
    }
    const fuse_entry_param entry = Entry(s.Nodes.Remember(parent, name, st), st);
    if (!fi) {
        fuse_reply_entry(req, &entry);
        return;
    }
    fi->fh = std::uint64_t(fd);
    Uncached(fi);
    // Raised before the reply: once the kernel has the handle, another thread may already serve
    // its release and lower the count.
    ++s.Shared->Handles;
    // When the reply fails, the kernel does not hold the handle or the node and will send neither
    // release nor forget, so both are taken back here.
    if (fuse_reply_create(req, &entry, fi) != 0) {
        ::close(fd);
        --s.Shared->Handles;
        s.Nodes.Forget(entry.ino, 1);
    }
}

void OnMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode)
{
    auto& s = State(req);
    s.Answer(TFsCall::Mkdir);
    if (::mkdirat(s.Root, s.PathOf(parent, name).c_str(), mode) != 0)
        return ReplyErrno(req);
    ReplyNewEntry(req, parent, name, -1, nullptr);
}

void OnCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Create);
    const int fd =
        ::openat(s.Root, s.PathOf(parent, name).c_str(), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return ReplyErrno(req);
    ReplyNewEntry(req, parent, name, fd, fi);
}

// unlinkat removes a folder instead of a file when given AT_REMOVEDIR, so the two requests differ
// only in that flag and their counter.
void Remove(fuse_req_t req, TFsCall call, fuse_ino_t parent, const char* name, int flags)
{
    auto& s = State(req);
    s.Answer(call);
    fuse_reply_err(req, ::unlinkat(s.Root, s.PathOf(parent, name).c_str(), flags) == 0 ? 0 : errno);
}

void OnUnlink(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    Remove(req, TFsCall::Unlink, parent, name, 0);
}

void OnRmdir(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    Remove(req, TFsCall::Rmdir, parent, name, AT_REMOVEDIR);
}

void OnRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent,
              const char* newName, unsigned int flags)
{
    auto& s = State(req);
    s.Answer(TFsCall::Rename);
    // The flags are passed on, so that a rename with RENAME_NOREPLACE still fails when the target
    // exists.
    if (::renameat2(s.Root, s.PathOf(parent, name).c_str(), s.Root,
                    s.PathOf(newParent, newName).c_str(), flags) != 0)
        return ReplyErrno(req);
    // The node that was looked up by the old name answers to the new one (and, for an
    // exchange, the other way round).
    const auto moved = [&s](fuse_ino_t folder, const char* to) {
        // The inode number found at a name after the rename tells which node now has that name.
        struct stat st
        {};
        if (::fstatat(s.Root, s.PathOf(folder, to).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            s.Nodes.Moved(st.st_ino, folder, to);
    };
    moved(newParent, newName);
    // When a and b are exchanged, the first call updates the file now at b and this one the file
    // now at a.
    if (flags & RENAME_EXCHANGE)
        moved(parent, name);
    fuse_reply_err(req, 0);
}

void OnOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Open);
    const int fd = ::openat(s.Root, s.PathOf(ino).c_str(), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0)
        return ReplyErrno(req);
    fi->fh = std::uint64_t(fd);
    Uncached(fi);
    ++s.Shared->Handles;
    if (fuse_reply_open(req, fi) != 0) {
        ::close(fd);
        --s.Shared->Handles;
    }
}

void OnRead(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    State(req).Answer(TFsCall::Read);
    // One buffer for each serving thread, reused from read to read; the reply has been handed to
    // the kernel by the time fuse_reply_buf returns.
    thread_local std::vector<char> buffer;
    buffer.resize(size);
    const ssize_t n = ::pread(int(fi->fh), buffer.data(), size, offset);
    if (n < 0)
        return ReplyErrno(req);
    // A count of 0 is sent as an empty reply, which the caller sees as the end of the file.
    fuse_reply_buf(req, buffer.data(), size_t(n));
}

void OnWrite(fuse_req_t req, fuse_ino_t, const char* data, size_t size, off_t offset,
             fuse_file_info* fi)
{
    State(req).Answer(TFsCall::Write);
    const ssize_t n = ::pwrite(int(fi->fh), data, size, offset);
    if (n < 0)
        return ReplyErrno(req);
    fuse_reply_write(req, size_t(n));
}

void OnFlush(fuse_req_t req, fuse_ino_t, fuse_file_info*)
{
    // Each close of a descriptor sends a flush. Writes have already gone to the backing file, so
    // only the round trip is left to imitate.
    State(req).Answer(TFsCall::Flush);
    fuse_reply_err(req, 0);
}

void OnRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Release);
    ::close(int(fi->fh));
    fuse_reply_err(req, 0);
    // Lowered only after the close, so a count of zero means that the backing files are closed
    // too.
    --s.Shared->Handles;
}

void OnFsync(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi)
{
    State(req).Answer(TFsCall::Fsync);
    const int fd = int(fi->fh);
    fuse_reply_err(req, (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

void OnOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Opendir);
    const int fd = ::openat(s.Root, s.PathOf(ino).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the stream takes over fd and closedir will close it; on failure fd is still ours
    // to close.
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        fuse_reply_err(req, error);
        return;
    }
    auto* folder = new TOpenFolder{dir};
    fi->fh = reinterpret_cast<std::uint64_t>(folder);
    ++s.Shared->Handles;
    if (fuse_reply_open(req, fi) != 0) {
        ::closedir(dir);
        delete folder;
        --s.Shared->Handles;
    }
}

// Packs entries into a reply of at most size bytes. An entry that no longer fits stays in
// folder->Entry and opens the next reply; an empty reply tells the kernel that the listing is
// over.
void OnReaddir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    State(req).Answer(TFsCall::Readdir);
    auto* folder = reinterpret_cast<TOpenFolder*>(fi->fh);
    // Happens when the caller rewinds or seeks. The entry held back belongs to the old position,
    // so it is dropped.
    if (offset != folder->Offset) {
        ::seekdir(folder->Dir, offset);
        folder->Entry = nullptr;
        folder->Offset = offset;
    }
    std::vector<char> buffer(size);
    size_t used = 0;
    for (;;) {
        if (!folder->Entry) {
            // readdir returns null both at the end and on an error; only an errno cleared
            // beforehand tells them apart.
            errno = 0;
            folder->Entry = ::readdir(folder->Dir);
            if (!folder->Entry) {
                // If entries were already gathered they are sent first, without the error.
                if (errno && used == 0)
                    return ReplyErrno(req);
                break;
            }
        }
        struct stat st
        {};
        st.st_ino = folder->Entry->d_ino;
        // d_type is the file type part of st_mode shifted down by 12 bits: DT_DIR is 4, and 4 <<
        // 12 is 0x4000, which is S_IFDIR.
        st.st_mode = mode_t(folder->Entry->d_type) << 12;
        // The offset sent with an entry is where reading goes on after it, so it is the next
        // position and not the entry's own.
        const off_t next = folder->Entry->d_off;
        const size_t length = fuse_add_direntry(req, buffer.data() + used, size - used,
                                                folder->Entry->d_name, &st, next);
        // fuse_add_direntry returns the space an entry needs even when it does not fit, and then
        // has written nothing.
        if (length > size - used)
            break;
        used += length;
        folder->Entry = nullptr;
        folder->Offset = next;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void OnReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    auto& s = State(req);
    s.Answer(TFsCall::Releasedir);
    auto* folder = reinterpret_cast<TOpenFolder*>(fi->fh);
    ::closedir(folder->Dir);
    delete folder;
    fuse_reply_err(req, 0);
    --s.Shared->Handles;
}

void OnStatfs(fuse_req_t req, fuse_ino_t)
{
    auto& s = State(req);
    s.Answer(TFsCall::Statfs);
    struct statvfs st
    {};
    if (::fstatvfs(s.Root, &st) != 0)
        return ReplyErrno(req);
    fuse_reply_statfs(req, &st);
}

fuse_lowlevel_ops Operations()
{
    fuse_lowlevel_ops ops{};
    ops.init = OnInit;
    ops.lookup = OnLookup;
    ops.forget = OnForget;
    ops.forget_multi = OnForgetMulti;
    ops.getattr = OnGetattr;
    ops.setattr = OnSetattr;
    ops.mkdir = OnMkdir;
    ops.unlink = OnUnlink;
    ops.rmdir = OnRmdir;
    ops.rename = OnRename;
    ops.open = OnOpen;
    ops.read = OnRead;
    ops.write = OnWrite;
    ops.flush = OnFlush;
    ops.release = OnRelease;
    ops.fsync = OnFsync;
    ops.opendir = OnOpendir;
    ops.readdir = OnReaddir;
    ops.releasedir = OnReleasedir;
    ops.statfs = OnStatfs;
    ops.create = OnCreate;
    return ops;
}

} // namespace

const char* FsCallName(TFsCall call)
{
    // The position is the value of the TFsCall, so a new call needs its name at the same place in
    // both lists.
    static const char* const names[kFsCalls] = {
        "lookup", "getattr", "setattr", "opendir", "readdir", "releasedir", "open",
        "create", "read",    "write",   "flush",   "release", "fsync",      "mkdir",
        "unlink", "rmdir",   "rename",  "statfs",  "forget"};
    return names[size_t(call)];
}

std::uint64_t TFsCounts::Total() const
{
    std::uint64_t total = 0;
    for (int c = 0; c < kFsCalls; ++c) {
        // Forgets cost the caller no round trip, so they do not belong in the sum.
        if (TFsCall(c) != TFsCall::Forget)
            total += Calls[size_t(c)];
    }
    return total;
}

// The counts are unsigned, so before must be the earlier snapshot: 120 - 100 gives 20, while the
// reverse would wrap around.
TFsCounts TFsCounts::operator-(const TFsCounts& before) const
{
    TFsCounts difference;
    for (size_t c = 0; c < Calls.size(); ++c)
        difference.Calls[c] = Calls[c] - before.Calls[c];
    return difference;
}

bool TLatencyFs::CanMount(std::string& why)
{
    if (::geteuid() != 0) {
        why = "it needs root to mount its share";
        return false;
    }
    // Opening the device shows more than its presence: it also fails where access to it is denied,
    // even for root.
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("it needs /dev/fuse to mount its share: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

namespace {

// Writes all of text, as far as the pipe takes it.
void Tell(int fd, const std::string& text)
{
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

std::string g_servedMountPoint; // for the serving process's signal handler

// The benchmark is gone (or asks to end): the mount goes with it. Exiting closes the
// connection, which fails whatever the benchmark's last threads still wait for.
void OnServerSignal(int)
{
    ::umount2(g_servedMountPoint.c_str(), MNT_DETACH);
    ::_exit(0);
}

// The serving process, forked from the benchmark: mounts, tells the benchmark "" when
// mounted (else why not), answers until the mount is taken down, and exits. Answering
// from a process of its own keeps the benchmark killable: a process that serves its own
// mount and dies with calls in flight would wait for itself for ever.
[[noreturn]] void Serve(TLatencyFs::TShared* shared, const std::string& backing,
                        const std::string& mountPoint, pid_t benchmark, int ready)
{
    // Set before the handlers are installed, since they read it.
    g_servedMountPoint = mountPoint;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after the prctl call. If the benchmark was
    // gone before that, this process already has another parent and leaves by itself.
    if (::getppid() != benchmark)
        ::_exit(0);
    struct sigaction action
    {};
    action.sa_handler = OnServerSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // Ctrl+C reaches the whole process group; the benchmark decides what it means.
    ::signal(SIGINT, SIG_IGN);

    // Lives on this stack frame for as long as the loop runs, as the session keeps its address.
    TServer server;
    server.Shared = shared;
    server.Root = ::open(backing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (server.Root < 0) {
        Tell(ready, "cannot open " + backing + ": " + std::strerror(errno));
        ::_exit(1);
    }
    char program[] = "plexu-latencyfs";
    char option[] = "-o";
    char options[] = "fsname=plexu-latency,subtype=latency";
    char* argv[] = {program, option, options, nullptr};
    // Three arguments; the closing null is not counted.
    fuse_args args = FUSE_ARGS_INIT(3, argv);
    const fuse_lowlevel_ops ops = Operations();
    fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, &server);
    if (!session || fuse_session_mount(session, mountPoint.c_str()) != 0) {
        Tell(ready, "cannot mount " + mountPoint);
        ::_exit(1);
    }
    // Success is a single zero byte, so that it differs from a pipe that closes with nothing said.
    // Requests made before the loop below starts wait in the kernel.
    Tell(ready, std::string(1, '\0'));
    ::close(ready);
    fuse_loop_config* config = fuse_loop_cfg_create();
    // Enough threads that a caller with sixteen calls in flight never waits for one.
    fuse_loop_cfg_set_max_threads(config, 64);
    // Keeps idle threads alive, so that a burst of calls does not pay for starting them again.
    fuse_loop_cfg_set_idle_threads(config, 64);
    // Returns once the mount has been taken down.
    fuse_session_loop_mt(session, config);
    fuse_loop_cfg_destroy(config);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    ::_exit(0);
}

} // namespace

TLatencyFs::TLatencyFs(const std::string& backing, const std::string& mountPoint,
                       std::chrono::microseconds latency)
    : m_mountPoint(mountPoint)
{
    void* memory =
        ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::runtime_error("cannot share memory for " + mountPoint);
    // Constructed before the fork, so that both processes work on the same object.
    m_shared = new (memory) TShared;
    m_shared->LatencyMicros = latency.count();

    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || !GuardMount(mountPoint.c_str()))
        throw TMountError("cannot prepare to mount " + mountPoint);
    // Taken before the fork, for the child to compare with its parent's id.
    const pid_t benchmark = ::getpid();
    m_server = ::fork();
    if (m_server == 0) {
        ::close(ready[0]);
        Serve(m_shared, backing, mountPoint, benchmark, ready[1]);
    }
    ::close(ready[1]);
    std::string answer;
    char buffer[512];
    ssize_t n = 0;
    // Ends at the zero byte, or at end of file when the server has exited after its message. The
    // benchmark's own write end has to be closed first, or that end of file would not come.
    while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, size_t(n));
        if (answer == std::string(1, '\0'))
            break;
    }
    ::close(ready[0]);
    // A failed fork also lands here: no process holds the write end, so the answer is empty.
    if (m_server < 0 || answer != std::string(1, '\0')) {
        // A destructor does not run for an object whose constructor throws, so the guard is lifted
        // and the child waited for here.
        UnguardMount(mountPoint.c_str());
        if (m_server > 0)
            ::waitpid(m_server, nullptr, 0);
        throw TMountError(answer.empty() ? "cannot mount " + mountPoint : answer);
    }
}

TLatencyFs::~TLatencyFs()
{
    // Taking the mount down ends the serving process's loop.
    if (!Unmount(m_mountPoint.c_str())) {
        // The mount is still up, so the serving loop would go on and the waitpid below would not
        // return; SIGTERM makes the server detach the mount and exit.
        std::fprintf(stderr, "bench: cannot unmount %s\n", m_mountPoint.c_str());
        ::kill(m_server, SIGTERM);
    }
    UnguardMount(m_mountPoint.c_str());
    ::waitpid(m_server, nullptr, 0);
    // Only after the server has ended, as it uses this memory to the last request.
    m_shared->~TShared();
    ::munmap(m_shared, sizeof(TShared));
}

// Applies to requests that come in from now on; those already waiting keep the end they worked
// out.
void TLatencyFs::SetLatency(std::chrono::microseconds latency)
{
    m_shared->LatencyMicros = latency.count();
}

// A close returns to its caller before the release has been served, so handles may still be open
// when a job is done. Gives up silently after five seconds, which a handle that is kept open would
// use up in full.
void TLatencyFs::WaitForReleases() const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_shared->Handles.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The counters are read one by one, so they fit together only while no requests are being served.
TFsCounts TLatencyFs::Counts() const
{
    TFsCounts counts;
    for (size_t c = 0; c < counts.Calls.size(); ++c)
        counts.Calls[c] = m_shared->Calls[c].load(std::memory_order_relaxed);
    return counts;
}
