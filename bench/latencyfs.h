#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

// The calls a file system answers, as the kernel sends them.
enum class TFsCall
{
    Lookup,
    Getattr,
    Setattr,
    Opendir,
    Readdir,
    Releasedir,
    Open,
    Create,
    Read,
    Write,
    Flush,
    Release,
    Fsync,
    Mkdir,
    Unlink,
    Rmdir,
    Rename,
    Statfs,
    Forget, // answered by nobody, so never delayed
};
constexpr int kFsCalls = int(TFsCall::Forget) + 1;
const char* FsCallName(TFsCall call);

// How many calls of each kind a file system has answered.
struct TFsCounts
{
    std::array<std::uint64_t, kFsCalls> Calls{};

    std::uint64_t operator[](TFsCall call) const { return Calls[size_t(call)]; }
    std::uint64_t Total() const; // without forgets, which cost no round trip
    TFsCounts operator-(const TFsCounts& before) const;
};

// The mount itself was refused, where the other failures are the benchmark's own.
class TMountError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A share as porters reach their dumps over the network, where every call is a round trip:
// a file system that passes each call through to a local folder after a set wait, and counts
// them. Nothing is cached by the kernel (attributes, names, data, folder listings), so every
// path component the caller names costs a lookup, as it does on a share with caching off.
// Calls are answered by a pool of threads that wait side by side, so calls made at once
// overlap as they would on the wire; they run in a process of their own, forked when the
// share is mounted, which takes the mount down and ends when the benchmark ends.
class TLatencyFs
{
public:
    // Whether this process may mount one: it takes root and /dev/fuse. Says why not otherwise.
    static bool CanMount(std::string& why);

    // Mounts over the empty folder mountPoint, passing through to the folder backing.
    // Raises TMountError naming the folder (or the backing folder) when it cannot.
    TLatencyFs(const std::string& backing, const std::string& mountPoint,
               std::chrono::microseconds latency);
    // Unmounts, and waits for the serving process to end.
    ~TLatencyFs();
    TLatencyFs(const TLatencyFs&) = delete;
    TLatencyFs& operator=(const TLatencyFs&) = delete;

    // Changes the wait of the calls to come; work outside what is timed runs at no wait.
    void SetLatency(std::chrono::microseconds latency);
    // The calls answered so far. A close returns before its release is answered; call
    // WaitForReleases first when everything closed so far should be counted.
    TFsCounts Counts() const;
    // Waits (a few seconds at most) until every file and folder opened through the mount has
    // been released.
    void WaitForReleases() const;

    struct TShared;

private:
    std::string m_mountPoint;
    TShared* m_shared = nullptr;
    int m_server = -1; // the serving process
};
