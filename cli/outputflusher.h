#pragma once

#include <cstdio>
#include <memory>
#include <thread>

// Flushes a fully buffered stream every 100 ms while it lives, and once more at its end, so
// that a pipe or a file holds what was printed before a signal or a kill, at most 100 ms
// late, without a write per line.
class TOutputFlusher
{
public:
    explicit TOutputFlusher(std::FILE* stream);
    ~TOutputFlusher();
    TOutputFlusher(const TOutputFlusher&) = delete;
    TOutputFlusher& operator=(const TOutputFlusher&) = delete;

private:
    // What the flusher sleeps on between flushes, and what its end wakes it with; each
    // system has its own (outputflusher.cpp).
    class TAlarm;

    std::FILE* m_stream;
    std::unique_ptr<TAlarm> m_alarm;
    std::jthread m_thread;
};
