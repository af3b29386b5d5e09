/*
 * Holds, by entry position, the last batch outcome and start check verdict in two vectors of equal
 * length, with hashes beside them for just the entries that need explaining. Reset gives the
 * vectors their length, so it comes before the setters, which drop an index outside it; the
 * getters answer such an index as untouched. State and Reason lay the outcome over what the scan
 * found, and the free functions turn a check item into a verdict and a verdict into words.
 */
#include "entrystatus.h"

#include "base/textrules.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"

using namespace Qt::StringLiterals;

void TEntryStatus::Reset(size_t entries)
{
    m_outcomes.assign(entries, TBatchOutcome::None);
    m_verdicts.assign(entries, TVerdict::NotChecked);
    // The explanations go too: in a fresh catalogue a position may name another entry.
    m_outcomeReasons.clear();
    m_verdictDetails.clear();
}

void TEntryStatus::SetOutcome(int index, TBatchOutcome outcome, const QString& reason)
{
    if (index < 0 || size_t(index) >= m_outcomes.size())
        return;
    m_outcomes[size_t(index)] = outcome;
    // OutcomeReason reads the hash without looking at the outcome, so any outcome after a failure
    // has to remove the old reason.
    if (outcome == TBatchOutcome::Failed)
        m_outcomeReasons.insert(index, reason);
    else
        m_outcomeReasons.remove(index);
}

void TEntryStatus::SetOutcomes(const std::vector<TEntryOutcome>& outcomes)
{
    for (const TEntryOutcome& o : outcomes)
        SetOutcome(o.Index, o.Outcome, o.Reason);
}

TBatchOutcome TEntryStatus::Outcome(int index) const
{
    return index >= 0 && size_t(index) < m_outcomes.size() ? m_outcomes[size_t(index)]
                                                           : TBatchOutcome::None;
}

void TEntryStatus::SetVerdicts(const std::vector<TStartCheckItem>& items)
{
    for (const TStartCheckItem& item : items) {
        if (item.Index < 0 || size_t(item.Index) >= m_verdicts.size())
            continue;
        TVerdictDetail detail = VerdictOf(item);
        m_verdicts[size_t(item.Index)] = detail.Verdict;
        // A fit has nothing to explain, and the removal drops what an earlier check left; the
        // verdict is copied out above, before detail is moved from.
        if (detail.Verdict == TVerdict::Fits)
            m_verdictDetails.remove(item.Index);
        else
            m_verdictDetails.insert(item.Index, std::move(detail));
    }
}

TVerdict TEntryStatus::Verdict(int index) const
{
    return index >= 0 && size_t(index) < m_verdicts.size() ? m_verdicts[size_t(index)]
                                                           : TVerdict::NotChecked;
}

TVerdictDetail TEntryStatus::VerdictDetail(int index) const
{
    const TVerdict verdict = Verdict(index);
    // These two have no stored detail, and the default that value() gives would turn Fits into
    // NotChecked.
    if (verdict == TVerdict::NotChecked || verdict == TVerdict::Fits)
        return {verdict, -1, {}};
    return m_verdictDetails.value(index);
}

TEntryState TEntryStatus::State(const TPlatformRecord& rec, int index) const
{
    return StateAfter(ScannedState(rec), Outcome(index));
}

QString TEntryStatus::Reason(const TPlatformRecord& rec, int index) const
{
    // Once a batch has dealt with the entry, the scan's reason no longer shows: outcomes other
    // than None and Failed give an empty text.
    switch (Outcome(index)) {
    case TBatchOutcome::None:
        return ScannedReason(rec);
    case TBatchOutcome::Failed:
        return OutcomeReason(index);
    default:
        break;
    }
    return QString();
}

QString VerdictText(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Fits:
        return QString::fromUtf16(kFitsText);
    case TVerdict::DoesNotFit:
        return QString::fromUtf16(kMisfitText);
    case TVerdict::CannotTell:
        return QString::fromUtf16(kCannotTellText);
    case TVerdict::Error:
        return u"error"_s;
    case TVerdict::NotChecked:
        break;
    }
    return u"not checked"_s;
}

QString VerdictKey(TVerdict verdict)
{
    // The key follows the words, "does not fit" becoming "does_not_fit", so rewording a verdict
    // changes its key.
    return VerdictText(verdict).replace(u' ', u'_');
}

QString VerdictDescription(const TVerdictDetail& detail)
{
    QString text = VerdictText(detail.Verdict);
    // A start of 0 is still a suggestion; only a negative value means there is none.
    if (detail.Verdict == TVerdict::DoesNotFit)
        return text + (detail.Suggested < 0
                           ? u" (no confident suggestion)"_s
                           : u" (suggested 0x"_s + FormatAddress(detail.Suggested) + u')');
    if (!detail.Reason.isEmpty())
        text += u" ("_s + detail.Reason + u')';
    return text;
}

TVerdictDetail VerdictOf(const TStartCheckItem& item)
{
    if (!item.Error.isEmpty())
        return {TVerdict::Error, -1, item.Error};
    const TStartCheck& c = item.Check;
    switch (c.Verdict) {
    case TStartVerdict::Fits:
        return {TVerdict::Fits, -1, {}};
    case TStartVerdict::DoesNotFit:
        return {TVerdict::DoesNotFit, c.Confident ? c.Search.Best.Start : -1, {}};
    case TStartVerdict::CannotTell:
        break;
    }
    // Fits and DoesNotFit have returned by now. With 3 strings, FewStrings reads in
    // VerdictDescription as "cannot tell (3 strings, too few to judge)".
    switch (c.Doubt) {
    case TStartDoubt::FewStrings:
        return {TVerdict::CannotTell, -1, u"%1 strings, too few to judge"_s.arg(c.Strings)};
    case TStartDoubt::FewStoredPointers:
        return {TVerdict::CannotTell, -1, u"few stored pointers to strings"_s};
    case TStartDoubt::NoStandOut:
        return {TVerdict::CannotTell, -1, u"no start stands out"_s};
    case TStartDoubt::ChangedWhileRead:
        return {TVerdict::CannotTell, -1, u"the dump changed while it was read"_s};
    case TStartDoubt::None:
        break;
    }
    return {TVerdict::CannotTell, -1, {}};
}
