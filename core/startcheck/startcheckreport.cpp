#include "startcheck/startcheckreport.h"

#include "base/textrules.h"
#include "startcheck/startcheckrun.h"
#include "starttable/fwstarttable.h"

using namespace Qt::StringLiterals;

namespace {

QString Address(qint64 value)
{
    return value < 0 ? u"(none)"_s : u"0x"_s + FormatAddress(value);
}

QString FixText(const TFwStartFix& fix)
{
    QString text = u"FW_START: "_s + fix.Line;
    if (!fix.Replaces.isEmpty())
        text += u" in place of "_s + fix.Replaces;
    if (!fix.Above.isEmpty())
        text += u" above "_s + fix.Above;
    return text;
}

// The strings' count, and the byte order when it is not the usual one.
QString Strings(const TStartCheck& c)
{
    return QString::number(c.Strings) + (c.BigEndian ? u" strings, big-endian"_s : u" strings"_s);
}

QString DoubtText(TStartDoubt doubt)
{
    switch (doubt) {
    case TStartDoubt::FewStoredPointers:
        return u"few stored pointers to strings"_s;
    case TStartDoubt::NoStandOut:
        return u"no start stands out"_s;
    case TStartDoubt::ChangedWhileRead:
        return u"the dump changed while it was read"_s;
    case TStartDoubt::None:
    case TStartDoubt::FewStrings:
        break;
    }
    return QString();
}

QString ItemLine(const TStartCheckItem& item, const QStringList& table)
{
    if (!item.Error.isEmpty())
        return u"ERROR Start check: %1 [%2]"_s.arg(item.Name, item.Error);
    const TStartCheck& c = item.Check;
    const QString head = item.Name + u' ' + Address(item.Start) + u' ';
    const QString strings = Strings(c);
    switch (c.Verdict) {
    case TStartVerdict::Fits:
        return head + QString::fromUtf16(kFitsText) +
               u" (%1 of %2; nearby pages at most %3)"_s.arg(c.Matched).arg(strings).arg(
                   c.NeighbourBest);
    case TStartVerdict::DoesNotFit: {
        QString line = head + QString::fromUtf16(kMisfitText) +
                       u" (%1 of %2), best %3 (%4; runner-up %5), "_s.arg(c.Matched)
                           .arg(strings, Address(c.Search.Best.Start))
                           .arg(c.Search.Best.Matched)
                           .arg(c.Search.RunnerUp.Matched);
        if (c.Confident)
            return line +
                   FixText(SuggestFwStartLine(table, item.PrjFN, item.Camera, c.Search.Best.Start));
        return line + u"no confident suggestion"_s;
    }
    case TStartVerdict::CannotTell:
        break;
    }
    QString line = head + QString::fromUtf16(kCannotTellText) + u" ("_s;
    // Counts of bytes that are of no one state of the file would tell nothing.
    if (c.Doubt == TStartDoubt::ChangedWhileRead)
        return line + DoubtText(c.Doubt) + u')';
    line += strings;
    if (c.Searched)
        line += u"; best %1 with %2, runner-up %3"_s.arg(Address(c.Search.Best.Start))
                    .arg(c.Search.Best.Matched)
                    .arg(c.Search.RunnerUp.Matched);
    if (const QString doubt = DoubtText(c.Doubt); !doubt.isEmpty())
        line += u"; "_s + doubt;
    return line + u')';
}

} // namespace

TFwStartFix SuggestFwStartLine(const QStringList& table, const QString& prjFN,
                               const QString& camera, qint64 start)
{
    QStringList prefix;
    ParseModelList(JoinCommaList({camera}), prefix);
    const int claimedBy = FindFwStartIndex(table, prjFN);

    // An entry that already gives this start takes the camera, unless an earlier one would
    // still claim it.
    for (int j = 1; j < table.size(); ++j) {
        qint64 value = -1;
        if (!TryReadFwStart(table, j, value) || value != start)
            continue;
        if (claimedBy != 0 && claimedBy < j)
            break;
        QStringList prefixes;
        ParseModelList(FwStartValue(table[j]), prefixes);
        return {FwStartName(table[j]) + u'=' + JoinCommaList(prefixes + prefix), table[j], {}};
    }
    // Keys are unique in the settings file; leading zeros make another key of the same start.
    QString name = FormatAddress(start);
    const auto taken = [&table](const QString& n) {
        for (const QString& line : table) {
            if (FwStartName(line).compare(n, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    while (taken(name))
        name.prepend(u'0');
    return {name + u'=' + JoinCommaList(prefix), {}, claimedBy > 0 ? table[claimedBy] : QString()};
}

std::vector<TStartSuggestion> StartSuggestions(const std::vector<TStartCheckItem>& items)
{
    std::vector<TStartSuggestion> suggestions;
    for (const TStartCheckItem& item : items) {
        if (item.Error.isEmpty() && item.Check.Verdict == TStartVerdict::DoesNotFit &&
            item.Check.Confident)
            suggestions.push_back({item.PrjFN, item.Camera, item.Check.Search.Best.Start});
    }
    return suggestions;
}

QStringList ApplyStartSuggestions(QStringList table,
                                  const std::vector<TStartSuggestion>& suggestions)
{
    for (const TStartSuggestion& s : suggestions) {
        const TFwStartFix fix = SuggestFwStartLine(table, s.PrjFN, s.Camera, s.Start);
        if (const qsizetype at = table.indexOf(fix.Replaces); !fix.Replaces.isEmpty() && at >= 0)
            table[at] = fix.Line;
        else if (const qsizetype above = table.indexOf(fix.Above);
                 !fix.Above.isEmpty() && above >= 0)
            table.insert(above, fix.Line);
        else
            table.append(fix.Line);
    }
    return table;
}

TStartCheckCounts CountStartChecks(const std::vector<TStartCheckItem>& items)
{
    TStartCheckCounts counts;
    for (const TStartCheckItem& item : items) {
        if (!item.Error.isEmpty())
            ++counts.Errors;
        else if (item.Check.Verdict == TStartVerdict::Fits)
            ++counts.Fit;
        else if (item.Check.Verdict == TStartVerdict::DoesNotFit)
            ++counts.Misfit;
        else
            ++counts.CannotTell;
    }
    return counts;
}

QStringList StartCheckLines(const std::vector<TStartCheckItem>& items, const QStringList& table,
                            bool fromIniFile, bool allVersions)
{
    QStringList lines{QString(), allVersions ? u"Start Address Check (every dump):"_s
                                             : u"Start Address Check (newest dump per camera):"_s};
    bool suggested = false;
    for (const TStartCheckItem& item : items) {
        lines.append(ItemLine(item, table));
        suggested = suggested || (item.Error.isEmpty() && item.Check.Confident);
    }
    const TStartCheckCounts counts = CountStartChecks(items);
    QString summary = u"Start addresses: %1 checked, %2 %3, %4 %5, %6 %7"_s.arg(items.size())
                          .arg(counts.Fit)
                          .arg(QString::fromUtf16(kFitsText))
                          .arg(counts.Misfit)
                          .arg(QString::fromUtf16(kMisfitText))
                          .arg(counts.CannotTell)
                          .arg(QString::fromUtf16(kCannotTellText));
    if (counts.Errors > 0)
        summary += u", %1 ERROR"_s.arg(counts.Errors);
    lines.append(summary);
    // A settings file without the section falls back to the whole built-in table.
    if (suggested && !fromIniFile)
        lines.append(u"The table is the built-in one: put its lines into FW_START too, "_s +
                     FwStartName(table.value(0)) + u"= first."_s);
    return lines;
}
