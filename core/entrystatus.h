#pragma once

#include "catalogue/entrystate.h"

#include <QHash>
#include <QString>

#include <vector>

struct TStartCheckItem;

// The start check's word on one entry's dump.
enum class TVerdict : quint8
{
    NotChecked,
    Fits,
    DoesNotFit,
    CannotTell,
    Error, // the dump could not be read for the check
};

// What a batch did with one entry, as its scope's Outcome heard it.
struct TEntryOutcome
{
    int Index = -1;
    TBatchOutcome Outcome = TBatchOutcome::None;
    QString Reason;
};

// An entry's verdict with what explains it: the suggested start of a misfit (-1 when the
// search found none it was sure of) and the reason of a doubt or an error.
struct TVerdictDetail
{
    TVerdict Verdict = TVerdict::NotChecked;
    qint64 Suggested = -1;
    QString Reason;
};

// What the last batch did with each catalogue entry and what the last start check found for
// its dump, by the entry's position, for the window's table and the companion's report. The
// scan's state comes from the record itself. Held apart from the catalogue, which only a
// scan changes, and small: two bytes per entry, and a little more for an entry with an error
// or a verdict to explain.
class TEntryStatus
{
public:
    // A fresh catalogue: nothing done, nothing checked.
    void Reset(size_t entries);
    size_t Size() const { return m_outcomes.size(); }

    void SetOutcome(int index, TBatchOutcome outcome, const QString& reason = QString());
    void SetOutcomes(const std::vector<TEntryOutcome>& outcomes);
    TBatchOutcome Outcome(int index) const;
    // Why the batch failed on the entry; empty for every other outcome.
    QString OutcomeReason(int index) const { return m_outcomeReasons.value(index); }

    // The check's items name their entries (TStartCheckItem::Index); an entry left out keeps
    // the verdict it had.
    void SetVerdicts(const std::vector<TStartCheckItem>& items);
    TVerdict Verdict(int index) const;
    TVerdictDetail VerdictDetail(int index) const;

    // The state of the entry at index with its reason, the batch's laid over the scan's.
    TEntryState State(const TPlatformRecord& rec, int index) const;
    QString Reason(const TPlatformRecord& rec, int index) const;

private:
    std::vector<TBatchOutcome> m_outcomes;
    std::vector<TVerdict> m_verdicts;
    QHash<int, QString> m_outcomeReasons;
    QHash<int, TVerdictDetail> m_verdictDetails; // misfits, doubts and errors only
};

// The verdict in words: "fits", "does not fit", "cannot tell", "not checked", "error"; and
// the stable key the companion's report names it by.
QString VerdictText(TVerdict verdict);
QString VerdictKey(TVerdict verdict);
// The verdict with what explains it, as the table shows it: "does not fit (suggested
// 0xFF810000)", "cannot tell (no start stands out)".
QString VerdictDescription(const TVerdictDetail& detail);
// What one check found, as an entry keeps it.
TVerdictDetail VerdictOf(const TStartCheckItem& item);
