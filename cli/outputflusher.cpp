#include "outputflusher.h"

#include <chrono>

TOutputFlusher::TOutputFlusher(std::FILE* stream) : m_stream(stream), m_thread([this] { Run(); }) {}

TOutputFlusher::~TOutputFlusher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    m_thread.join();
    std::fflush(m_stream);
}

void TOutputFlusher::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; }))
        std::fflush(m_stream);
}
