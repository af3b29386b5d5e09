#include "companion.h"

#include "base/errors.h"
#include "base/paths.h"
#include "companionoptions.h"
#include "companionstartcheck.h"
#include "coresettings.h"
#include "fmaincore.h"
#include "fs/filesystem.h"
#include "jsonreport.h"
#include "onlypatterns.h"
#include "progressline.h"
#include "settingsfile.h"
#include "startcheck/startcheckrun.h"
#include "stdoutfrontend.h"
#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <new>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A folder given on the command line, stored as a folder pick stores it. Empty when it is
// relative and the current folder is unknown (deleted, or its path too long): resolving it
// from anywhere else would write and delete in a folder the user never named.
QString PickedFolder(const QString& folder)
{
    if (QDir::isAbsolutePath(folder))
        return WithTrailingSep(NativePath(QDir::cleanPath(folder)));
    const QString current = QDir::currentPath();
    if (current.isEmpty() || !QDir::isAbsolutePath(current))
        return QString();
    return WithTrailingSep(NativePath(QDir::cleanPath(QDir(current).absoluteFilePath(folder))));
}

// Makes the folders given on the command line absolute; false, with the reason in error,
// when one cannot be.
bool ResolveFolders(TCompanionOptions& options, QString& error)
{
    for (QString* folder : {&options.PlatformFolder, &options.ProjectFolder}) {
        if (folder->isEmpty())
            continue;
        const QString absolute = PickedFolder(*folder);
        if (absolute.isEmpty()) {
            error = u"cannot make \"%1\" absolute: the current folder is unknown (deleted, or "
                    u"its path is too long); give an absolute path"_s.arg(*folder);
            return false;
        }
        *folder = absolute;
    }
    return true;
}

// The core's reason, with the option that mends it where there is one.
QString RefusalText(const TCommandCheck& check)
{
    switch (check.Refusal) {
    case TRefusal::NoPlatformRoot:
        return check.Reason + u" (give one with --platform DIR)"_s;
    case TRefusal::NoProjectFolder:
        return check.Reason + u" (give one with --projects DIR)"_s;
    default:
        return check.Reason;
    }
}

class TCompanionRun
{
public:
    TCompanionRun(const TCompanionOptions& options, TStdoutFrontEnd& frontEnd,
                  TFileSystem& fileSystem, const TStopRequest* stop)
        : m_options(options), m_frontEnd(frontEnd), m_fileSystem(fileSystem),
          m_core(frontEnd, fileSystem), m_stop(stop)
    {
        m_core.Context().SetStopRequest(stop);
    }

    int Run()
    {
        if (const std::optional<int> status = LoadSettings())
            return *status;
        StartUp();
        m_status.Reset(m_core.Catalogue().PlatformList().size());
        m_selection = SelectByPatterns(m_core.Catalogue().PlatformList(), m_options.Only);
        int status = RunBatch();
        // A dump or project file that could not be read was told of, and the project file left
        // as it was: the run did not do all it was asked.
        if (status == kExitSuccess && m_core.Catalogue().UnreadFileCount() > 0)
            status = kExitFailure;
        if (m_stop && m_stop->IsRequested())
            return status;
        std::vector<TStartCheckItem> checked;
        const int checkStatus = RunCompanionStartCheck(m_core, m_options, m_selection, &checked);
        if (m_options.CheckStarts != TCompanionOptions::TCheckStarts::None) {
            m_status.SetVerdicts(checked);
            m_check = TReportCheck{m_options.CheckStarts == TCompanionOptions::TCheckStarts::All,
                                   CountStartChecks(checked), int(checked.size())};
        }
        return CombineExitStatus(status, checkStatus);
    }

