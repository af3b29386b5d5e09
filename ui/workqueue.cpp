#include "workqueue.h"

#include <QCoreApplication>
#include <QEvent>

void TWorkQueue::AppendLog(const QString& line)
{
    const std::lock_guard lock(m_mutex);
    const bool first = m_items.empty();
    if (first || m_items.back().Call)
        m_items.push_back({});
    m_items.back().Lines.append(line);
    if (first)
        Wake();
}

void TWorkQueue::Post(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    const bool first = m_items.empty();
    m_items.push_back({{}, std::move(call)});
    if (first)
        Wake();
}

void TWorkQueue::Wake()
{
    // Posted under the lock, which the drain takes before anything else: what this thread
    // made, the event included, is then seen handed over, also by ThreadSanitizer, which
    // cannot see Qt's own locks.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool TWorkQueue::event(QEvent* event)
{
    // Only the wake-ups come here; the event is not looked at before the lock is taken.
    Q_UNUSED(event);
    Drain();
    return true;
}

void TWorkQueue::Drain()
{
    std::vector<TItem> items;
    {
        const std::lock_guard lock(m_mutex);
        items.swap(m_items);
    }
    for (TItem& item : items) {
        if (item.Call)
            item.Call();
        else
            m_appendLines(item.Lines);
    }
}
