#include "mountguard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kSlots = 4;

// Fixed storage, since the signal handler may neither allocate nor lock.
struct TSlot
{
    std::atomic<bool> Used{false};
    char Path[PATH_MAX] = {};
};
TSlot g_slots[kSlots];

void DetachAll()
{
    for (TSlot& slot : g_slots) {
        if (slot.Used.load())
            ::umount2(slot.Path, MNT_DETACH);
    }
}

// A lazy unmount returns at once even while this process waits on the mount; the process
// then dies by the signal as it would have, and the process serving the mount ends with it.
void OnSignal(int sig)
{
    DetachAll();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallOnce()
{
    static const bool installed = [] {
        struct sigaction action
        {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        std::atexit(DetachAll);
        return true;
    }();
    (void)installed;
}

} // namespace

bool GuardMount(const char* mountPoint)
{
    if (std::strlen(mountPoint) >= PATH_MAX)
        return false;
    InstallOnce();
    for (TSlot& slot : g_slots) {
        if (slot.Used.load())
            continue;
        std::strcpy(slot.Path, mountPoint);
        slot.Used.store(true);
        return true;
    }
    return false;
}

void UnguardMount(const char* mountPoint)
{
    for (TSlot& slot : g_slots) {
        if (slot.Used.load() && std::strcmp(slot.Path, mountPoint) == 0)
            slot.Used.store(false);
    }
}

bool Unmount(const char* mountPoint)
{
    if (::umount2(mountPoint, 0) == 0 || ::umount2(mountPoint, MNT_DETACH) == 0)
        return true;
    char program[] = "fusermount3";
    char unmount[] = "-uz";
    std::string path(mountPoint);
    char* argv[] = {program, unmount, path.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
