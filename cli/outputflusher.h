#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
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
    void Run(std::stop_token stop);

    std::FILE* m_stream;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};
