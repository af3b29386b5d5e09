#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TStartCheckItem;

// The settings line that makes the table give a camera the start that fits its dump.
struct TFwStartFix
{
    QString Line;     // "name=prefixes" for the FW_START section
    QString Replaces; // the table line it takes the place of, if any
    QString Above;    // the table line it must stand above, if any
};

TFwStartFix SuggestFwStartLine(const QStringList& table, const QString& prjFN,
                               const QString& camera, qint64 start);

// A camera's dump and the start a check confidently suggested for it.
struct TStartSuggestion
{
    QString PrjFN;
    QString Camera;
    qint64 Start = -1;
};

std::vector<TStartSuggestion> StartSuggestions(const std::vector<TStartCheckItem>& items);

// The table with the suggestions' lines put in one after another, each made against the
// table as the earlier ones left it, so that the table gives each camera its start.
QStringList ApplyStartSuggestions(QStringList table,
                                  const std::vector<TStartSuggestion>& suggestions);

struct TStartCheckCounts
{
    int Fit = 0;
    int Misfit = 0;
    int CannotTell = 0;
    int Errors = 0;
};

TStartCheckCounts CountStartChecks(const std::vector<TStartCheckItem>& items);

// The check's lines for the log: a separating empty line, a heading, one line per dump in
// the given order, and a summary.
QStringList StartCheckLines(const std::vector<TStartCheckItem>& items, const QStringList& table,
                            bool fromIniFile, bool allVersions);

// The verdict texts, also what a window looks for to mark a misfit.
inline constexpr auto kFitsText = u"fits";
inline constexpr auto kMisfitText = u"does not fit";
inline constexpr auto kCannotTellText = u"cannot tell";
