#pragma once

#include "storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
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

// Items 0, 1, ... count - 1, planned in that order on the taker's thread and taken back in
// that order. Planning an item gives its result at once, or work that makes it, which the pool
// runs ahead of the item taken, up to its lookahead of such work; the taker still sees every
// result, and every exception, exactly where a plain loop would. The one way a job runs its
// calls ahead: the scans, the batch and the start check all take their items through one.
template <typename T> class TOrderedPipeline
{
public:
    // What planning an item gives: Work when set, else Ready.
    struct TPlanned
    {
        T Ready{};
        std::function<T()> Work;
    };
    using TPlan = std::function<TPlanned(int)>;
    // Whether items beyond the one about to be taken may be planned now; a batch stops
    // planning ahead once a stop is asked for.
    using TMayPlanAhead = std::function<bool()>;

    TOrderedPipeline(TIoPool& pool, int count, TPlan plan, TMayPlanAhead mayPlanAhead = {})
        : m_pool(pool), m_count(count), m_plan(std::move(plan)),
          m_mayPlanAhead(std::move(mayPlanAhead))
    {}
    // What is still on its way is waited for, and dropped: the work may use what the taker
    // owns.
    ~TOrderedPipeline()
    {
        for (TItem& item : m_items) {
            if (item.Pending.valid())
                item.Pending.wait();
        }
    }
    TOrderedPipeline(const TOrderedPipeline&) = delete;
    TOrderedPipeline& operator=(const TOrderedPipeline&) = delete;

    // The result for index, which is one more than the index taken before (or 0); rethrows
    // what its planning or its work raised.
    T Take(int index)
    {
        // Right here, as a plain loop, while the work is fast: no task, future or hand-over.
        if (!m_pool.Threaded() && m_items.empty()) {
            if (m_fetch)
                return m_pool.RunHere([this] { return m_fetch(m_planned++); });
            TPlanned planned = m_plan(m_planned++);
            if (!planned.Work)
                return std::move(planned.Ready);
            return m_pool.RunHere(planned.Work);
        }
        while (m_planned < m_count &&
               (m_planned == index ||
                (m_working < m_pool.Lookahead() && (!m_mayPlanAhead || m_mayPlanAhead()))))
            PlanNext();
        TItem item = std::move(m_items.front());
        m_items.pop_front();
        if (item.Working)
            --m_working;
        if (item.Error)
            std::rethrow_exception(item.Error);
        return item.Pending.valid() ? item.Pending.get() : std::move(item.Ready);
    }

protected:
    // Every item is fetch(i), run on the pool.
    using TFetch = std::function<T(int)>;
    TOrderedPipeline(TIoPool& pool, int count, TFetch fetch)
        : TOrderedPipeline(pool, count, [this](int i) {
              return TPlanned{T{}, [this, i] { return m_fetch(i); }};
          })
    {
        m_fetch = std::move(fetch);
    }

private:
    struct TItem
    {
        T Ready{};
        std::future<T> Pending;
        std::exception_ptr Error;
        bool Working = false;
    };

    void PlanNext()
    {
        TItem item;
        TPlanned planned = m_plan(m_planned++);
        if (!planned.Work) {
            item.Ready = std::move(planned.Ready);
        } else {
            item.Working = true;
            ++m_working;
            if (m_pool.Threaded()) {
                item.Pending = m_pool.Run(std::move(planned.Work));
            } else {
                // The pool went back to running work in place while items were ahead: what
                // this raises waits for the item's turn.
                try {
                    item.Ready = m_pool.RunHere(planned.Work);
                } catch (...) {
                    item.Error = std::current_exception();
                }
            }
        }
        m_items.push_back(std::move(item));
    }

    TIoPool& m_pool;
    const int m_count;
    TPlan m_plan;
    // Set for a plain fetch, which a loop right here calls without planning.
    TFetch m_fetch;
    TMayPlanAhead m_mayPlanAhead;
    int m_planned = 0;
    int m_working = 0;
    std::deque<TItem> m_items;
};

// A pipeline whose every item is fetch(i), run on the pool.
template <typename T> class TOrderedFetch : public TOrderedPipeline<T>
{
public:
    TOrderedFetch(TIoPool& pool, int count, std::function<T(int)> fetch)
        : TOrderedPipeline<T>(pool, count, std::move(fetch))
    {}
};
