#include "catalogue/folderselection.h"
#include "base/paths.h"
#include "catalogue/catalogue.h"
#include "work/frontend.h"

using namespace Qt::StringLiterals;

void TCatalogue::ApplyPickedFolders(const QString& platformFolder, const QString& projectFolder)
{
    FrontEnd().ClearLog();
    if (!platformFolder.isEmpty())
        m_platformInfo.PlatformPath = WithTrailingSep(platformFolder);
    if (!projectFolder.isEmpty())
        m_platformInfo.ProjectPath = WithTrailingSep(projectFolder);
    // A scan that was stopped found nothing yet: that says nothing of the folder.
    const bool scanned = TestFolders();
    // Kept even so: the label shows what was chosen and later refreshes look there again.
    if (scanned && !platformFolder.isEmpty() && m_platformInfo.PlatformCount == 0)
        FrontEnd().ShowMessage(u"Error"_s, u"This is not a valid Platform Folder!"_s);
}

bool PickPlatformFolder(TFrontEnd& frontEnd, const TCatalogue& catalogue, QString& folder)
{
    folder = catalogue.PlatformPath();
    return frontEnd.PickFolder(u"Select Platform Root Folder"_s, folder, false);
}

bool PickProjectFolder(TFrontEnd& frontEnd, const TCatalogue& catalogue, QString& folder)
{
    folder = catalogue.ProjectPath();
    return frontEnd.PickFolder(u"Selelect or Create Folder for Plexu Projectfiles"_s, folder, true);
}