    // The --json document of the run as far as it got; error is what stopped it, if anything
    // did.
    QByteArray ReportJson(int status, const QString& error) const
    {
        TRunReport report;
        report.Core = &m_core;
        report.Status = &m_status;
        report.Only = m_options.Only;
        report.Batch = m_batch;
        report.Check = m_check;
        report.End.ExitStatus = status;
        report.End.Message = error.isEmpty() ? m_message : error;
        report.End.Result = !error.isEmpty() || m_failed ? u"error"_s
                            : status >= kExitSignalBase  ? u"stopped"_s
                            : m_refused                  ? u"refused"_s
                                                         : u"done"_s;
        return RunReportJson(report);
    }

private:
    // The window's start-up as far as the settings go. An exit status when the run must
    // stop: a batch never runs on a table that could not be read.
    std::optional<int> LoadSettings()
    {
        m_core.InitState();
        const QString name = QString::fromUtf16(kCompanionName);
        TSettings settings = ReadSettings(
            CompanionSettingsLocation(m_options, m_frontEnd.ExecutablePath(), m_fileSystem),
            m_fileSystem);
        if (!m_options.SettingsFile.isEmpty() && settings.Status == TSettingsStatus::Absent) {
            m_failed = true;
            m_message =
                u"the settings file \"%1\" does not exist"_s.arg(settings.Location.FileName);
            m_frontEnd.PrintError(
                u"%1: the settings file \"%2\" does not exist\nTry '%1 --help' for more information."_s
                    .arg(name, settings.Location.FileName));
            return kExitUsage;
        }
        if (settings.Status == TSettingsStatus::Unreadable) {
            m_failed = true;
            m_message = settings.Problem;
            m_frontEnd.PrintError(u"%1: %2 Nothing was run."_s.arg(name, settings.Problem));
            return kExitFailure;
        }
        if (settings.Status == TSettingsStatus::Undecodable)
            m_frontEnd.PrintError(
                u"%1: %2 The built-in start-address table is used."_s.arg(name, settings.Problem));
        if (m_options.IoDepth > 0)
            settings.IoDepth = m_options.IoDepth;
        PutSettingsIntoCore(settings, m_core);
        return std::nullopt;
    }

    // The rest of the window's start-up, with the folders from the command line put in
    // before the refresh, as if they had been picked.
    void StartUp()
    {
        m_core.ShowFwStartTable();
        m_core.Catalogue().ApplyPickedFolders(m_options.PlatformFolder, m_options.ProjectFolder);
    }

    // Runs the batch only where the window would have let the user press its button.
    int RunBatch()
    {
        using TBatch = TCompanionOptions::TBatch;
        const bool update = m_options.Batch == TBatch::Update;
        const QString name = QString::fromUtf16(kCompanionName);
        const QString option = update ? u"--update"_s : u"--all"_s;
        if (m_stop && m_stop->IsRequested()) {
            // The report, or the line of a stopped scan, says nothing of the batch.
            if (m_options.Batch != TBatch::None)
                m_frontEnd.PrintError(u"%1: %2 did not run: the run was stopped before it "
                                      u"began. Nothing was written."_s.arg(name, option));
            return kExitSignalBase + m_stop->Reason();
        }
        if (m_options.Batch == TBatch::None)
            return kExitSuccess;
        const TCommandCheck check =
            update ? m_core.Catalogue().CanUpdate() : m_core.Catalogue().CanProcess();
        if (!check.Allowed()) {
            m_refused = true;
            m_message = RefusalText(check);
        }
        if (check.Refusal == TRefusal::NothingToUpdate) {
            m_frontEnd.PrintError(u"%1: %2. Nothing was written."_s.arg(name, check.Reason));
            return kExitSuccess;
        }
        if (!check.Allowed()) {
            m_frontEnd.PrintError(u"%1: %2 cannot run: %3. Nothing was written."_s.arg(
                name, option, RefusalText(check)));
            return kExitUsage;
        }
        m_batch.emplace().UpdateMode = update;
        TBatchScope scope{m_selection, {}};
        scope.Outcome = [this](int index, TBatchOutcome outcome, const QString& reason) {
            m_status.SetOutcome(index, outcome, reason);
            m_batch->Results.push_back({index, outcome, reason});
        };
        const TBatchSummary summary =
            update ? m_core.Batch().Update(scope) : m_core.Batch().CreateAll(scope);
        m_batch->Summary = summary;
        m_batch->Ended = true;
        if (m_stop && m_stop->IsRequested()) {
            // The batch's own line about the stop went where nobody reads it.
            if (summary.Stopped && m_stop->Reason() == kBrokenPipeSignal)
                m_frontEnd.PrintError(u"%1: %2 stopped: standard output was closed by its "
                                      u"reader. The remaining project files were left as they "
                                      u"were."_s.arg(name, option));
            return kExitSignalBase + m_stop->Reason();
        }
        return summary.Errors > 0 ? kExitFailure : kExitSuccess;
    }

