#pragma once

// What the folders of a job lie on, as far as the system tells: it decides whether their
// file-system calls are made in turn or many at once.
enum class TStorage
{
    Local,   // a local disk: a call takes microseconds, less than a hand-off to a thread
    Remote,  // a network or FUSE file system: calls wait for round trips, and overlap well
    Unknown, // the system does not say: the calls' waiting decides
};

// The storage of a job that works on both: the slower kind decides.
inline TStorage CombinedStorage(TStorage a, TStorage b)
{
    if (a == TStorage::Remote || b == TStorage::Remote)
        return TStorage::Remote;
    if (a == TStorage::Unknown || b == TStorage::Unknown)
        return TStorage::Unknown;
    return TStorage::Local;
}

// The processors this process may run on (its affinity, where the system has one), at least 1.
int UsableProcessors();

// At most wanted, and as many calls in flight as the process's limit of open files leaves
// room for beside what it has open now.
int CallsInFlightForDescriptors(int wanted);

// At most wanted, and as many threads of work as a limit of the process's address space
// leaves room for; 1 means none beside the caller. Where the space is limited, the threads
// share one heap.
int ThreadsForAddressSpace(int wanted);

// How often the calling thread has given up the processor to wait (for I/O, mostly) rather
// than been preempted; -1 where the system does not count it.
long ThreadWaits();
