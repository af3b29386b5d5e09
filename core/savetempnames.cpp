/*
 * Makes the names of a save's temporary files and reads them back when a scan finds one left over.
 * AppendSaveTempSuffix() writes tag, process id and count; ParseSaveLeftover() takes them off
 * again from the right, and SaveLeftoverIsDead() judges its result. Both sides share OwnSaveTag()
 * and OwnProcessId(), so a change of the name's form has to be made in both.
 */
#include "savetempnames.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <charconv>

qint64 OwnProcessId()
{
    // Asked once; the tool never forks.
    static const qint64 pid = QCoreApplication::applicationPid();
    return pid;
}

QByteArray OwnSaveTag()
{
    static const QByteArray tag = [] {
        // Where the system shows its process-id namespace; elsewhere the host alone tells.
        const QByteArray identity =
            QSysInfo::machineHostName().toUtf8() + '\n' +
            QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).toUtf8();
        quint32 hash = 2166136261u;
        for (const char c : identity) {
            // Through quint8, as a signed char above 0x7F would spread its sign over the upper
            // bits.
            hash ^= quint8(c);
            hash *= 16777619u;
        }
        return QByteArray::number(hash, 16).rightJustified(8, '0');
    }();
    return tag;
}

void AppendSaveTempSuffix(QByteArray& name)
{
    static const QByteArray tagAndPid = OwnSaveTag() + '-' + QByteArray::number(OwnProcessId());
    static std::atomic<unsigned> counter{0};
    char count[16];
    // The atomic count keeps saves on several threads apart. to_chars() writes no terminating
    // zero, hence the length given to append().
    const char* countEnd = std::to_chars(count, count + sizeof count, counter++).ptr;
    name.append('.');
    name.append(tagAndPid);
    name.append('-');
    name.append(count, countEnd - count);
    name.append(".tmp");
}

TSaveLeftover ParseSaveLeftover(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QStringView(u".tmp")))
        return {};
    const QStringView middle = name.sliced(1, name.size() - 5);
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dot < 4 ||
        middle.sliced(dot - 4, 4).compare(QStringView(u".prj"), Qt::CaseInsensitive) != 0)
        return {};
    const QStringView owner = middle.sliced(dot + 1);
    const auto digits = [](QStringView text) {
        // Ten digits cannot overflow the qint64 read below; isDigit() alone would also take the
        // digits of other scripts.
        return !text.isEmpty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    };
    const qsizetype lastDash = owner.lastIndexOf(u'-');
    if (lastDash < 0 || !digits(owner.sliced(lastDash + 1)))
        return {};
    const QStringView front = owner.first(lastDash);
    const qsizetype tagDash = front.lastIndexOf(u'-');
    // In ".a.prj.0123abcd-42-7.tmp" front is "0123abcd-42"; without a tag it is just "42", which
    // gives a process id but leaves Ours false.
    const QStringView pid = tagDash < 0 ? front : front.sliced(tagDash + 1);
    if (!digits(pid))
        return {};
    TSaveLeftover leftover;
    leftover.IsLeftover = true;
    leftover.Pid = pid.toLongLong();
    leftover.Ours = tagDash >= 0 && front.first(tagDash) == QLatin1StringView(OwnSaveTag());
    return leftover;
}

bool SaveLeftoverIsDead(const TSaveLeftover& leftover, bool processGone, qint64 ageSeconds)
{
    // Age alone is enough, whoever the owner is.
    if (ageSeconds > kOldestSaveSeconds)
        return true;
    return leftover.Ours && (processGone || leftover.Pid == OwnProcessId());
}
