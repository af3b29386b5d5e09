#include "base/textrules.h"
#include "catalogue/catalogue.h"
#include "catalogue/pathshortening.h"
#include "catalogue/projectscan.h"
#include "fs/filesystem.h"
#include "work/frontend.h"
#include "work/workcontext.h"

#include <QStringBuilder>

#include <charconv>
#include <future>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

void AppendNumbered(TFrontEnd& frontEnd, const QStringList& texts, bool removeExtension)
{
    // A report can list every dump: each line is built at its final length in one go.
    char number[24];
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QStringView text =
            removeExtension ? RemoveExtension(QStringView(texts[i])) : QStringView(texts[i]);
        const char* end = std::to_chars(number, number + sizeof number, i + 1).ptr;
        frontEnd.AppendLog(u"   [" % QLatin1StringView(number, end) % u"]: " % text);
    }
}

void ShowPath(TFrontEnd& frontEnd, TPathLabel label, const QString& path)
{
    const auto measure = [&frontEnd, label](const QString& text) {
        return frontEnd.TextWidth(label, text);
    };
    frontEnd.SetLabelText(label, ShortenPath(path, frontEnd.LabelWidth(label), measure));
}

} // namespace

QString RefreshStoppedLine(const TFrontEnd& frontEnd)
{
    return u"Stopped: the folders were not scanned to the end, so there is no report; "_s +
           frontEnd.ScanAgainHint() + u" to scan them again."_s;
}

bool TCatalogue::TestFolders()
{
    // Until this scan has ended well, nothing it found may be written or deleted: an error
    // part-way leaves a catalogue that would take the unscanned dumps for gone.
    m_canProcess = TCommandCheck{};
    FrontEnd().SetButtonEnabled(TButton::CreateAll, false);
    FrontEnd().SetButtonEnabled(TButton::Update, false);
    const THeldFolders held(FileSystem(),
                            {m_platformInfo.PlatformPath, m_platformInfo.ProjectPath});
    bool firmwareFound = false;
    const bool platformExists = FileSystem().FolderExists(m_platformInfo.PlatformPath);
    if (platformExists) {
        // A zero length forces the first summary call to recount, also for an empty catalogue.
        m_platformInfo.LastPlatformRecordLength = 0;
        // The project folder is listed while the platform tree is scanned: neither depends on
        // the other, and a large folder takes one thread a while. Its errors still come in
        // their turn, after the platform tree's.
        std::future<TProjectListing> listing;
        if (m_context.IoDepthForJob() > 1) {
            try {
                listing = std::async(std::launch::async, [this] {
                    return ListProjectFolder(FileSystem(), m_platformInfo.ProjectPath);
                });
            } catch (const std::system_error&) {
                // No thread to be had: listed in turn below.
            }
        }
        const auto scanProjects = [this, &listing] {
            return listing.valid() ? ScanProjects(listing.get()) : ScanProjects();
        };
        if (!ScanPlatforms() || !scanProjects()) {
            // The catalogue is partial: the report would name dumps as absent that were
            // merely not reached, and nothing may be written from it.
            FrontEnd().AppendLog(RefreshStoppedLine(FrontEnd()));
            ShowPath(FrontEnd(), TPathLabel::PlatformFolder, m_platformInfo.PlatformPath);
            ShowPath(FrontEnd(), TPathLabel::ProjectFolder, m_platformInfo.ProjectPath);
            m_canProcess = {TRefusal::NotScanned, u"the last scan of the folders was stopped"_s};
            FrontEnd().SetButtonEnabled(TButton::ProjectFolder, GetPlatformCount() > 0);
            return false;
        }
        const int platformCount = GetPlatformCount();
        firmwareFound = platformCount > 0;

        FrontEnd().AppendLog(u"Platform Root: "_s + m_platformInfo.PlatformPath);
        FrontEnd().AppendLog(u"Count Firms: "_s + QString::number(platformCount));
        const QStringList absentFirms = GetAbsentPlatformList();
        FrontEnd().AppendLog(u"Absent Firms: "_s + QString::number(absentFirms.size()));
        AppendNumbered(FrontEnd(), absentFirms, true);
        FrontEnd().AppendLog(QString());

        FrontEnd().AppendLog(u"Plexu Projects: "_s + m_platformInfo.ProjectPath);
        FrontEnd().AppendLog(u"Count Projectfiles: "_s + QString::number(GetProjectCount()));
        const QStringList absentProjects = GetAbsentProjectList();
        FrontEnd().AppendLog(u"Absent Projectfiles: "_s + QString::number(absentProjects.size()));
        AppendNumbered(FrontEnd(), absentProjects, true);
        FrontEnd().AppendLog(QString());

        const QStringList updates = GetUpdateList();
        FrontEnd().AppendLog(u"Projectfiles For Update: "_s + QString::number(updates.size()));
        AppendNumbered(FrontEnd(), updates, false);
    }

    ShowPath(FrontEnd(), TPathLabel::PlatformFolder, m_platformInfo.PlatformPath);
    ShowPath(FrontEnd(), TPathLabel::ProjectFolder, m_platformInfo.ProjectPath);

    m_canProcess = CheckFolders(platformExists, firmwareFound);
    FrontEnd().SetButtonEnabled(TButton::ProjectFolder, firmwareFound);
    FrontEnd().SetButtonEnabled(TButton::CreateAll, m_canProcess.Allowed());
    FrontEnd().SetButtonEnabled(TButton::Update, CanUpdate().Allowed());
    return true;
}

TCommandCheck TCatalogue::CheckFolders(bool platformExists, bool firmwareFound) const
{
    const QString& platform = m_platformInfo.PlatformPath;
    const QString& project = m_platformInfo.ProjectPath;
    if (platform.isEmpty())
        return {TRefusal::NoPlatformRoot, u"no platform root is set"_s};
    if (!platformExists)
        return {TRefusal::PlatformRootNotAFolder,
                u"the platform root \"%1\" is not a folder"_s.arg(platform)};
    if (!firmwareFound)
        return {TRefusal::NoFirmware,
                u"the platform root \"%1\" holds no firmware"_s.arg(platform)};
    if (project.isEmpty())
        return {TRefusal::NoProjectFolder, u"no project folder is set"_s};
    if (!FileSystem().FolderExists(project))
        return {TRefusal::ProjectFolderNotAFolder,
                u"the project folder \"%1\" is not a folder"_s.arg(project)};
    return {TRefusal::None, QString()};
}

TCommandCheck TCatalogue::CanUpdate() const
{
    if (!m_canProcess.Allowed())
        return m_canProcess;
    if (m_platformInfo.UpdateCount == 0)
        return {TRefusal::NothingToUpdate, u"no project file needs an update"_s};
    return {TRefusal::None, QString()};
}
