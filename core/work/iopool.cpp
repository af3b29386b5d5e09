#include "work/iopool.h"

#include "base/errors.h"
#include "fs/storage.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Beyond this many threads, calls on a local disk's cache only wait for each other on the
// same folders' locks.
constexpr int kMostLocalThreads = 8;
// A run of this many calls on a local disk's cache takes a tenth of a millisecond or more,
// well above what handing it to a thread costs.
constexpr int kLocalChunk = 32;

int LocalThreads(int depth)
{
    return std::clamp(UsableProcessors(), 1, std::min(depth, kMostLocalThreads));
}

} // namespace

TIoPool::TIoPool(int depth, TStorage storage, std::function<void()> onThreadRefused)
    : m_depth(ThreadsForAddressSpace(std::max(depth, 1))),
      m_watched(m_depth > 1 && storage != TStorage::Local),
      m_threadCap(storage == TStorage::Local ? LocalThreads(m_depth) : m_depth),
      m_growable(storage == TStorage::Local && m_threadCap > 1 && m_threadCap < m_depth),
      m_chunk(storage == TStorage::Local ? kLocalChunk : 1),
      m_threaded((m_watched && storage == TStorage::Remote) ||
                 (storage == TStorage::Local && m_threadCap > 1)),
      m_onThreadRefused(std::move(onThreadRefused))
{}

TIoPool::TIoPool(TComputation computation)
    : m_depth(ThreadsForAddressSpace(std::max(computation.Threads, 1))), m_watched(false),
      m_threadCap(m_depth), m_growable(false), m_chunk(1), m_threaded(m_depth > 1)
{}

TIoPool::TTimer::TTimer(TIoPool& pool) : Pool(pool), Blocked(ThreadWaits()) {}

TIoPool::TTimer::~TTimer()
{
    const long waits = ThreadWaits();
    Pool.Observe(std::chrono::steady_clock::now() - Start,
                 Blocked < 0 || waits < 0 ? -1 : waits - Blocked);
}

TIoPool::~TIoPool()
{
    std::deque<std::function<void()>> aside;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        // Work not yet started is dropped: whoever posted it has stopped waiting for it.
        m_jobs.clear();
        // What it holds may take a while to let go of, and no thread need wait for that.
        aside.swap(m_aside);
    }
    m_wake.notify_all();
    m_threads.clear();
}

int TIoPool::Threads() const
{
    return m_threadCap.load(std::memory_order_relaxed);
}

void TIoPool::Observe(std::chrono::steady_clock::duration took, long waits)
{
    const bool blocked = waits != 0;
    if (m_growable) {
        // Work on a local disk whose items mostly block waits for the device, not the
        // processor: more of it at once fills the device's queue. An item now and then that
        // waits for memory or a lock the threads share does not count.
        constexpr double kMostlyBlocked = 0.5;
        constexpr int kSeenEnough = 8;
        const bool mostlyBlocked = waits >= m_chunk / 2;
        const std::lock_guard lock(m_mutex);
        m_blockedShare = 0.875 * m_blockedShare + 0.125 * (mostlyBlocked ? 1.0 : 0.0);
        if (++m_observed >= kSeenEnough && m_blockedShare > kMostlyBlocked)
            m_threadCap.store(m_depth, std::memory_order_relaxed);
        return;
    }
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

// Called with the mutex held.
bool TIoPool::StartThread()
{
    try {
        m_threads.emplace_back([this, index = int(m_threads.size())] { Work(index); });
        return true;
    } catch (const std::system_error&) {
        // Never asked again in this pool: the system's limit stays where it is.
        m_threadCap.store(std::max(int(m_threads.size()), 1), std::memory_order_relaxed);
        m_refused = true;
        return false;
    }
}

void TIoPool::RunAside(std::function<void()> work)
{
    if (Threaded())
        Post(std::move(work), true);
    else
        work();
}

void TIoPool::Post(std::function<void()> job, bool aside)
{
    bool refused = false;
    {
        std::unique_lock lock(m_mutex);
        // A thread is started only when none is free, so a job that never has more than a
        // few calls in flight does not pay for the full depth.
        const bool wanted =
            int(m_jobs.size() + m_aside.size()) >= m_idle && int(m_threads.size()) < Threads();
        if (wanted && !m_refused && !StartThread()) {
            refused = true;
            if (m_threads.empty()) {
                // No thread at all: the work runs here, and so does all that follows.
                m_threaded.store(false, std::memory_order_relaxed);
                lock.unlock();
                NoteRefusal();
                job();
                return;
            }
        }
        (aside ? m_aside : m_jobs).push_back(std::move(job));
    }
    // Threads beyond the ones allowed now wait on the same wake: all hear it then, so that
    // one allowed to take the job does.
    if (int(m_threads.size()) > Threads())
        m_wake.notify_all();
    else
        m_wake.notify_one();
    if (refused)
        NoteRefusal();
}

void TIoPool::NoteRefusal()
{
    if (m_onThreadRefused)
        std::exchange(m_onThreadRefused, {})();
}

void TIoPool::Work(int index)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // A thread beyond the threads allowed now, or any while one item runs alone, waits.
        const auto mayTake = [this, index] {
            return (!m_jobs.empty() || !m_aside.empty()) && !m_alone && index < Threads();
        };
        if (!mayTake()) {
            if (m_closing)
                return;
            ++m_idle;
            m_wake.wait(lock, [&] { return m_closing || mayTake(); });
            --m_idle;
            continue;
        }
        const bool aside = !m_aside.empty();
        std::deque<std::function<void()>>& queue = aside ? m_aside : m_jobs;
        std::function<void()> job = std::move(queue.front());
        queue.pop_front();
        ++m_running;
        lock.unlock();
        if (!aside && (m_watched || m_growable)) {
            // Timed here too, so that work that turned quick goes back to the caller.
            const TTimer timer(*this);
            job();
        } else {
            job();
        }
        lock.lock();
        if (--m_running == 0 && m_alone)
            m_quiet.notify_all();
    }
}

void TIoPool::RunAlone(const std::function<void()>& work)
{
    {
        std::unique_lock lock(m_mutex);
        // Half the threads from now on: the system's limit was reached with all of them.
        m_threadCap.store(std::max(1, Threads() / 2), std::memory_order_relaxed);
        m_alone = true;
        m_quiet.wait(lock, [this] { return m_running == 0; });
    }
    try {
        work();
    } catch (...) {
        Resume();
        throw;
    }
    Resume();
}

void TIoPool::Resume()
{
    {
        const std::lock_guard lock(m_mutex);
        m_alone = false;
    }
    m_wake.notify_all();
}

bool IsOwnShortage(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TPlatformError& e) {
        return e.Fault().Kind == TFaultKind::TooManyOpenFiles;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}
