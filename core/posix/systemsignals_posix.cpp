#include "systemsignals.h"

#include "stoprequest.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

TStopRequest* g_stop = nullptr;
int g_closeWrite = -1;

void RequestStop(int signal)
{
    g_stop->Request(signal);
}

void WriteCloseByte(int signal)
{
    const int savedErrno = errno;
    g_stop->Request(signal);
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(g_closeWrite, &byte, 1);
    errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags)
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void StopOnSignals(TStopRequest& stop)
{
    g_stop = &stop;
    // SA_RESETHAND: the first signal asks, the second takes the default action and ends.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        Install(signal, RequestStop, SA_RESETHAND | SA_RESTART);
}

int WatchCloseSignals(TStopRequest& stop)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    g_stop = &stop;
    g_closeWrite = fds[1];
    for (const int signal : {SIGTERM, SIGHUP})
        Install(signal, WriteCloseByte, SA_RESTART);
    return fds[0];
}

void DrainCloseSignals(int descriptor)
{
    char buffer[64];
    while (::read(descriptor, buffer, sizeof buffer) > 0) {
    }
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}
