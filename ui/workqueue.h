#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// What the worker has for the window, in the order it happened: log lines and calls that
// touch widgets. The worker adds; the queue, made on the window's thread, runs everything
// there, in order, when an event it posts to itself comes. Lines in a row travel as one
// list, so a report of 200,000 lines costs one lock per line and no allocation of its own.
class TWorkQueue : public QObject
{
public:
    // appendLines takes the lines of the log on the window's thread.
    explicit TWorkQueue(std::function<void(const QStringList&)> appendLines)
        : m_appendLines(std::move(appendLines))
    {}

    void AppendLog(const QString& line);
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;

private:
    struct TItem
    {
        QStringList Lines;
        std::function<void()> Call; // empty for an item of lines
    };

    // Called with the lock held when the queue was empty: asks its thread to drain it.
    void Wake();
    void Drain();

    std::function<void(const QStringList&)> m_appendLines;
    std::mutex m_mutex;
    std::vector<TItem> m_items;
};
