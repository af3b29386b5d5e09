#pragma once

#include <cstdio>
#include <memory>
#include <thread>

class TStopRequest;

// Flushes a fully buffered stream every 100 ms while it lives, and once more at its end, so
// that a pipe or a file holds what was printed before a signal or a kill, at most 100 ms
// late, without a write per line. A flush that finds the pipe's reader gone asks stop to end
// the run (brokenpipe.h).
class TOutputFlusher
{
public:
    TOutputFlusher(std::FILE* stream, TStopRequest* stop);
    ~TOutputFlusher();
    TOutputFlusher(const TOutputFlusher&) = delete;
    TOutputFlusher& operator=(const TOutputFlusher&) = delete;

private:
    // What the flusher sleeps on between flushes, and what its end wakes it with; each
    // system has its own (outputflusher.cpp).
    class TAlarm;

    std::FILE* m_stream;
    TStopRequest* m_stop;
    std::unique_ptr<TAlarm> m_alarm;
    std::jthread m_thread;
};
