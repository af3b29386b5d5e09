/*
 * Builds the names under which saves write their temporary files, and reads such names back when a
 * scan meets one. The suffix names the owner by host tag, process id and count, and KeptParts
 * decides how much of the file's own name fits beside it. ParseSaveLeftover takes the same layout
 * apart from the right, and SaveLeftoverIsDead judges the result. Both directions depend on one
 * format, so a change to the suffix must be made in both.
 */
#include "fs/savetempnames.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>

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
        // The hash takes no seed that changes between processes, so a later run on the same host
        // and namespace gets the same tag, which ParseSaveLeftover relies on when it compares.
        quint32 hash = 2166136261u;
        for (const char c : identity) {
            hash ^= quint8(c);
            hash *= 16777619u;
        }
        return QByteArray::number(hash, 16).rightJustified(8, '0');
    }();
    return tag;
}

namespace {

// ".<tag>-<pid>-<count>.tmp", with a count no other save of this process has had.
QByteArray OwnerSuffix()
{
    static const QByteArray tagAndPid = OwnSaveTag() + '-' + QByteArray::number(OwnProcessId());
    static std::atomic<unsigned> counter{0};
    char count[16];
    const char* countEnd = std::to_chars(count, count + sizeof count, counter++).ptr;
    QByteArray suffix;
    suffix.reserve(tagAndPid.size() + 16);
    suffix.append('.');
    suffix.append(tagAndPid);
    suffix.append('-');
    suffix.append(count, countEnd - count);
    suffix.append(".tmp");
    return suffix;
}

// An extension longer than this is taken for part of the stem.
constexpr qsizetype kLongestExtension = 8;

template <typename Unit> bool BeginsCharacter(Unit unit)
{
    // In UTF-8 a byte of the form 10xxxxxx continues a character; in UTF-16 the second half of a
    // pair is a low surrogate.
    if constexpr (sizeof(Unit) == 1)
        return (quint8(unit) & 0xC0) != 0x80;
    else
        return !QChar::isLowSurrogate(char16_t(unit));
}

// How much of the n units of name go into a temporary name whose suffix takes suffixLength:
// the first head units and those from tail on, the extension; all of them when they fit.
template <typename Unit>
std::pair<qsizetype, qsizetype> KeptParts(const Unit* name, qsizetype n, qsizetype suffixLength)
{
    // The leading dot takes one.
    const qsizetype room = std::max(n, kShortSaveTempName) - 1 - suffixLength;
    if (n <= room)
        return {n, n};
    qsizetype tail = n;
    for (qsizetype i = n - 1; i > 0 && n - i <= kLongestExtension; --i) {
        if (name[i] == Unit('.')) {
            tail = i;
            break;
        }
    }
    // For a name of 255 units ending in .prj and a suffix of 20, room is 234, tail 251 and head
    // 230: 1 + 230 + 4 + 20 gives 255 again.
    qsizetype head = std::max<qsizetype>(room - (n - tail), 0);
    // name[head] is the first unit dropped; if it continues a character, the cut would split that
    // character, so it moves back.
    while (head > 0 && !BeginsCharacter(name[head]))
        --head;
    return {head, tail};
}

} // namespace

QByteArray SaveTempName(QByteArrayView name)
{
    const QByteArray suffix = OwnerSuffix();
    const auto [head, tail] = KeptParts(name.data(), name.size(), suffix.size());
    QByteArray temp;
    temp.reserve(1 + head + (name.size() - tail) + suffix.size());
    temp.append('.');
    temp.append(name.first(head));
    temp.append(name.sliced(tail));
    temp.append(suffix);
    return temp;
}

QString SaveTempName(QStringView name)
{
#ifdef Q_OS_WIN
    const QByteArray suffix = OwnerSuffix();
    const auto [head, tail] = KeptParts(name.utf16(), name.size(), suffix.size());
    QString temp;
    temp.reserve(1 + head + (name.size() - tail) + suffix.size());
    temp += u'.';
    temp += name.first(head);
    temp += name.sliced(tail);
    temp += QLatin1StringView(suffix);
    return temp;
#else
    // The length is counted in encoded bytes, not UTF-16 units: an accented letter may take two.
    return QFile::decodeName(SaveTempName(QByteArrayView(QFile::encodeName(name.toString()))));
#endif
}

TSaveLeftover ParseSaveLeftover(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QStringView(u".tmp")))
        return {};
    const QStringView middle = name.sliced(1, name.size() - 5);
    // Tag, id and count hold no dot, so the last dot ends the project file's name:
    // .a.prj.0012abcd-77-3.tmp leaves 0012abcd-77-3 as the owner.
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dot < 4 ||
        middle.sliced(dot - 4, 4).compare(QStringView(u".prj"), Qt::CaseInsensitive) != 0)
        return {};
    const QStringView owner = middle.sliced(dot + 1);
    const auto digits = [](QStringView text) {
        // Ten digits hold any 32-bit number and cannot overflow toLongLong; isDigit alone would
        // also take the digits of other scripts.
        return !text.isEmpty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    };
    const qsizetype lastDash = owner.lastIndexOf(u'-');
    if (lastDash < 0 || !digits(owner.sliced(lastDash + 1)))
        return {};
    const QStringView front = owner.first(lastDash);
    const qsizetype tagDash = front.lastIndexOf(u'-');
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
    if (ageSeconds > kOldestSaveSeconds)
        return true;
    // Our own id needs its own test: a process with that id is running, namely this one, though an
    // earlier one may have left the file.
    return leftover.Ours && (processGone || leftover.Pid == OwnProcessId());
}
