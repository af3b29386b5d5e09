#include "batch/batch.h"

#include "base/errors.h"
#include "base/paths.h"
#include "batch/sharedfiles.h"
#include "catalogue/catalogue.h"
#include "fs/filesystem.h"
#include "work/frontend.h"
#include "work/iopool.h"
#include "work/workcontext.h"

#include <QStringBuilder>

#include <exception>

using namespace Qt::StringLiterals;

TBatch::TBatch(const TWorkContext& context, TCatalogue& catalogue, const TFwStart& fwStart)
    : m_context(context), m_frontEnd(context.FrontEnd()), m_fileSystem(context.FileSystem()),
      m_catalogue(catalogue), m_fwStart(fwStart)
{}

TBatchSummary TBatch::ProcessProjectFiles(bool updateMode, const TBatchScope& scope)
{
    TBatchSummary summary;
    const THeldFolders held(m_fileSystem, {m_catalogue.PlatformPath(), m_catalogue.ProjectPath()});
    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Process Projectfiles ..."_s);

    const TPlatformList& list = m_catalogue.PlatformList();
    // The entries in hand, in catalogue order; the rest are neither touched nor counted.
    const std::vector<int> order = scope.Selection.Indices(int(list.size()));
    const int total = int(order.size());
    const auto tell = [&scope](int index, TBatchOutcome outcome, const QString& reason = {}) {
        if (scope.Outcome)
            scope.Outcome(index, outcome, reason);
    };
    const qsizetype rootLength = WithTrailingSep(m_catalogue.PlatformPath()).size();
    // The entries ahead of the one in hand are planned and their file-system part is on its
    // way, up to the pool's lookahead of them; each is shown, stopped at and put in place
    // only in its turn, so what the log, the files and an error show is what a plain loop
    // gives. What was written ahead for entries never reached is removed with their saves.
    TIoPool pool(m_context.IoDepthForJob(),
                 CombinedStorage(m_fileSystem.StorageOf(m_catalogue.PlatformPath()),
                                 m_fileSystem.StorageOf(m_catalogue.ProjectPath())),
                 m_context.ThreadRefusedNotice());
    struct TEntry
    {
        TProcessResult Result;
        TStagedWrite Write;
        // What the file-system part raised, for the entry's turn: a stop before it comes
        // leaves it unsaid.
        std::exception_ptr Error;
    };
    TSharedFiles shared(list);
    using TEntries = TOrderedPipeline<TEntry>;
    TEntries entries(
        pool, total,
        [&](int k) {
            const int i = order[size_t(k)];
            TEntries::TPlanned planned;
            if (list[size_t(i)].WorkDir.isEmpty())
                return planned;
            TFileWork work = PlanProjectFile(i, updateMode);
            planned.Ready.Result = work.Result;
            if (!work.Io) {
                planned.Ready.Write = std::move(work.Ready);
                return planned;
            }
            planned.Work = [result = work.Result, io = std::move(work.Io)] {
                TEntry entry;
                entry.Result = result;
                try {
                    entry.Write = io();
                } catch (...) {
                    entry.Error = std::current_exception();
                }
                return entry;
            };
            return planned;
        },
        [this] { return !m_context.StopRequested(); });
    entries.SetShortage([](const TEntry& entry) { return IsOwnShortage(entry.Error); });
    for (int k = 0; k < total; ++k) {
        TEntry entry = entries.Take(k);
        const int i = order[size_t(k)];
        const TPlatformRecord& rec = list[size_t(i)];
        m_frontEnd.ShowProgress(TWork::Batch, k, total,
                                rec.WorkDir.isEmpty()
                                    ? QStringView(rec.PrjFN)
                                    : FirstFolder(QStringView(rec.WorkDir).mid(rootLength)));
        if (m_context.StopRequested()) {
            summary.Stopped = true;
            break;
        }
        if (rec.PrjFN.isEmpty())
            continue;
        m_frontEnd.BeforeFileChange();
        if (!rec.WorkDir.isEmpty()) {
            if (entry.Error)
                std::rethrow_exception(entry.Error);
            const TProcessResult result = FinishProjectFile(i, entry.Result, entry.Write, shared);
            if (result.Counts) {
                ++summary.Total;
                if (result.Written)
                    ++summary.Ok;
                else
                    ++summary.Errors;
            }
            if (result.Written)
                tell(i, updateMode && IsOutdated(rec) ? TBatchOutcome::Patched
                                                      : TBatchOutcome::Written);
            else if (result.Counts)
                tell(i, TBatchOutcome::Failed, entry.Write.Reason);
            continue;
        }
        // A project file whose firmware folder is gone, unless the scan could not tell.
        if (rec.Hold != THold::None)
            continue;
        ++summary.Total;
        try {
            // Already gone (another batch at work in the folder) is gone as wanted; changed
            // since the scan saw it, it is the user's again.
            m_fileSystem.DeleteFile(m_catalogue.ProjectPath() + rec.PrjFN, rec.PrjStamp);
            ++summary.Ok;
            m_frontEnd.AppendLog(u"Delete Projectfile: "_s + rec.PrjFN);
            tell(i, TBatchOutcome::Deleted);
        } catch (const TFileChangedError& e) {
            ++summary.Errors;
            m_frontEnd.AppendLog(ProjectFileErrorLine(rec.PrjFN, e.Brief()));
            tell(i, TBatchOutcome::Failed, e.Brief());
        } catch (const TFileDeleteError& e) {
            // Counted without a log line of its own, as ever; the reason still reaches the
            // user, so the file can be found.
            ++summary.Errors;
            m_frontEnd.ShowWarning(e.Message());
            tell(i, TBatchOutcome::Failed, e.Message());
        }
    }
    // Once for the whole batch: the saves renamed their files into place, but a power loss
    // before the system writes them back could still leave them empty.
    if (!m_catalogue.ProjectPath().isEmpty())
        m_fileSystem.FlushToDisk(m_catalogue.ProjectPath());

    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Summary Process Projectfiles"_s);
    m_frontEnd.AppendLog(u"Files Total    : "_s + QString::number(summary.Total));
    m_frontEnd.AppendLog(u"Files OK       : "_s + QString::number(summary.Ok));
    m_frontEnd.AppendLog(u"Files ERROR: "_s + QString::number(summary.Errors));
    if (summary.Stopped)
        m_frontEnd.AppendLog(u"Stopped: the remaining project files were left as they were."_s);
    return summary;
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
