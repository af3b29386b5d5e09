#pragma once

class QString;
class TCatalogue;
class TFrontEnd;

// The pickers of "Select Folder" alone, for a front end that applies the pick apart from
// showing it: true and the folder when one was picked. The start folder is the catalogue's.
bool PickPlatformFolder(TFrontEnd& frontEnd, const TCatalogue& catalogue, QString& folder);
bool PickProjectFolder(TFrontEnd& frontEnd, const TCatalogue& catalogue, QString& folder);
