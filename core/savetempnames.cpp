#include "savetempnames.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>

qint64 OwnProcessId()
{
    // Asked once; the tool never forks.
    static const qint64 pid = QCoreApplication::applicationPid();
    return pid;
}

void AppendSaveTempSuffix(QByteArray& name)
{
    static const QByteArray pid = QByteArray::number(OwnProcessId());
    static std::atomic<unsigned> counter{0};
    char count[16];
    const char* countEnd = std::to_chars(count, count + sizeof count, counter++).ptr;
    name.append('.');
    name.append(pid);
    name.append('-');
    name.append(count, countEnd - count);
    name.append(".tmp");
}

qint64 SaveLeftoverPid(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QStringView(u".tmp")))
        return 0;
    const QStringView middle = name.sliced(1, name.size() - 5);
    const qsizetype dash = middle.lastIndexOf(u'-');
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dash < 0 || dot < 0 || dot > dash || dot < 5)
        return 0;
    const QStringView pid = middle.sliced(dot + 1, dash - dot - 1);
    const QStringView count = middle.sliced(dash + 1);
    const auto digits = [](QStringView text) {
        return !text.isEmpty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    };
    if (!digits(pid) || !digits(count))
        return 0;
    if (middle.sliced(dot - 4, 4).compare(QStringView(u".prj"), Qt::CaseInsensitive) != 0)
        return 0;
    return pid.toLongLong();
}
