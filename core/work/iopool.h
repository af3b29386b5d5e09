#pragma once

#include "fs/storage.h"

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
#include <utility>
#include <vector>

// Threads that make a job's file-system calls. On a network share, where every call waits for
// a round trip, up to Depth() of them wait at once. On a local disk the calls cost the
// processor more than they wait, so there are as many threads as processors (a few at most,
// since more only queue on the same folders' locks), and more, up to the depth, while the
// work keeps blocking on the disk, as when nothing is in the cache yet; the work handed to
// them must then be large enough to be worth a hand-over (a camera, a run of files). Where the
// system does not say what the storage is, work starts right here and moves to the threads
// while the calls wait long, and back while they are quick; only time spent blocked counts,
// so a call that a busy machine held up does not. With a depth of 1 it never leaves the
// calling thread.
//
// Where the system refuses a thread (a limit of processes or of memory), the work goes on
// with the threads there are, or none, and OnThreadRefused is called once, on the thread
// that made the pool.
class TIoPool
{
public:
    explicit TIoPool(int depth, TStorage storage = TStorage::Unknown,
                     std::function<void()> onThreadRefused = {});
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
    // The threads the work may use now.
    int Threads() const;
    // How many items a taker may have posted beyond the one it waits for: one while work
    // runs right here, and more than the depth once it goes to the threads, so that one slow
    // call does not leave the other threads idle behind it; the threads still cap the calls
    // in flight at the depth.
    int Lookahead() const { return Threaded() ? 4 * Threads() * Chunk() : 1; }
    // How many items a pipeline hands to one thread at a time: one where each call waits for
    // a round trip, several where each is over before a hand-over would be.
    int Chunk() const { return m_chunk; }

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

    // Work whose end nobody waits for, such as letting go of what the work is done with: on
    // the next free thread, ahead of the work posted, and not counted in telling whether the
    // work blocks. Where work runs right here, so does this; what has not started when the
    // pool ends is dropped, which destroys what it holds right there.
    void RunAside(std::function<void()> work);

    // Whether work goes to the threads now.
    bool Threaded() const { return m_threaded.load(std::memory_order_relaxed); }

    // Runs work right here while no thread runs any, and leaves half the threads to the work
    // after it: for an item that ran out of file descriptors or memory while the others held
    // theirs.
    void RunAlone(const std::function<void()>& work);

private:
    // Hands the time from its making to its end to Observe, and how often the thread blocked
    // in between.
    struct TTimer
    {
        explicit TTimer(TIoPool& pool);
        ~TTimer();
        TIoPool& Pool;
        const long Blocked;
        const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    };

    // waits: how often the work blocked; -1 when the system does not tell.
    void Observe(std::chrono::steady_clock::duration took, long waits);
    bool StartThread();
    void NoteRefusal();
    void Post(std::function<void()> job, bool aside = false);
    void Work(int index);
    void Resume();

    const int m_depth;
    // Whether the calls' waiting decides where work runs: not on a local disk, nor at depth 1.
    const bool m_watched;
    // On a local disk: the threads while the work does not block, and whether the work's
    // blocking may add threads up to the depth.
    std::atomic<int> m_threadCap;
    const bool m_growable;
    const int m_chunk;
    std::atomic<bool> m_threaded = false;
    std::function<void()> m_onThreadRefused;
    bool m_refused = false;
    // The recent time one piece of work spent waiting, smoothed, the share of runs that
    // blocked on most of their items, and how many were seen.
    double m_averageMicros = 0;
    double m_blockedShare = 0;
    int m_observed = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_aside;
    std::vector<std::jthread> m_threads;
    int m_idle = 0;
    int m_running = 0;
    // While set, no thread takes work: one item runs alone.
    bool m_alone = false;
    std::condition_variable m_quiet;
    bool m_closing = false;
};

// Whether an error is the system's limit of open files or of memory, which the work in flight
// beside the one that failed may have reached: worth one more try with none beside it.
bool IsOwnShortage(const std::exception_ptr& error);

