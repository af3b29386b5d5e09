#include "iopool.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

// How often the calling thread has given up the processor to wait (for I/O, mostly) rather
// than been preempted; -1 where the system does not count it, and then all time counts.
long VoluntarySwitches()
{
#if defined(__linux__)
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return usage.ru_nvcsw;
#endif
    return -1;
}

} // namespace

TIoPool::TIoPool(int depth, TStorage storage)
    : m_depth(std::max(depth, 1)), m_watched(m_depth > 1 && storage != TStorage::Local),
      m_threaded(m_watched && storage == TStorage::Remote)
{}

TIoPool::TIoPool(TComputation computation)
    : m_depth(std::max(computation.Threads, 1)), m_watched(false), m_threaded(m_depth > 1)
{}

TIoPool::TTimer::TTimer(TIoPool& pool) : Pool(pool), Blocked(VoluntarySwitches()) {}

TIoPool::TTimer::~TTimer()
{
    const long blocked = VoluntarySwitches();
    Pool.Observe(std::chrono::steady_clock::now() - Start, Blocked < 0 || blocked != Blocked);
}

TIoPool::~TIoPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        // Work not yet started is dropped: whoever posted it has stopped waiting for it.
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_threads.clear();
}

void TIoPool::Observe(std::chrono::steady_clock::duration took, bool blocked)
{
    if (!m_watched)
        return;
    // Far above a call on a local disk's cache, far below a round trip to a share; smoothed,
    // so that one slow call does not count. Work that never blocked spent its time computing
    // or waiting for a busy processor, which other threads would not shorten.
    constexpr double kSlowMicros = 300;
    constexpr double kQuickMicros = 50;
    constexpr int kSeenEnough = 4;
    const double micros = blocked ? std::chrono::duration<double, std::micro>(took).count() : 0.0;
    const std::lock_guard lock(m_mutex);
    m_averageMicros = m_observed == 0 ? micros : 0.75 * m_averageMicros + 0.25 * micros;
    if (++m_observed < kSeenEnough)
        return;
    if (m_averageMicros > kSlowMicros)
        m_threaded.store(true, std::memory_order_relaxed);
    else if (m_averageMicros < kQuickMicros)
        m_threaded.store(false, std::memory_order_relaxed);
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
        {
            // Timed here too, so that work that turned quick goes back to the caller.
            const TTimer timer(*this);
            job();
        }
        lock.lock();
    }
}
