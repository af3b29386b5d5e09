#pragma once

#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <utility>

// Runs call on the window's thread and returns once it has run there. A file-system hook runs
// on the thread of the work, where no widget may be touched; a click or a look at a widget
// goes to the window's thread this way, while the work waits as it waited for a user.
template <typename Call> void OnWindowThread(QWidget& window, Call&& call)
{
    if (QThread::currentThread() == window.thread())
        call();
    else
        QMetaObject::invokeMethod(&window, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}
