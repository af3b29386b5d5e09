#include "iopool.h"

#include <algorithm>

TIoPool::TIoPool(int depth) : m_depth(std::max(depth, 1)) {}

TIoPool::~TIoPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        // Work not yet started is dropped: whoever posted it has stopped waiting for it.
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void TIoPool::Observe(std::chrono::steady_clock::duration took)
{
    if (m_depth <= 1)
        return;
    // Far above a call on a local disk's cache, far below a round trip to a share; smoothed,
    // so that one call held up by a busy machine does not count.
    constexpr double kSlowMicros = 300;
    constexpr int kSeenEnough = 4;
    const double micros = std::chrono::duration<double, std::micro>(took).count();
    m_averageMicros = m_observed == 0 ? micros : 0.75 * m_averageMicros + 0.25 * micros;
    ++m_observed;
    if (m_observed >= kSeenEnough && m_averageMicros > kSlowMicros)
        m_threaded = true;
}

void TIoPool::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // A thread is started only when none is free, so a job that never has more than a
        // few calls in flight does not pay for the full depth.
        if (int(m_jobs.size()) > m_idle && int(m_threads.size()) < m_depth) {
            m_threads.emplace_back([this] { Work(); });
            return;
        }
    }
    m_wake.notify_one();
}

void TIoPool::Work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_jobs.empty()) {
            if (m_closing)
                return;
            ++m_idle;
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            --m_idle;
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
