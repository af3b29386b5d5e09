#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The start-address table: lines "name=value", the name a hexadecimal start address, the
// value a comma list of lower-case camera-name prefixes. Entry 0 serves every camera that no
// later entry claims.

inline constexpr auto kBuiltInFwStart = u"FF810000=\r\nFFC00000=a,sx120is\r\nFF000000=sx220,sx230";

QStringList BuiltInFwStartTable();

// The text before / after the first "=" of an entry line.
QString FwStartName(const QString& line);
QString FwStartValue(const QString& line);

// Empties the list and fills it with the text's prefixes in normal form. True when at
// least one prefix results.
bool ParseModelList(const QString& text, QStringList& list);

// Brings a table read from the settings into shape. Returns false when it had to install
// the built-in table.
bool NormalizeFwStartTable(QStringList& table);
// The line of the table that a line read from the settings becomes: the first gives the
// default entry whatever it holds; nothing for a later one the table rejects.
std::optional<QString> NormalFwStartLine(const QString& line, bool first);

// The print-out of the table in the log's words, ending with an empty line.
QStringList FwStartTableLines(const QStringList& table, bool fromIniFile);

// Start address of an entry: soft (false when it does not convert or is negative) and
// strict (TNumberConversionError naming "$" + name; a negative value is returned as is).
bool TryReadFwStart(const QStringList& table, int index, qint64& start);
qint64 ReadFwStartStrict(const QStringList& table, int index);

// Finds the entry that claims a project file name: the lowest index from 1 on with a prefix
// of the lower-cased name, else 0.
class TFwStartMatcher
{
public:
    TFwStartMatcher() = default;
    explicit TFwStartMatcher(const QStringList& table);
    int FindIndex(const QString& prjFN) const;

private:
    struct TEntry
    {
        int Index = 0;
        QStringList Prefixes;
    };
    std::vector<TEntry> m_entries;
};

int FindFwStartIndex(const QStringList& table, const QString& prjFN);
