#include "storage.h"

#include <QThread>

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#endif

int UsableProcessors()
{
    // Qt reads the affinity mask where there is one, so a process started under taskset
    // counts only the processors it was given.
    return std::max(QThread::idealThreadCount(), 1);
}

long ThreadWaits()
{
#if defined(__linux__)
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return usage.ru_nvcsw;
#endif
    return -1;
}
