#pragma once

#include <cstdio>

class TStopRequest;

// Ctrl+C (SIGINT), SIGTERM and SIGHUP become a stop request carrying the signal's number, so
// that long work ends after the item in hand; a second signal ends the process at once
// (saves are whole-file-or-nothing, so that still leaves no half-written file). stop must
// outlive the process's work.
void StopOnSignals(TStopRequest& stop);

// SIGTERM and SIGHUP (a logout, a service manager stopping the program) made readable on a
// descriptor that an event loop can watch, so that the window closes as if the user had
// closed it and its shut-down runs; they also set stop, so that work in hand ends first.
// Gives the descriptor, or -1 when it cannot be set up.
int WatchCloseSignals(TStopRequest& stop);
// Takes what the signals wrote from the descriptor, so that it is not reported again.
void DrainCloseSignals(int descriptor);

// Whether the stream is a terminal (then it should show each line as it comes).
bool IsTerminal(std::FILE* stream);
