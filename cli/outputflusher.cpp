#include "outputflusher.h"

#include <chrono>

TOutputFlusher::TOutputFlusher(std::FILE* stream)
    : m_stream(stream), m_thread([this](std::stop_token stop) { Run(std::move(stop)); })
{}

TOutputFlusher::~TOutputFlusher()
{
    m_thread.request_stop();
    m_thread.join();
    std::fflush(m_stream);
}

void TOutputFlusher::Run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    // The stop wakes the wait at once; otherwise it ends every 100 ms.
    while (!m_wake.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; }) &&
           !stop.stop_requested())
        std::fflush(m_stream);
}
