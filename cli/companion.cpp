#include "companion.h"

#include "companionoptions.h"
#include "coresettings.h"
#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "paths.h"
#include "settingsfile.h"
#include "stdoutfrontend.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A folder given on the command line, stored as a folder pick stores it.
QString PickedFolder(const QString& folder)
{
    return WithTrailingSep(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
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
                  TFileSystem& fileSystem)
        : m_options(options), m_frontEnd(frontEnd), m_fileSystem(fileSystem),
          m_core(frontEnd, fileSystem)
    {}

    int Run()
    {
        if (const std::optional<int> status = LoadSettings())
            return *status;
        StartUp();
        return RunBatch();
    }

private:
    // The window's start-up as far as the settings go. An exit status when the run must
    // stop: a batch never runs on a table that could not be read.
    std::optional<int> LoadSettings()
    {
        m_core.InitState();
        const QString name = QString::fromUtf16(kCompanionName);
        const TSettings settings = ReadSettings(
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
        PutSettingsIntoCore(settings, m_core);
        return std::nullopt;
    }

    // The rest of the window's start-up, with the folders from the command line put in
    // before the refresh, as if they had been picked.
    void StartUp()
    {
        m_core.ShowFwStartTable();
        if (!m_options.PlatformFolder.isEmpty())
            m_core.PlatformInfo.PlatformPath = PickedFolder(m_options.PlatformFolder);
        if (!m_options.ProjectFolder.isEmpty())
            m_core.PlatformInfo.ProjectPath = PickedFolder(m_options.ProjectFolder);
        m_core.TestFolders();
        if (!m_options.PlatformFolder.isEmpty() && m_core.PlatformInfo.PlatformCount == 0)
            m_frontEnd.ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
    }

    // Runs the batch only where the window would have let the user press its button.
    int RunBatch()
    {
        using TBatch = TCompanionOptions::TBatch;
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
        m_core.ProcessProjectFiles(m_options.Batch == TBatch::Update);
        return m_frontEnd.BatchErrorCount() > 0 ? kExitFailure : kExitSuccess;
    }

    const TCompanionOptions& m_options;
    TStdoutFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    TFMainCore m_core;
};

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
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
        return TSettingsLocation{QFileInfo(options.SettingsFile).absoluteFilePath()};
    return SettingsLocationFor(executablePath, fileSystem);
}

int RunCompanion(const QStringList& arguments, const QString& executablePath, std::FILE* out,
                 std::FILE* err, TFileSystem& fileSystem)
{
    const QString name = QString::fromUtf16(kCompanionName);
    TStdoutFrontEnd frontEnd(out, err, executablePath);

    TCompanionOptions options;
    QString error;
    if (!ParseCompanionArguments(arguments, options, error)) {
        frontEnd.PrintError(u"%1: %2\nTry '%1 --help' for more information."_s.arg(name, error));
        return kExitUsage;
    }
    if (options.Help || options.Version) {
        if (options.Help) {
            const TSettingsLocation settings =
                CompanionSettingsLocation(options, executablePath, fileSystem);
            WriteText(out, CompanionUsage() + u"Settings file: %1\n"_s.arg(settings.FileName));
        } else {
            WriteText(out, u"%1 %2\n"_s.arg(name, QString::fromUtf16(kCompanionVersion)));
        }
        return frontEnd.FlushOutput() ? kExitSuccess : kExitFailure;
    }

    int status = kExitFailure;
    try {
        status = TCompanionRun(options, frontEnd, fileSystem).Run();
    } catch (const TPlatformError& e) {
        frontEnd.PrintError(u"%1: %2"_s.arg(name, e.Message()));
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
