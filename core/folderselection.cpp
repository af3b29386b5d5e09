#include "fmaincore.h"
#include "frontend.h"
#include "paths.h"

using namespace Qt::StringLiterals;

void TFMainCore::BPlatformFolderClick()
{
    QString folder = PlatformInfo.PlatformPath;
    if (!m_frontEnd.PickFolder(u"Select Platform Root Folder"_s, folder, false))
        return;
    m_frontEnd.ClearLog();
    PlatformInfo.PlatformPath = WithTrailingSep(folder);
    TestFolders();
    // Kept even so: the label shows what was chosen and later refreshes look there again.
    if (PlatformInfo.PlatformCount == 0)
        m_frontEnd.ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
}

void TFMainCore::BProjectFolderClick()
{
    QString folder = PlatformInfo.ProjectPath;
    if (!m_frontEnd.PickFolder(u"Selelect or Create Folder for Plexu Projectfiles"_s, folder, true))
        return;
    m_frontEnd.ClearLog();
    PlatformInfo.ProjectPath = WithTrailingSep(folder);
    TestFolders();
}
