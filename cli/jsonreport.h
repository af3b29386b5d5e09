#pragma once

#include "batch/batch.h"
#include "entrystatus.h"
#include "startcheck/startcheckreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TFMainCore;

// What a batch of the run did, for the report.
struct TReportBatch
{
    bool UpdateMode = false;
    TBatchSummary Summary;
    // Each entry the batch wrote, patched, deleted or failed on, in its order.
    std::vector<TEntryOutcome> Results;
    bool Ended = false; // false: an error stopped it before its summary
};

struct TReportCheck
{
    bool AllVersions = false;
    TStartCheckCounts Counts;
    int Checked = 0;
};

// How the run ended: "done", "refused" (a batch the window would not have allowed),
// "stopped" (a signal) or "error" (an error stopped it), with its exit status and the
// message it printed, if any.
struct TReportEnd
{
    QString Result;
    int ExitStatus = 0;
    QString Message;
};

// Everything the companion's --json document tells.
struct TRunReport
{
    const TFMainCore* Core = nullptr;
    const TEntryStatus* Status = nullptr;
    QStringList Only;
    std::optional<TReportBatch> Batch;
    std::optional<TReportCheck> Check;
    TReportEnd End;
};

// The document, UTF-8, ending with a line feed. Its keys are documented in
// docs/json-report.md and the companion's manual page; they only ever grow.
QByteArray RunReportJson(const TRunReport& report);

inline constexpr auto kReportFormat = u"plexu-projects-report";
inline constexpr int kReportFormatVersion = 1;
