#include "work/systemsignals.h"

#include "work/stoprequest.h"

#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

TStopRequest* g_stop = nullptr;

// Runs on a thread of its own that the system starts for each event. Ctrl+C and Ctrl+Break
// ask for the same stop as SIGINT does elsewhere; a second one goes on to the default
// handler, which ends the process at once. Closing the console, logging off or shutting
// down ends the process as soon as the handler returns, so the handler waits instead: the
// main thread finishes the file in hand, prints the summary and exits, which ends this
// thread too (the system gives it a few seconds at most).
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (!g_stop)
        return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        if (g_stop->IsRequested())
            return FALSE;
        g_stop->Request(SIGINT);
        return TRUE;
    }
    g_stop->Request(SIGINT);
    Sleep(INFINITE);
    return TRUE;
}

} // namespace

// A write to a pipe whose reader has gone fails here with EPIPE as it is, without a signal.
void StopOnSignals(TStopRequest& stop)
{
    g_stop = &stop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The window has no console and Windows sends it no signals: closing it (or a log-off,
// which closes its windows) takes the way of a close by the user.
int WatchCloseSignals(TStopRequest& stop)
{
    (void)stop;
    return -1;
}

bool DrainCloseSignals(int descriptor)
{
    (void)descriptor;
    return false;
}

void EndCloseSignals(int descriptor)
{
    (void)descriptor;
}

// A console shows each line as it comes; the NUL device is a character device too, but no
// console.
bool IsTerminal(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

void PassOutputAsIs()
{
    SetConsoleOutputCP(CP_UTF8);
    for (std::FILE* stream : {stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
}
