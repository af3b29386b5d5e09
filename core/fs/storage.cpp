#include "fs/storage.h"

#include <QThread>

#include <algorithm>

// The rest of what the pool asks is each system's own: fs/posix/posixstorage.cpp and
// fs/windows/windowsstorage.cpp.

int UsableProcessors()
{
    // Qt reads the affinity mask where there is one, so a process started under taskset
    // counts only the processors it was given.
    return std::max(QThread::idealThreadCount(), 1);
}
