#include "fmaincore.h"
#include "frontend.h"
#include "paths.h"

using namespace Qt::StringLiterals;

void TFMainCore::ApplyPickedFolders(const QString& platformFolder, const QString& projectFolder)
{
    m_frontEnd.ClearLog();
    if (!platformFolder.isEmpty())
        PlatformInfo.PlatformPath = WithTrailingSep(platformFolder);
    if (!projectFolder.isEmpty())
        PlatformInfo.ProjectPath = WithTrailingSep(projectFolder);
    TestFolders();
    // Kept even so: the label shows what was chosen and later refreshes look there again.
    if (!platformFolder.isEmpty() && PlatformInfo.PlatformCount == 0)
        m_frontEnd.ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
}

void TFMainCore::BPlatformFolderClick()
{
    QString folder = PlatformInfo.PlatformPath;
    if (m_frontEnd.PickFolder(u"Select Platform Root Folder"_s, folder, false))
        ApplyPickedFolders(folder, QString());
}

void TFMainCore::BProjectFolderClick()
{
    QString folder = PlatformInfo.ProjectPath;
    if (m_frontEnd.PickFolder(u"Selelect or Create Folder for Plexu Projectfiles"_s, folder, true))
        ApplyPickedFolders(QString(), folder);
}
