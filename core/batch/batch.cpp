#include "batch/batch.h"

#include "base/errors.h"
#include "base/paths.h"
#include "batch/projectwriter.h"
#include "batch/replacedfiles.h"
#include "catalogue/catalogue.h"
#include "fs/filesystem.h"
#include "work/frontend.h"
#include "work/iopool.h"

#include <QStringBuilder>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Every entry that came to an outcome is one file of the summary's total.
void Count(TBatchSummary& summary, TBatchOutcome outcome)
{
    if (outcome == TBatchOutcome::None)
        return;
    ++summary.Total;
    if (outcome == TBatchOutcome::Failed)
        ++summary.Errors;
    else
        ++summary.Ok;
}

void LogSummary(TFrontEnd& frontEnd, const TBatchSummary& summary)
{
    frontEnd.AppendLog(QString());
    frontEnd.AppendLog(u"Summary Process Projectfiles"_s);
    frontEnd.AppendLog(u"Files Total    : "_s + QString::number(summary.Total));
    frontEnd.AppendLog(u"Files OK       : "_s + QString::number(summary.Ok));
    frontEnd.AppendLog(u"Files ERROR: "_s + QString::number(summary.Errors));
    if (summary.Stopped)
        frontEnd.AppendLog(u"Stopped: the remaining project files were left as they were."_s);
}

} // namespace

TBatch::TBatch(const TWorkContext& context, TCatalogue& catalogue, const TFwStart& fwStart)
    : m_context(context), m_catalogue(catalogue), m_fwStart(fwStart)
{}

TBatchSummary TBatch::ProcessProjectFiles(bool updateMode, const TBatchScope& scope)
{
    const THeldFolders held(FileSystem(), {m_catalogue.PlatformPath(), m_catalogue.ProjectPath()});
    FrontEnd().AppendLog(QString());
    FrontEnd().AppendLog(u"Process Projectfiles ..."_s);
    const TBatchSummary summary = ProcessEntries(updateMode, scope);
    // Once for the whole batch: the saves renamed their files into place, but a power loss
    // before the system writes them back could still leave them empty.
    if (!m_catalogue.ProjectPath().isEmpty())
        FileSystem().FlushToDisk(m_catalogue.ProjectPath());
    LogSummary(FrontEnd(), summary);
    return summary;
}

TBatchSummary TBatch::ProcessEntries(bool updateMode, const TBatchScope& scope)
{
    const TPlatformList& list = m_catalogue.PlatformList();
    // The entries in hand, in catalogue order; the rest are neither touched nor counted.
    const std::vector<int> order = scope.Selection.Indices(int(list.size()));
    const int total = int(order.size());
    const qsizetype rootLength = WithTrailingSep(m_catalogue.PlatformPath()).size();
    TProjectWriter writer(m_context, m_catalogue, m_fwStart, updateMode);
    // The entries ahead of the one in hand are planned and their file-system part is on its
    // way, up to the pool's lookahead of them; each is shown, stopped at and put in place
    // only in its turn, so what the log, the files and an error show is what a plain loop
    // gives. What was written ahead for entries never reached is removed with their saves.
    const TStorage storage = CombinedStorage(FileSystem().StorageOf(m_catalogue.PlatformPath()),
                                             FileSystem().StorageOf(m_catalogue.ProjectPath()));
    TIoPool pool(m_context.IoDepthForJob(), storage, m_context.ThreadRefusedNotice());
    // On a share a hold would be one more round trip, and the server frees the space.
    TReplacedFiles replaced(FileSystem(), pool, storage == TStorage::Local);
    TOrderedPipeline<TProjectWrite> entries(
        pool, total, [&](int k) { return writer.Plan(order[size_t(k)]); },
        [this] { return !m_context.StopRequested(); });
    TBatchSummary summary;
    for (int k = 0; k < total; ++k) {
        auto [write, error] = entries.Take(k);
        const int i = order[size_t(k)];
        const TPlatformRecord& rec = list[size_t(i)];
        FrontEnd().ShowProgress(TWork::Batch, k, total,
                                rec.WorkDir.isEmpty()
                                    ? QStringView(rec.PrjFN)
                                    : FirstFolder(QStringView(rec.WorkDir).mid(rootLength)));
        if (m_context.StopRequested()) {
            summary.Stopped = true;
            break;
        }
        if (rec.PrjFN.isEmpty())
            continue;
        FrontEnd().BeforeFileChange();
        // What planning the entry or its file-system part raised ends the batch in its turn,
        // unless a stop came first.
        if (error)
            std::rethrow_exception(error);
        QString reason;
        TBatchOutcome outcome = TBatchOutcome::None;
        if (rec.WorkDir.isEmpty()) {
            outcome = DeleteOrphan(rec, replaced, reason);
        } else {
            outcome = writer.Finish(i, write, &replaced);
            reason = std::move(write.Reason);
        }
        Count(summary, outcome);
        if (outcome != TBatchOutcome::None && scope.Outcome)
            scope.Outcome(i, outcome, reason);
    }
    return summary;
}

TBatchOutcome TBatch::DeleteOrphan(const TPlatformRecord& rec, TReplacedFiles& replaced,
                                   QString& reason)
{
    // Unless the scan could not tell whether it is one.
    if (rec.Hold != THold::None)
        return TBatchOutcome::None;
    const QString path = m_catalogue.ProjectPath() + rec.PrjFN;
    std::unique_ptr<TFileHold> old = replaced.Hold(path);
    TBatchOutcome outcome = TBatchOutcome::Failed;
    try {
        // Already gone (another batch at work in the folder) is gone as wanted; changed
        // since the scan saw it, it is the user's again.
        FileSystem().DeleteFile(path, rec.PrjStamp);
        FrontEnd().AppendLog(u"Delete Projectfile: "_s + rec.PrjFN);
        outcome = TBatchOutcome::Deleted;
    } catch (const TFileChangedError& e) {
        FrontEnd().AppendLog(ProjectFileErrorLine(rec.PrjFN, e.Brief()));
        reason = e.Brief();
    } catch (const TFileDeleteError& e) {
        // Counted without a log line of its own, as ever; the reason still reaches the
        // user, so the file can be found.
        FrontEnd().ShowWarning(e.Message());
        reason = e.Message();
    }
    replaced.LetGo(std::move(old));
    return outcome;
}

TProcessResult TBatch::ProcessProjectFile(int index, bool updateMode)
{
    TProjectWriter writer(m_context, m_catalogue, m_fwStart, updateMode);
    TProjectWriter::TPlanned planned = writer.Plan(index);
    if (planned.Work)
        planned.Work(planned.Ready);
    const TBatchOutcome outcome = writer.Finish(index, planned.Ready);
    return {outcome != TBatchOutcome::None,
            outcome == TBatchOutcome::Written || outcome == TBatchOutcome::Patched};
}

TBatchSummary TBatch::CreateAll(const TBatchScope& scope)
{
    m_catalogue.ExpireScan();
    return ProcessProjectFiles(false, scope);
}

TBatchSummary TBatch::Update(const TBatchScope& scope)
{
    m_catalogue.ExpireScan();
    return ProcessProjectFiles(true, scope);
}
