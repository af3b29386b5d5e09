/*
 * Lets the user choose the platform and project folders and refreshes the tool's state to suit.
 * Each click handler runs its picker and hands a confirmed pick to ApplyPickedFolders; a cancelled
 * one changes nothing.
 */
#include "fmaincore.h"
#include "folderpickers.h"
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
    // Must follow both path updates and precede the check below, which reads PlatformCount as the
    // refresh leaves it.
    TestFolders();
    // Kept even so: the label shows what was chosen and later refreshes look there again.
    if (!platformFolder.isEmpty() && PlatformInfo.PlatformCount == 0)
        m_frontEnd.ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
}

bool PickPlatformFolder(TFMainCore& core, QString& folder)
{
    // The current folder goes in as the picker's starting point, so the caller's own value is
    // overwritten even when nothing is picked.
    folder = core.PlatformInfo.PlatformPath;
    return core.FrontEnd().PickFolder(u"Select Platform Root Folder"_s, folder, false);
}

bool PickProjectFolder(TFMainCore& core, QString& folder)
{
    folder = core.PlatformInfo.ProjectPath;
    return core.FrontEnd().PickFolder(u"Selelect or Create Folder for Plexu Projectfiles"_s, folder,
                                      true);
}

void TFMainCore::BPlatformFolderClick()
{
    QString folder;
    if (PickPlatformFolder(*this, folder))
        ApplyPickedFolders(folder, QString());
}

void TFMainCore::BProjectFolderClick()
{
    QString folder;
    // The empty platform folder also keeps the message about an invalid one from appearing.
    if (PickProjectFolder(*this, folder))
        ApplyPickedFolders(QString(), folder);
}
