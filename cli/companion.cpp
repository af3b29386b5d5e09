#include "companion.h"

#include "companionoptions.h"
#include "companionstartcheck.h"
#include "coresettings.h"
#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "paths.h"
#include "progressline.h"
#include "settingsfile.h"
#include "stdoutfrontend.h"
#include "stoprequest.h"
#include "systemsignals.h"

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
        int status = RunBatch();
        // A dump or project file that could not be read was told of, and the project file left
        // as it was: the run did not do all it was asked.
        if (status == kExitSuccess && m_core.Catalogue().UnreadFileCount() > 0)
            status = kExitFailure;
        if (m_stop && m_stop->IsRequested())
            return status;
        return CombineExitStatus(status,
                                 RunCompanionStartCheck(m_core, m_options, m_frontEnd, m_stop));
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
            m_frontEnd.PrintError(
                u"%1: the settings file \"%2\" does not exist\nTry '%1 --help' for more information."_s
                    .arg(name, settings.Location.FileName));
            return kExitUsage;
        }
        if (settings.Status == TSettingsStatus::Unreadable) {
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
        if (check.Refusal == TRefusal::NothingToUpdate) {
            m_frontEnd.PrintError(u"%1: %2. Nothing was written."_s.arg(name, check.Reason));
            return kExitSuccess;
        }
        if (!check.Allowed()) {
            m_frontEnd.PrintError(u"%1: %2 cannot run: %3. Nothing was written."_s.arg(
                name, option, RefusalText(check)));
            return kExitUsage;
        }
        const TBatchSummary summary =
            update ? m_core.Batch().BUpdateClick() : m_core.Batch().BCreateAllClick();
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

    int status = kExitFailure;
    try {
        status = TCompanionRun(options, frontEnd, fileSystem, stop).Run();
    } catch (const TPlatformError& e) {
        frontEnd.PrintError(u"%1: %2"_s.arg(name, e.Message()));
    } catch (const std::bad_alloc&) {
        frontEnd.PrintError(u"%1: out of memory"_s.arg(name));
    } catch (const std::exception& e) {
        frontEnd.PrintError(u"%1: %2"_s.arg(name, QString::fromLocal8Bit(e.what())));
    }
    if (progress)
        progress->Erase();
    return AfterFlush(status, frontEnd, *stop);
}
