#include "fs/storage.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int CallsInFlightForDescriptors(int wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // What is open already (the held folders, the standard streams, the settings and the
    // log): counted where the system lists it, else guessed.
    long open = 32;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        open = 0;
        while (::readdir(fds))
            ++open;
        ::closedir(fds);
    }
    // A call in flight holds a folder and a file at most; a few are kept for what the front
    // end opens meanwhile.
    constexpr long kPerCall = 2;
    constexpr long kSpare = 8;
    const long room = (long(limit.rlim_cur) - open - kSpare) / kPerCall;
    return int(std::clamp<long>(room, 1, wanted));
}

int ThreadsForAddressSpace(int wanted)
{
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return wanted;
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Each thread that allocates gets a heap of its own, which takes 64 MiB of address
        // space however little it holds: under a limit of address space (ulimit -v) a few
        // threads would leave none for the work. One heap for all costs some waiting on it.
        ::mallopt(M_ARENA_MAX, 1);
    });
#endif
    // Each thread's stack takes its size of the space whether used or not: they may have an
    // eighth of it between them, and the work the rest.
    rlimit stack{};
    constexpr rlim_t kDefaultStack = 8 << 20;
    const rlim_t stackSize = ::getrlimit(RLIMIT_STACK, &stack) == 0 &&
                                     stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0
                                 ? stack.rlim_cur
                                 : kDefaultStack;
    const rlim_t fit = space.rlim_cur / 8 / stackSize;
    return fit < 2 ? 1 : int(std::min<rlim_t>(fit, rlim_t(wanted)));
}

long ThreadWaits()
{
#if defined(RUSAGE_THREAD)
    // The voluntary switches: the thread gave up the processor, mostly to wait for I/O.
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return usage.ru_nvcsw;
#endif
    // Only the process's count elsewhere, which the other threads' waits would blur.
    return -1;
}
