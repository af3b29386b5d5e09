#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads that make a job's file-system calls, so that on a network share, where every call
// waits for a round trip, up to Depth() of them wait at once. With a depth of 1 nothing runs
// on another thread: each call is made where and when it is asked for, as a plain loop would.
class TIoPool
{
public:
    explicit TIoPool(int depth);
    // Waits for the work under way to finish; what has not started is dropped.
    ~TIoPool();
    TIoPool(const TIoPool&) = delete;
    TIoPool& operator=(const TIoPool&) = delete;

    int Depth() const { return m_depth; }
    // How many items a taker may have posted beyond the one it waits for. More than the
    // depth, so that one slow call does not leave the other threads idle behind it; the
    // threads still cap the calls in flight at the depth.
    int Lookahead() const { return m_depth == 1 ? 1 : 4 * m_depth; }

    // Runs work on one of the threads, or right here at a depth of 1; the future holds its
    // result or its exception. Work posted earlier starts earlier.
    template <typename F> auto Run(F work) -> std::future<decltype(work())>
    {
        using TResult = decltype(work());
        auto task = std::make_shared<std::packaged_task<TResult()>>(std::move(work));
        std::future<TResult> result = task->get_future();
        if (m_depth <= 1)
            (*task)();
        else
            Post([task] { (*task)(); });
        return result;
    }

private:
    void Post(std::function<void()> job);
    void Work();

    const int m_depth;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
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
