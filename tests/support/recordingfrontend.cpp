/*
 * Records each folder request, then answers from NextPick, which stays set for later picks too.
 */
#include "recordingfrontend.h"

bool TRecordingFrontEnd::PickFolder(const QString& title, QString& folder, bool allowNewFolder)
{
    PickTitles.append(title);
    PickStartFolders.append(folder);
    PickAllowNewFolder.append(allowNewFolder);
    if (NextPick.isEmpty())
        return false;
    folder = NextPick;
    return true;
}
