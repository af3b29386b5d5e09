/*
 * Runs programs through a helper process and measures them. Start forks the helper and joins it to
 * the benchmark by two pipes; Run then writes a request, and Serve, in the helper, reads it, has
 * the program run and writes back one result. A request is the number of arguments, then a length
 * and the bytes for each. Run waits for its reply before it returns, so the pipes carry one
 * request at a time.
 */
#include "companionrunner.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// After the fork each process keeps its own ends here: the helper reads from g_requests, the
// benchmark writes to it. It stays -1 if Start failed, which makes Run return the default result.
int g_requests = -1; // benchmark -> helper
int g_replies = -1;  // helper -> benchmark

// A pipe may hand over less than was asked for, hence the loop. End of file counts as failure,
// which is how Serve learns that the benchmark has gone.
bool ReadFully(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

TCompanionRun RunAndMeasure(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The pointers lead into args, which must stay unchanged until the exec.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        // A file with no name: written like a log, gone at the end.
        const int log = ::open("/tmp", O_TMPFILE | O_WRONLY, 0600);
        ::dup2(log < 0 ? null : log, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the highest peak
    // of all runs so far.
    if (::wait4(pid, &status, 0, &usage) < 0)
        return {};
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 127 is the child's own sign that execv failed, so a program that itself exits with 127
    // counts as not run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return {};
    return {usage.ru_maxrss, seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

[[noreturn]] void Serve()
{
    while (true) {
        std::uint32_t count = 0;
        if (!ReadFully(g_requests, &count, sizeof count))
            ::_exit(0);
        std::vector<std::string> args(count);
        for (std::string& arg : args) {
            std::uint32_t length = 0;
            if (!ReadFully(g_requests, &length, sizeof length))
                ::_exit(0);
            arg.resize(length);
            if (!ReadFully(g_requests, arg.data(), length))
                ::_exit(0);
        }
        const TCompanionRun run = RunAndMeasure(args);
        // The raw struct can be sent because both ends are the same program with the same layout.
        if (!WriteFully(g_replies, &run, sizeof run))
            ::_exit(0);
    }
}

} // namespace

void TCompanionRunner::Start()
{
    int requests[2];
    int replies[2];
    if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        ::close(requests[1]);
        ::close(replies[0]);
        g_requests = requests[0];
        g_replies = replies[1];
        // Does not return, so the helper never goes on into the rest of main.
        Serve();
    }
    // The helper ends when the benchmark closes its end of the request pipe at exit.
    ::close(requests[0]);
    ::close(replies[1]);
    g_requests = requests[1];
    g_replies = replies[0];
}

TCompanionRun TCompanionRunner::Run(const std::vector<std::string>& argv)
{
    if (g_requests < 0)
        return {};
    const std::uint32_t count = std::uint32_t(argv.size());
    if (!WriteFully(g_requests, &count, sizeof count))
        return {};
    for (const std::string& arg : argv) {
        const std::uint32_t length = std::uint32_t(arg.size());
        if (!WriteFully(g_requests, &length, sizeof length) ||
            !WriteFully(g_requests, arg.data(), length))
            return {};
    }
    TCompanionRun run;
    if (!ReadFully(g_replies, &run, sizeof run))
        return {};
    return run;
}