    const TCompanionOptions& m_options;
    TStdoutFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    TFMainCore m_core;
    const TStopRequest* m_stop;
    // What the report tells beside the catalogue.
    TEntryStatus m_status;
    TEntrySelection m_selection;
    std::optional<TReportBatch> m_batch;
    std::optional<TReportCheck> m_check;
    QString m_message;
    bool m_refused = false;
    bool m_failed = false;
};

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The exit status once standard output is flushed. Output whose reader has gone ends the run
// as the signal of a broken pipe would (the reader left on purpose: nothing to tell); other
// output that could not be written is an error.
int AfterFlush(int status, TStdoutFrontEnd& frontEnd, const TStopRequest& stop)
{
    const bool flushed = frontEnd.FlushOutput();
    if (frontEnd.OutputBroken() || stop.Reason() == kBrokenPipeSignal)
        return status >= kExitSignalBase ? status : kExitSignalBase + kBrokenPipeSignal;
    if (!flushed) {
        frontEnd.PrintError(
            u"%1: standard output could not be written"_s.arg(QString::fromUtf16(kCompanionName)));
        if (status == kExitSuccess)
            return kExitFailure;
    }
    return status;
}

} // namespace

QString DefaultCompanionSettingsFile(const QString& executablePath)
{
    return PortableSettingsFile(executablePath);
}

TSettingsLocation CompanionSettingsLocation(const TCompanionOptions& options,
                                            const QString& executablePath,
                                            const TFileSystem& fileSystem)
{
    if (!options.SettingsFile.isEmpty())
        return TSettingsLocation{NativePath(QFileInfo(options.SettingsFile).absoluteFilePath())};
    return SettingsLocationFor(executablePath, fileSystem);
}

int RunCompanion(const QStringList& arguments, const QString& executablePath, std::FILE* out,
                 std::FILE* err, TFileSystem& fileSystem, TStopRequest* stop)
{
    const QString name = QString::fromUtf16(kCompanionName);
    // A run that no signal can stop still stops when its output's reader goes.
    TStopRequest ownStop;
    if (!stop)
        stop = &ownStop;
    TStdoutFrontEnd frontEnd(out, err, executablePath, stop);

    TCompanionOptions options;
    QString error;
    if (!ParseCompanionArguments(arguments, options, error) ||
        (!options.Help && !options.Version && !ResolveFolders(options, error))) {
        frontEnd.PrintError(u"%1: %2\nTry '%1 --help' for more information."_s.arg(name, error));
        return kExitUsage;
    }
    if (options.Help || options.Version) {
        if (options.Help) {
            const TSettingsLocation settings =
                CompanionSettingsLocation(options, executablePath, fileSystem);
            WriteText(out, CompanionHelp(options, settings));
        } else {
            WriteText(out, u"%1 %2\n"_s.arg(name, QString::fromUtf16(kCompanionVersion)));
        }
        return AfterFlush(kExitSuccess, frontEnd, *stop);
    }

    // Progress never goes to standard output, whatever the options: scripts read it.
    const bool errIsTerminal = IsTerminal(err);
    std::optional<TProgressLine> progress;
    if (options.Progress == TCompanionOptions::TProgress::On ||
        (options.Progress == TCompanionOptions::TProgress::Auto && errIsTerminal)) {
        progress.emplace(err, errIsTerminal);
        frontEnd.SetProgress(&*progress);
    }

    frontEnd.SetLogShown(!options.Json);
    int status = kExitFailure;
    QString failure;
    std::optional<TCompanionRun> run;
    try {
        status = run.emplace(options, frontEnd, fileSystem, stop).Run();
    } catch (const std::exception& e) {
        failure = FailureMessage(e, u"out of memory"_s);
    }
    if (!failure.isEmpty())
        frontEnd.PrintError(u"%1: %2"_s.arg(name, failure));
    if (progress)
        progress->Erase();
    if (options.Json && run) {
        try {
            std::fputs(run->ReportJson(status, failure).constData(), out);
        } catch (const std::bad_alloc&) {
            frontEnd.PrintError(u"%1: out of memory for the report"_s.arg(name));
            status = kExitFailure;
        }
    }
    return AfterFlush(status, frontEnd, *stop);
}
