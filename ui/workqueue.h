#pragma once

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// What the worker has for the window, in the order it happened: log lines and calls that
// touch widgets. The worker adds; the window's thread takes everything at once and runs it.
// Lines in a row travel as one list, so a report of 200,000 lines costs one lock per line and
// no allocation of its own.
class TWorkQueue
{
public:
    // wake is called on the adding thread whenever the queue turns from empty to not empty;
    // it asks the window's thread to drain, and is the only thing the worker does to it.
    explicit TWorkQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}

    void AppendLog(const QString& line);
    void Post(std::function<void()> call);

    // Hands the lines to appendLines and runs the calls, in their order, on the caller's
    // thread.
    void Drain(const std::function<void(const QStringList&)>& appendLines);

private:
    struct TItem
    {
        QStringList Lines;
        std::function<void()> Call; // empty for an item of lines
    };

    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::vector<TItem> m_items;
};
