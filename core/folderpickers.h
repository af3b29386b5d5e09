#pragma once

class QString;
class TFMainCore;

// The pickers of "Select Folder" alone, for a front end that applies the pick apart from
// showing it: true and the folder when one was picked. The start folder is the one in place.
bool PickPlatformFolder(TFMainCore& core, QString& folder);
bool PickProjectFolder(TFMainCore& core, QString& folder);
