#include "starttable/fwstarttable.h"

#include "base/textrules.h"

namespace {

bool PassesNameTest(const QString& name)
{
    qint64 value = 0;
    return TryReadHex(name, value) && value >= 0;
}

// Whether name, with A-Z lower-cased, starts with prefix; without a lowered copy, since the
// scan asks for every project file.
bool StartsWithLoweredAZ(QStringView name, QStringView prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t u = name[i].unicode();
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + 32);
        if (u != prefix[i].unicode())
            return false;
    }
    return true;
}

// The name of an entry line read in place: the scan and the batches ask once per file.
QStringView FwStartNameView(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return QStringView(line).left(eq < 0 ? 0 : eq);
}

QString ZeroPrefix(const QString& name)
{
    static const QString zeros = QStringLiteral("0x00000000");
    if (name.size() >= zeros.size())
        return QString();
    return zeros.left(zeros.size() - name.size());
}

} // namespace

QStringList BuiltInFwStartTable()
{
    return QString::fromUtf16(kBuiltInFwStart).split(QStringLiteral("\r\n"));
}

QString FwStartName(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString FwStartValue(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return QString();
    return line.mid(eq + 1);
}

bool ParseModelList(const QString& text, QStringList& list)
{
    list = CutCommaList(text);
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString item = LowerAZ(TrimControls(list[i]));
        if (item.isEmpty())
            list.removeAt(i);
        else
            list[i] = item;
    }
    return !list.isEmpty();
}

bool NormalizeFwStartTable(QStringList& table)
{
    for (qsizetype i = table.size() - 1; i >= 0; --i) {
        if (const std::optional<QString> line = NormalFwStartLine(table[i], i == 0))
            table[i] = *line;
        else
            table.removeAt(i);
    }
    if (table.isEmpty()) {
        table = BuiltInFwStartTable();
        return false;
    }
    return true;
}

std::optional<QString> NormalFwStartLine(const QString& line, bool first)
{
    const QString name = FwStartName(line);
    // The first key always survives as the default entry, but never claims a camera.
    if (first)
        return name + u'=';
    QStringList prefixes;
    if (PassesNameTest(name) && ParseModelList(FwStartValue(line), prefixes))
        return name + u'=' + JoinCommaList(prefixes);
    return std::nullopt;
}

QStringList FwStartTableLines(const QStringList& table, bool fromIniFile)
{
    QStringList lines;
    lines.append(QStringLiteral("Firmware Start Addresses (%1):")
                     .arg(fromIniFile ? QStringLiteral("INI-File") : QStringLiteral("Built-in")));
    if (!table.isEmpty()) {
        QStringList prefixes;
        for (qsizetype i = 1; i < table.size(); ++i) {
            ParseModelList(FwStartValue(table[i]), prefixes);
            const QString name = FwStartName(table[i]);
            lines.append(ZeroPrefix(name) + name + QStringLiteral(" = ") +
                         prefixes.join(QStringLiteral(", ")));
        }
        const QString name = FwStartName(table[0]);
        lines.append(ZeroPrefix(name) + name + QStringLiteral(" = All Other"));
    }
    lines.append(QString());
    return lines;
}

bool TryReadFwStart(const QStringList& table, int index, qint64& start)
{
    qint64 value = 0;
    if (!TryReadHex(FwStartNameView(table.at(index)), value) || value < 0)
        return false;
    start = value;
    return true;
}

qint64 ReadFwStartStrict(const QStringList& table, int index)
{
    return ReadHexStrict(FwStartNameView(table.at(index)));
}

TFwStartMatcher::TFwStartMatcher(const QStringList& table)
{
    QStringList prefixes;
    // Entry 0 cannot claim a name: a match there leaves the result at the default.
    for (qsizetype i = 1; i < table.size(); ++i) {
        if (ParseModelList(FwStartValue(table[i]), prefixes))
            m_entries.push_back(TEntry{int(i), prefixes});
    }
}

int TFwStartMatcher::FindIndex(const QString& prjFN) const
{
    for (const TEntry& entry : m_entries) {
        for (const QString& prefix : entry.Prefixes) {
            if (StartsWithLoweredAZ(prjFN, prefix))
                return entry.Index;
        }
    }
    return 0;
}

int FindFwStartIndex(const QStringList& table, const QString& prjFN)
{
    return TFwStartMatcher(table).FindIndex(prjFN);
}
