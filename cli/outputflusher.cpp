#include "outputflusher.h"

#include "brokenpipe.h"

#include <chrono>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace {

constexpr std::chrono::milliseconds kPeriod{100};

} // namespace

#ifdef _WIN32

// An event of the system's rather than a condition variable: under Wine, a timed wait of the
// MinGW thread library was seen, a few times in a thousand runs, neither to wake nor to time
// out, and the program then hung at its end, joining the flusher.
class TOutputFlusher::TAlarm
{
public:
    TAlarm() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TAlarm()
    {
        if (m_event)
            CloseHandle(m_event);
    }
    TAlarm(const TAlarm&) = delete;
    TAlarm& operator=(const TAlarm&) = delete;

    // True once rung; an event that could not be made fails the waits at once, and the
    // stream is then flushed only at the end.
    bool WaitFor(std::chrono::milliseconds period)
    {
        return WaitForSingleObject(m_event, static_cast<DWORD>(period.count())) != WAIT_TIMEOUT;
    }
    void Ring() { SetEvent(m_event); }

private:
    HANDLE m_event;
};

#else

class TOutputFlusher::TAlarm
{
public:
    // True once rung.
    bool WaitFor(std::chrono::milliseconds period)
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, period, [this] { return m_rung; });
    }
    void Ring()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_rung = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_rung = false;
};

#endif

TOutputFlusher::TOutputFlusher(std::FILE* stream, TStopRequest* stop)
    : m_stream(stream), m_stop(stop), m_alarm(std::make_unique<TAlarm>())
{
    try {
        m_thread = std::jthread([this] {
            while (!m_alarm->WaitFor(kPeriod))
                StopIfReaderGone(std::fflush(m_stream) == 0, m_stop);
        });
    } catch (const std::system_error&) {
        // The system allows no thread more: each line then goes out as it is printed, which
        // costs a write per line but keeps what a signal or a kill would cut off.
        std::setvbuf(m_stream, nullptr, _IOLBF, BUFSIZ);
    }
}

TOutputFlusher::~TOutputFlusher()
{
    m_alarm->Ring();
    if (m_thread.joinable())
        m_thread.join();
    std::fflush(m_stream);
}
