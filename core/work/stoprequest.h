#pragma once

#include <QtGlobal>

#include <atomic>

// A request to end long work after the item in hand. It is set from another thread or from a
// signal handler (a lock-free atomic store is safe there) and read between items; the reason
// is the signal's number, or any other non-zero value.
class TStopRequest
{
public:
    void Request(int reason) noexcept { m_reason.store(reason, std::memory_order_relaxed); }
    // As Request, but a stop already asked for keeps its reason: the run tells what stopped
    // it first.
    void RequestFirst(int reason) noexcept
    {
        int none = 0;
        m_reason.compare_exchange_strong(none, reason, std::memory_order_relaxed);
    }
    void Clear() noexcept { m_reason.store(0, std::memory_order_relaxed); }
    bool IsRequested() const noexcept { return m_reason.load(std::memory_order_relaxed) != 0; }
    int Reason() const noexcept { return m_reason.load(std::memory_order_relaxed); }

    // For a long loop's every turn: looks at the request once in 65,536 turns, which ends
    // any loop within milliseconds of a stop at no cost that shows.
    bool IsRequestedAt(qint64 turn) const noexcept { return (turn & 0xFFFF) == 0 && IsRequested(); }

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<int> m_reason{0};
};
