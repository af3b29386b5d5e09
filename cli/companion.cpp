#include "companion.h"

#include "companionoptions.h"
#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "paths.h"
#include "settingsfile.h"
#include "stdoutfrontend.h"
#include "stoprequest.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// The window program, whose settings the companion shares.
constexpr auto kWindowProgramName = u"plexu-projects";

// A folder given on the command line, stored as a folder pick stores it. Empty when it is
// relative and the current folder is unknown (deleted, or its path too long): resolving it
// from anywhere else would write and delete in a folder the user never named.
QString PickedFolder(const QString& folder)
{
    if (QDir::isAbsolutePath(folder))
        return WithTrailingSep(QDir::cleanPath(folder));
    const QString current = QDir::currentPath();
    if (current.isEmpty() || !QDir::isAbsolutePath(current))
        return QString();
    return WithTrailingSep(QDir::cleanPath(QDir(current).absoluteFilePath(folder)));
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

QString WhyAllIsDisabled(const TFMainCore& core)
{
    const TPlatformInfo& info = core.PlatformInfo;
    if (info.PlatformPath.isEmpty())
        return u"no platform root is set (give one with --platform DIR)"_s;
    if (!core.FileSystem().FolderExists(info.PlatformPath))
        return u"the platform root \"%1\" is not a folder"_s.arg(info.PlatformPath);
    if (info.PlatformCount == 0)
        return u"the platform root \"%1\" holds no firmware"_s.arg(info.PlatformPath);
    if (info.ProjectPath.isEmpty())
        return u"no project folder is set (give one with --projects DIR)"_s;
    return u"the project folder \"%1\" is not a folder"_s.arg(info.ProjectPath);
}

class TCompanionRun
{
public:
    TCompanionRun(const TCompanionOptions& options, TStdoutFrontEnd& frontEnd,
                  TFileSystem& fileSystem, const TStopRequest* stop)
        : m_options(options), m_frontEnd(frontEnd), m_core(frontEnd, fileSystem), m_stop(stop)
    {
        m_core.SetStopRequest(stop);
    }

    int Run()
    {
        StartUp();
        return RunBatch();
    }

private:
    // The window's start-up, with the folders from the command line put in before the
    // refresh, as if they had been picked.
    void StartUp()
    {
        m_core.InitState();
        m_core.IniFileName = m_options.SettingsFile.isEmpty()
                                 ? DefaultCompanionSettingsFile(m_frontEnd.ExecutablePath())
                                 : QFileInfo(m_options.SettingsFile).absoluteFilePath();
        ReadSettings(m_core);
        m_core.ShowFwStartTable();
        if (!m_options.PlatformFolder.isEmpty())
            m_core.PlatformInfo.PlatformPath = m_options.PlatformFolder;
        if (!m_options.ProjectFolder.isEmpty())
            m_core.PlatformInfo.ProjectPath = m_options.ProjectFolder;
        m_core.TestFolders();
        if (!m_options.PlatformFolder.isEmpty() && m_core.PlatformInfo.PlatformCount == 0)
            m_frontEnd.ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
    }

    // Runs the batch only where the window would have let the user press its button.
    int RunBatch()
    {
        using TBatch = TCompanionOptions::TBatch;
        if (m_stop && m_stop->IsRequested())
            return kExitSignalBase + m_stop->Reason();
        if (m_options.Batch == TBatch::None)
            return kExitSuccess;
        const QString option = m_options.Batch == TBatch::All ? u"--all"_s : u"--update"_s;
        if (!m_frontEnd.IsButtonEnabled(TButton::CreateAll)) {
            m_frontEnd.PrintError(u"%1: %2 cannot run: %3. Nothing was written."_s.arg(
                QString::fromUtf16(kCompanionName), option, WhyAllIsDisabled(m_core)));
            return kExitUsage;
        }
        if (m_options.Batch == TBatch::Update && !m_frontEnd.IsButtonEnabled(TButton::Update)) {
            m_frontEnd.PrintError(
                u"%1: no project file needs an update. Nothing was written."_s.arg(
                    QString::fromUtf16(kCompanionName)));
            return kExitSuccess;
        }
        const TBatchSummary summary = m_core.ProcessProjectFiles(m_options.Batch == TBatch::Update);
        if (m_stop && m_stop->IsRequested())
            return kExitSignalBase + m_stop->Reason();
        return summary.Errors > 0 ? kExitFailure : kExitSuccess;
    }

    const TCompanionOptions& m_options;
    TStdoutFrontEnd& m_frontEnd;
    TFMainCore m_core;
    const TStopRequest* m_stop;
};

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

QString DefaultCompanionSettingsFile(const QString& executablePath)
{
    const QString folder = QFileInfo(executablePath).absolutePath();
    return IniFileNameFor(WithTrailingSep(folder) + QString::fromUtf16(kWindowProgramName));
}

int RunCompanion(const QStringList& arguments, const QString& executablePath, std::FILE* out,
                 std::FILE* err, TFileSystem& fileSystem, const TStopRequest* stop)
{
    const QString name = QString::fromUtf16(kCompanionName);
    TStdoutFrontEnd frontEnd(out, err, executablePath);

    TCompanionOptions options;
    QString error;
    if (!ParseCompanionArguments(arguments, options, error) ||
        (!options.Help && !options.Version && !ResolveFolders(options, error))) {
        frontEnd.PrintError(u"%1: %2\nTry '%1 --help' for more information."_s.arg(name, error));
        return kExitUsage;
    }
    if (options.Help || options.Version) {
        WriteText(out, options.Help
                           ? CompanionUsage()
                           : u"%1 %2\n"_s.arg(name, QString::fromUtf16(kCompanionVersion)));
        return frontEnd.FlushOutput() ? kExitSuccess : kExitFailure;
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
    if (!frontEnd.FlushOutput()) {
        frontEnd.PrintError(u"%1: standard output could not be written"_s.arg(name));
        if (status == kExitSuccess)
            status = kExitFailure;
    }
    return status;
}
