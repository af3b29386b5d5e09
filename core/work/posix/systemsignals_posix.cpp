#include "work/systemsignals.h"

#include "work/stoprequest.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

TStopRequest* g_stop = nullptr;
int g_closeRead = -1;
int g_closeWrite = -1;
// The signals the handlers below were installed for; after the first of them arrives, all of
// them take their default action.
const int* g_watched = nullptr;
int g_watchedCount = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(kBrokenPipeSignal == SIGPIPE);
constexpr int kCloseSignals[] = {SIGTERM, SIGHUP};

void Install(int signal, void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// The first signal asks; whichever of them comes next, of the same kind or not, ends the
// process at once. sigaction may be called in a handler.
void ResetWatched()
{
    for (int i = 0; i < g_watchedCount; ++i)
        Install(g_watched[i], SIG_DFL);
}

void RequestStop(int signal)
{
    ResetWatched();
    g_stop->Request(signal);
}

void WriteCloseByte(int signal)
{
    const int savedErrno = errno;
    ResetWatched();
    g_stop->Request(signal);
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(g_closeWrite, &byte, 1);
    errno = savedErrno;
}

template <std::size_t Count> void Watch(const int (&signals)[Count], void (*handler)(int))
{
    g_watched = signals;
    g_watchedCount = int(Count);
    for (const int signal : signals)
        Install(signal, handler);
}

void ClosePipe()
{
    for (int* end : {&g_closeRead, &g_closeWrite}) {
        if (*end >= 0)
            ::close(*end);
        *end = -1;
    }
}

} // namespace

void StopOnSignals(TStopRequest& stop)
{
    g_stop = &stop;
    Watch(kStopSignals, RequestStop);
    Install(SIGPIPE, SIG_IGN);
}

int WatchCloseSignals(TStopRequest& stop)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    // One window watches at a time: a later one takes over.
    EndCloseSignals(g_closeRead);
    g_stop = &stop;
    g_closeRead = fds[0];
    g_closeWrite = fds[1];
    Watch(kCloseSignals, WriteCloseByte);
    return fds[0];
}

bool DrainCloseSignals(int descriptor)
{
    bool drained = false;
    char buffer[64];
    while (::read(descriptor, buffer, sizeof buffer) > 0)
        drained = true;
    return drained;
}

void EndCloseSignals(int descriptor)
{
    if (descriptor < 0 || descriptor != g_closeRead)
        return;
    for (const int signal : kCloseSignals)
        Install(signal, SIG_DFL);
    g_watched = nullptr;
    g_watchedCount = 0;
    g_stop = nullptr;
    ClosePipe();
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void PassOutputAsIs() {}
