#pragma once

#include "storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads that make a job's file-system calls, so that on a network share, where every call
// waits for a round trip, up to Depth() of them wait at once. On a local disk work runs where
// and when it is asked for, as a plain loop would. Elsewhere it starts where the storage
// suggests and moves to the threads while the calls wait long, and back while they are
// quick; only time spent blocked counts, so a call that a busy machine held up does not. With
// a depth of 1 it never leaves the calling thread.
class TIoPool
{
public:
    explicit TIoPool(int depth, TStorage storage = TStorage::Unknown);
    // For work that computes rather than waits, such as the start check: on up to threads
    // threads from the first item, however long each takes; with one, right here.
    struct TComputation
    {
        int Threads = 1;
    };
    explicit TIoPool(TComputation computation);
    // Waits for the work under way to finish; what has not started is dropped.
    ~TIoPool();
    TIoPool(const TIoPool&) = delete;
    TIoPool& operator=(const TIoPool&) = delete;

    int Depth() const { return m_depth; }
    // How many items a taker may have posted beyond the one it waits for: one while work
    // runs right here, and more than the depth once it goes to the threads, so that one slow
    // call does not leave the other threads idle behind it; the threads still cap the calls
    // in flight at the depth.
    int Lookahead() const { return Threaded() ? 4 * m_depth : 1; }

    // Runs work right here or on one of the threads; the future holds its result or its
    // exception. Work posted earlier starts earlier. Only the thread that made the pool
    // calls it.
    template <typename F> auto Run(F work) -> std::future<decltype(work())>
    {
        using TResult = decltype(work());
        auto task = std::make_shared<std::packaged_task<TResult()>>(std::move(work));
        std::future<TResult> result = task->get_future();
        if (Threaded())
            Post([task] { (*task)(); });
        else
            RunHere([&task] { (*task)(); });
        return result;
    }

    // Runs work right here, as a plain loop would, and takes its time into account in telling
    // whether the work is slow, also when it raises.
    template <typename F> auto RunHere(F&& work) -> decltype(work())
    {
        if (!m_watched)
            return work();
        const TTimer timer(*this);
        return work();
    }

    // Whether work goes to the threads now.
    bool Threaded() const { return m_threaded.load(std::memory_order_relaxed); }

private:
    // Hands the time from its making to its end to Observe, and whether the thread blocked
    // in between.
    struct TTimer
    {
        explicit TTimer(TIoPool& pool);
        ~TTimer();
        TIoPool& Pool;
        const long Blocked;
        const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    };

    void Observe(std::chrono::steady_clock::duration took, bool blocked);
    void Post(std::function<void()> job);
    void Work();

    const int m_depth;
    // Whether the calls' waiting is measured at all: not on a local disk, nor at depth 1.
    const bool m_watched;
    std::atomic<bool> m_threaded = false;
    // The recent time one piece of work spent waiting, smoothed, and how many were seen.
    double m_averageMicros = 0;
    int m_observed = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::jthread> m_threads;
    int m_idle = 0;
    bool m_closing = false;
};

// The results of fetch(0), fetch(1), ... fetch(count - 1), taken in that order; the pool
// works on up to its lookahead of them ahead of the one taken, so their calls overlap while the
// taker still sees every result, and every exception, exactly where a plain loop would.
template <typename T> class TOrderedFetch
{
public:
    TOrderedFetch(TIoPool& pool, int count, std::function<T(int)> fetch)
        : m_pool(pool), m_count(count), m_fetch(std::move(fetch))
    {}
    // What is still on its way is waited for, and dropped: the fetch may use what the taker
    // owns.
    ~TOrderedFetch()
    {
        for (std::future<T>& pending : m_pending)
            pending.wait();
    }
    TOrderedFetch(const TOrderedFetch&) = delete;
    TOrderedFetch& operator=(const TOrderedFetch&) = delete;

    // The result for index, which is one more than the index taken before (or 0); rethrows
    // what its fetch raised.
    T Take(int index)
    {
        // Right here, as a plain loop, while the work is fast: no task, future or hand-over.
        if (!m_pool.Threaded() && m_pending.empty()) {
            ++m_posted;
            return m_pool.RunHere([this, index] { return m_fetch(index); });
        }
        while (m_posted < m_count && m_posted <= index + m_pool.Lookahead() - 1) {
            const int at = m_posted++;
            m_pending.push_back(m_pool.Run([this, at] { return m_fetch(at); }));
        }
        std::future<T> next = std::move(m_pending.front());
        m_pending.pop_front();
        return next.get();
    }

private:
    TIoPool& m_pool;
    const int m_count;
    std::function<T(int)> m_fetch;
    int m_posted = 0;
    std::deque<std::future<T>> m_pending;
};
