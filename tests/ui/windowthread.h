#pragma once

#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Runs call on the window's thread and returns once it has run there. A file-system hook runs
// on the thread of the work, where no widget may be touched; a click or a look at a widget
// goes to the window's thread this way, while the work waits as it waited for a user. The
// call and its end pass through a lock of ours, not through Qt's event queue alone, so that
// ThreadSanitizer, which cannot see Qt's locks, sees them handed over.
template <typename TCall> void OnWindowThread(QWidget& window, TCall&& call)
{
    if (QThread::currentThread() == window.thread()) {
        call();
        return;
    }
    struct TPending
    {
        std::function<void()> Call;
        bool Ran = false;
    };
    static std::mutex mutex;
    static std::condition_variable ran;
    static std::deque<TPending*> pending;
    TPending mine{std::forward<TCall>(call), false};
    std::unique_lock lock(mutex);
    pending.push_back(&mine);
    // Posted under the lock, which the window's thread takes first: what Qt makes here for
    // the call is then seen handed over, also by ThreadSanitizer.
    QMetaObject::invokeMethod(
        &window,
        [] {
            TPending* next = nullptr;
            {
                const std::lock_guard lock(mutex);
                next = pending.front();
                pending.pop_front();
            }
            next->Call();
            const std::lock_guard lock(mutex);
            next->Ran = true;
            ran.notify_all();
        },
        Qt::QueuedConnection);
    ran.wait(lock, [&mine] { return mine.Ran; });
}
