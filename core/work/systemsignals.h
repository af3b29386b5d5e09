#pragma once

#include <cstdio>

class TStopRequest;

// Ctrl+C (SIGINT), SIGTERM and SIGHUP become a stop request carrying the signal's number, so
// that long work ends after the item in hand; a second signal, of any of the three kinds,
// ends the process at once (saves are whole-file-or-nothing, so that still leaves no
// half-written file). SIGPIPE is ignored: a write to a pipe whose reader has gone fails with
// EPIPE instead of ending the process in the middle of a file, and the writer asks for the
// stop (kBrokenPipeSignal). stop must outlive the process's work.
void StopOnSignals(TStopRequest& stop);

// The reason of a stop because standard output's reader has gone: SIGPIPE's number, so that
// the exit status is the 141 a shell knows from a program that a broken pipe ended, also on
// Windows, which has no such signal.
inline constexpr int kBrokenPipeSignal = 13;

// SIGTERM and SIGHUP (a logout, a service manager stopping the program) made readable on a
// descriptor that an event loop can watch, so that the window closes as if the user had
// closed it and its shut-down runs; they also set stop, so that work in hand ends first. A
// second of either ends the process at once. Gives the descriptor, or -1 when it cannot be
// set up; stop must outlive the watch.
int WatchCloseSignals(TStopRequest& stop);
// Takes what the signals wrote from the descriptor, so that it is not reported again. True
// when a signal had come.
bool DrainCloseSignals(int descriptor);
// Gives SIGTERM and SIGHUP their default action again and closes the descriptor, unless a
// later watch has taken over.
void EndCloseSignals(int descriptor);

// Whether the stream is a terminal (then it should show each line as it comes).
bool IsTerminal(std::FILE* stream);

// Makes standard output and standard error carry the program's UTF-8 bytes as they are: on
// Windows a console then shows them as UTF-8, and a pipe or a file gets the same bytes as on
// Linux, "\n" line ends included. Nothing to do elsewhere.
void PassOutputAsIs();
