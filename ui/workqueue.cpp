#include "workqueue.h"

void TWorkQueue::AppendLog(const QString& line)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_items.empty();
        if (wake || m_items.back().Call)
            m_items.push_back({});
        m_items.back().Lines.append(line);
    }
    if (wake)
        m_wake();
}

void TWorkQueue::Post(std::function<void()> call)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_items.empty();
        m_items.push_back({{}, std::move(call)});
    }
    if (wake)
        m_wake();
}

void TWorkQueue::Drain(const std::function<void(const QStringList&)>& appendLines)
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
            appendLines(item.Lines);
    }
}