// Items 0, 1, ... count - 1, planned in that order on the taker's thread and taken back in
// that order. Planning an item gives its result at once, or with work that completes it, which
// the pool runs ahead of the item taken, up to its lookahead of such work; the taker still
// gets every result, and what its planning or its work raised, exactly where a plain loop
// would. Work goes to the threads in runs of the pool's Chunk() items, each run on one thread
// in turn, so that a call too quick to be worth a hand-over of its own still runs beside the
// others. The one way a job runs its calls ahead: the scans, the batch and the start check all
// take their items through one.
template <typename T> class TOrderedPipeline
{
public:
    // What planning an item gives: its result, and when Work is set, work that completes it in
    // place, on any thread. After a shortage (IsOwnShortage) the work runs once more on what
    // it left, so it sets what it gives afresh each time.
    struct TPlanned
    {
        T Ready{};
        std::function<void(T&)> Work;
    };
    // An item as taken: its result, and what its planning or its work raised, with what the
    // work had set before it raised.
    struct TTaken
    {
        T Value{};
        std::exception_ptr Error;
    };
    using TPlan = std::function<TPlanned(int)>;
    // Whether items beyond the one about to be taken may be planned now; a batch stops
    // planning ahead once a stop is asked for.
    using TMayPlanAhead = std::function<bool()>;
    // Whether a result holds an error that IsOwnShortage tells, for work that keeps
    // its errors in its result.
    using TShortage = std::function<bool(const T&)>;
    void SetShortage(TShortage shortage) { m_shortage = std::move(shortage); }

    TOrderedPipeline(TIoPool& pool, int count, TPlan plan, TMayPlanAhead mayPlanAhead = {})
        : m_pool(pool), m_count(count), m_plan(std::move(plan)),
          m_mayPlanAhead(std::move(mayPlanAhead))
    {}
    // What is still on its way is waited for, and dropped: the work may use what the taker
    // owns.
    ~TOrderedPipeline()
    {
        // Runs not yet begun are not begun, and those under way end after the item in hand.
        for (TItem& item : m_items) {
            if (item.Run)
                item.Run->Dropped.store(true, std::memory_order_relaxed);
        }
        for (TItem& item : m_items) {
            if (item.Run && item.Run->Done.valid())
                item.Run->Done.wait();
        }
    }
    TOrderedPipeline(const TOrderedPipeline&) = delete;
    TOrderedPipeline& operator=(const TOrderedPipeline&) = delete;

    // The item index, which is one more than the index taken before (or 0).
    TTaken Take(int index)
    {
        // Right here, as a plain loop, while the work is fast: no task, future or hand-over.
        if (!m_pool.Threaded() && m_items.empty())
            return TakeHere();
        while (m_planned < m_count &&
               (m_planned == index ||
                (m_working < m_pool.Lookahead() && (!m_mayPlanAhead || m_mayPlanAhead()))))
            PlanNext();
        TItem item = std::move(m_items.front());
        m_items.pop_front();
        if (!item.Run)
            return std::move(item.Taken);
        --m_working;
        // The run that holds the item must be on its way before it is waited for.
        if (item.Run == m_open)
            PostOpen();
        TRun& run = *item.Run;
        if (run.Done.valid())
            run.Done.get();
        TTaken& taken = run.Taken[size_t(item.Slot)];
        if (std::function<void(T&)>& work = run.Work[size_t(item.Slot)]) {
            // It ran short of descriptors or memory beside the others: what it gives alone
            // counts.
            taken.Error = nullptr;
            m_pool.RunAlone([&] { RunInto(work, taken); });
        }
        return std::move(taken);
    }

protected:
    // Every item is fetch(i), run on the pool.
    using TFetch = std::function<T(int)>;
    TOrderedPipeline(TIoPool& pool, int count, TFetch fetch)
        : TOrderedPipeline(pool, count, [this](int i) {
              return TPlanned{T{}, [this, i](T& result) { result = m_fetch(i); }};
          })
    {
        m_fetch = std::move(fetch);
    }

private:
    // Items whose work runs on one thread, one after the other.
    struct TRun
    {
        std::vector<std::function<void(T&)>> Work;
        std::vector<TTaken> Taken;
        std::future<void> Done;
        // Set when the taker has stopped waiting for what is left of the run.
        std::atomic<bool> Dropped = false;
    };

    struct TItem
    {
        TTaken Taken; // unless its work runs on the pool
        std::shared_ptr<TRun> Run;
        int Slot = 0;
    };

    static void RunInto(const std::function<void(T&)>& work, TTaken& taken)
    {
        try {
            work(taken.Value);
        } catch (...) {
            taken.Error = std::current_exception();
        }
    }

    TTaken TakeHere()
    {
        TTaken taken;
        try {
            if (m_fetch) {
                taken.Value = m_pool.RunHere([this] { return m_fetch(m_planned++); });
                return taken;
            }
            TPlanned planned = m_plan(m_planned++);
            taken.Value = std::move(planned.Ready);
            if (planned.Work)
                m_pool.RunHere([&] { planned.Work(taken.Value); });
        } catch (...) {
            taken.Error = std::current_exception();
        }
        return taken;
    }

    void PlanNext()
    {
        TItem item;
        TPlanned planned;
        try {
            planned = m_plan(m_planned++);
        } catch (...) {
            // Raised in the item's turn, like any other error of its own.
            item.Taken.Error = std::current_exception();
        }
        if (!planned.Work) {
            item.Taken.Value = std::move(planned.Ready);
        } else if (m_pool.Threaded()) {
            if (!m_open)
                m_open = std::make_shared<TRun>();
            item.Run = m_open;
            item.Slot = int(m_open->Work.size());
            m_open->Work.push_back(std::move(planned.Work));
            m_open->Taken.push_back({std::move(planned.Ready), nullptr});
            ++m_working;
            if (int(m_open->Work.size()) >= m_pool.Chunk())
                PostOpen();
        } else {
            // The pool went back to running work in place while items were ahead.
            item.Taken.Value = std::move(planned.Ready);
            m_pool.RunHere([&] { RunInto(planned.Work, item.Taken); });
        }
        m_items.push_back(std::move(item));
    }

    void PostOpen()
    {
        const std::shared_ptr<TRun> run = std::exchange(m_open, nullptr);
        run->Done = m_pool.Run([run = run.get(), shortage = &m_shortage] {
            for (size_t i = 0; i < run->Work.size(); ++i) {
                if (run->Dropped.load(std::memory_order_relaxed))
                    return;
                TTaken& taken = run->Taken[i];
                RunInto(run->Work[i], taken);
                // What the work holds (copies of paths, records) goes as soon as it is done,
                // unless it is to be tried again.
                if (!IsOwnShortage(taken.Error) && !(*shortage && (*shortage)(taken.Value)))
                    run->Work[i] = nullptr;
            }
        });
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
    // The run being filled, not yet on its way.
    std::shared_ptr<TRun> m_open;
    TShortage m_shortage;
};

// A pipeline whose every item is fetch(i), run on the pool, and taken as its result alone:
// what the fetch raised, Take raises.
template <typename T> class TOrderedFetch : private TOrderedPipeline<T>
{
public:
    TOrderedFetch(TIoPool& pool, int count, std::function<T(int)> fetch)
        : TOrderedPipeline<T>(pool, count, std::move(fetch))
    {}

    using TOrderedPipeline<T>::SetShortage;

    T Take(int index)
    {
        typename TOrderedPipeline<T>::TTaken taken = TOrderedPipeline<T>::Take(index);
        if (taken.Error)
            std::rethrow_exception(taken.Error);
        return std::move(taken.Value);
    }
};
