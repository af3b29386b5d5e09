#include "fs/storage.h"

// Windows sets a process no limit of open handles that a job's calls would reach, nor of
// address space that its threads' stacks would use up, so the depth wanted stands.

int CallsInFlightForDescriptors(int wanted)
{
    return wanted;
}

int ThreadsForAddressSpace(int wanted)
{
    return wanted;
}

long ThreadWaits()
{
    // Windows counts a thread's switches without telling the waits from the preemptions: the
    // pool goes by the calls' time alone on a share or an unknown disk, and a local disk's
    // work stays on as many threads as processors.
    return -1;
}
