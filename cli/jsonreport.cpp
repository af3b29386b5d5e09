#include "jsonreport.h"

#include "base/paths.h"
#include "base/textrules.h"
#include "fmaincore.h"
#include "starttable/fwstarttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Addresses as the log writes them; a number would lose digits in a reader that keeps
// numbers as doubles.
QJsonValue Address(qint64 value)
{
    return value < 0 ? QJsonValue() : QJsonValue(u"0x"_s + FormatAddress(value));
}

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject StartTable(const TFwStart& fwStart)
{
    QJsonArray entries;
    const QStringList& table = fwStart.sFwStart();
    for (int i = 0; i < table.size(); ++i) {
        qint64 start = -1;
        QStringList prefixes;
        if (i > 0)
            ParseModelList(FwStartValue(table[i]), prefixes);
        entries.append(QJsonObject{
            {u"start"_s, TryReadFwStart(table, i, start) ? Address(start) : QJsonValue()},
            {u"name"_s, FwStartName(table[i])},
            {u"prefixes"_s, QJsonArray::fromStringList(prefixes)},
            {u"default"_s, i == 0},
        });
    }
    return {{u"from_settings"_s, fwStart.iniFwStart()}, {u"entries"_s, entries}};
}

QJsonObject Verdict(const TVerdictDetail& detail)
{
    return {{u"verdict"_s, VerdictKey(detail.Verdict)},
            {u"suggested_start"_s, Address(detail.Suggested)},
            {u"reason"_s, TextOrNull(detail.Reason)}};
}

QJsonArray Entries(const TFMainCore& core, const TEntryStatus& status, int counts[])
{
    const TPlatformList& list = core.Catalogue().PlatformList();
    const QStringList& table = core.FwStart().sFwStart();
    const TFwStartMatcher matcher(table);
    QJsonArray entries;
    for (size_t i = 0; i < list.size(); ++i) {
        const TPlatformRecord& rec = list[i];
        const int index = int(i);
        const TEntryName name = EntryName(rec);
        const bool hasDump = !rec.WorkDir.isEmpty();
        qint64 start = -1;
        if (!hasDump || table.isEmpty() ||
            !TryReadFwStart(table, matcher.FindIndex(rec.PrjFN), start))
            start = -1;
        const TEntryState state = status.State(rec, index);
        ++counts[int(state)];
        QJsonObject entry{
            {u"index"_s, index},
            {u"camera"_s, name.Camera.toString()},
            {u"version"_s, name.Version.toString()},
            {u"project_file"_s, rec.PrjFN},
            {u"project_file_exists"_s, rec.ExistPrjFN},
            {u"dump_path"_s,
             hasDump ? QJsonValue(rec.WorkDir + QString::fromUtf16(kDumpFileName)) : QJsonValue()},
            {u"dump_size"_s, rec.FirmSize < 0 ? QJsonValue() : QJsonValue(rec.FirmSize + 1)},
            {u"start"_s, Address(start)},
            {u"state"_s, EntryStateKey(state)},
            {u"reason"_s, TextOrNull(status.Reason(rec, index))},
            {u"scan_state"_s, EntryStateKey(ScannedState(rec))},
        };
        if (status.Verdict(index) != TVerdict::NotChecked)
            entry.insert(u"start_check"_s, Verdict(status.VerdictDetail(index)));
        entries.append(entry);
    }
    return entries;
}

QString OutcomeKey(TBatchOutcome outcome)
{
    return EntryStateKey(StateAfter(TEntryState::UpToDate, outcome));
}

QJsonObject Batch(const TReportBatch& batch, const TPlatformList& list)
{
    QJsonArray results;
    for (const TEntryOutcome& r : batch.Results)
        results.append(QJsonObject{{u"index"_s, r.Index},
                                   {u"project_file"_s, list[size_t(r.Index)].PrjFN},
                                   {u"result"_s, OutcomeKey(r.Outcome)},
                                   {u"reason"_s, TextOrNull(r.Reason)}});
    return {{u"mode"_s, batch.UpdateMode ? u"update"_s : u"all"_s},
            {u"ended"_s, batch.Ended},
            {u"total"_s, batch.Summary.Total},
            {u"ok"_s, batch.Summary.Ok},
            {u"errors"_s, batch.Summary.Errors},
            {u"stopped"_s, batch.Summary.Stopped},
            {u"results"_s, results}};
}

QJsonObject Check(const TReportCheck& check)
{
    return {{u"all_versions"_s, check.AllVersions},
            {u"checked"_s, check.Checked},
            {u"fits"_s, check.Counts.Fit},
            {u"does_not_fit"_s, check.Counts.Misfit},
            {u"cannot_tell"_s, check.Counts.CannotTell},
            {u"errors"_s, check.Counts.Errors}};
}

} // namespace

QByteArray RunReportJson(const TRunReport& report)
{
    const TFMainCore& core = *report.Core;
    const TCatalogue& catalogue = core.Catalogue();
    int counts[kEntryStateCount] = {};
    const QJsonArray entries = Entries(core, *report.Status, counts);
    QJsonObject states;
    for (int s = 0; s < kEntryStateCount; ++s)
        states.insert(EntryStateKey(TEntryState(s)), counts[s]);
    int dumps = 0;
    int projectFiles = 0;
    for (const TPlatformRecord& rec : catalogue.PlatformList()) {
        dumps += rec.WorkDir.isEmpty() ? 0 : 1;
        projectFiles += rec.ExistPrjFN ? 1 : 0;
    }

    QJsonObject root{
        {u"format"_s, QString::fromUtf16(kReportFormat)},
        {u"format_version"_s, kReportFormatVersion},
        {u"folders"_s, QJsonObject{{u"platform"_s, catalogue.PlatformPath()},
                                   {u"projects"_s, catalogue.ProjectPath()}}},
        {u"start_table"_s, StartTable(core.FwStart())},
        {u"only"_s, QJsonArray::fromStringList(report.Only)},
        {u"entries"_s, entries},
        {u"summary"_s, QJsonObject{{u"entries"_s, entries.size()},
                                   {u"dumps"_s, dumps},
                                   {u"project_files"_s, projectFiles},
                                   {u"states"_s, states}}},
        {u"batch"_s,
         report.Batch ? QJsonValue(Batch(*report.Batch, catalogue.PlatformList())) : QJsonValue()},
        {u"start_check"_s, report.Check ? QJsonValue(Check(*report.Check)) : QJsonValue()},
        {u"ended"_s, QJsonObject{{u"result"_s, report.End.Result},
                                 {u"exit_status"_s, report.End.ExitStatus},
                                 {u"message"_s, TextOrNull(report.End.Message)}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
