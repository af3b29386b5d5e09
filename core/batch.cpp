#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"
#include "iopool.h"
#include "paths.h"

#include <exception>

using namespace Qt::StringLiterals;

TBatchSummary TFMainCore::ProcessProjectFiles(bool updateMode)
{
    TBatchSummary summary;
    const THeldFolders held(m_fileSystem, {PlatformInfo.PlatformPath, PlatformInfo.ProjectPath});
    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Process Projectfiles ..."_s);

    const int total = int(PlatformList.size());
    const qsizetype rootLength = WithTrailingSep(PlatformInfo.PlatformPath).size();
    // The entries ahead of the one in hand are planned and their file-system part is on its
    // way, up to the pool's lookahead of them; each is shown, stopped at and put in place
    // only in its turn, so what the log, the files and an error show is what a plain loop
    // gives. What was written ahead for entries never reached is removed with their saves.
    TIoPool pool(m_ioDepth, CombinedStorage(m_fileSystem.StorageOf(PlatformInfo.PlatformPath),
                                            m_fileSystem.StorageOf(PlatformInfo.ProjectPath)));
    struct TEntry
    {
        TProcessResult Result;
        TStagedWrite Write;
        // What the file-system part raised, for the entry's turn: a stop before it comes
        // leaves it unsaid.
        std::exception_ptr Error;
    };
    using TEntries = TOrderedPipeline<TEntry>;
    TEntries entries(
        pool, total,
        [&](int i) {
            TEntries::TPlanned planned;
            if (PlatformList[size_t(i)].WorkDir.isEmpty())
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
        [this] { return !StopRequested(); });
    for (int i = 0; i < total; ++i) {
        TEntry entry = entries.Take(i);
        const TPlatformRecord& rec = PlatformList[size_t(i)];
        m_frontEnd.ShowProgress(TWork::Batch, i, total,
                                rec.WorkDir.isEmpty()
                                    ? QStringView(rec.PrjFN)
                                    : FirstFolder(QStringView(rec.WorkDir).mid(rootLength)));
        if (StopRequested()) {
            summary.Stopped = true;
            break;
        }
        if (rec.PrjFN.isEmpty())
            continue;
        m_frontEnd.BeforeFileChange();
        if (!rec.WorkDir.isEmpty()) {
            if (entry.Error)
                std::rethrow_exception(entry.Error);
            const TProcessResult result = FinishProjectFile(i, entry.Result, entry.Write);
            if (result.Counts) {
                ++summary.Total;
                if (result.Written)
                    ++summary.Ok;
                else
                    ++summary.Errors;
            }
            continue;
        }
        // A project file whose firmware folder is gone, unless the scan could not tell.
        if (rec.Hold != THold::None)
            continue;
        ++summary.Total;
        try {
            // Already gone (another batch at work in the folder) is gone as wanted.
            m_fileSystem.DeleteFile(PlatformInfo.ProjectPath + rec.PrjFN);
            ++summary.Ok;
            m_frontEnd.AppendLog(u"Delete Projectfile: "_s + rec.PrjFN);
        } catch (const TFileDeleteError& e) {
            // Counted without a log line of its own, as ever; the reason still reaches the
            // user, so the file can be found.
            ++summary.Errors;
            m_frontEnd.ShowWarning(e.Message());
        }
    }
    // Once for the whole batch: the saves renamed their files into place, but a power loss
    // before the system writes them back could still leave them empty.
    if (!PlatformInfo.ProjectPath.isEmpty())
        m_fileSystem.FlushToDisk(PlatformInfo.ProjectPath);

    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Summary Process Projectfiles"_s);
    m_frontEnd.AppendLog(u"Files Total    : "_s + QString::number(summary.Total));
    m_frontEnd.AppendLog(u"Files OK       : "_s + QString::number(summary.Ok));
    m_frontEnd.AppendLog(u"Files ERROR: "_s + QString::number(summary.Errors));
    if (summary.Stopped)
        m_frontEnd.AppendLog(u"Stopped: the remaining project files were left as they were."_s);
    return summary;
}

TBatchSummary TFMainCore::BCreateAllClick()
{
    // The catalogue no longer says what is on disk: the next batch waits for a refresh.
    m_canProcess = {TRefusal::NotScanned, u"the folders were not scanned since the last batch"_s};
    m_frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    m_frontEnd.SetButtonEnabled(TButton::Update, false);
    return ProcessProjectFiles(false);
}

TBatchSummary TFMainCore::BUpdateClick()
{
    m_canProcess = {TRefusal::NotScanned, u"the folders were not scanned since the last batch"_s};
    m_frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    m_frontEnd.SetButtonEnabled(TButton::Update, false);
    return ProcessProjectFiles(true);
}
