#pragma once

#include <QString>
#include <QStringList>

#include "catalogue/platformscan.h"

class TFileSystem;

// Appends the names of the folder's project files (extension ".prj" in any letter case;
// hidden files included, folders never) to list, in listing order, and removes what killed
// saves left there. Project entries of unknown type go to unknown, when given. Gives how many
// names the listing left out as undecodable.
int FindProjectFiles(TFileSystem& fs, const QString& folder, QStringList& list,
                     TUnknownEntries* unknown = nullptr);

// The project folder's listing as a scan takes it: its project files' names in listing order,
// its entries of unknown type, and how many names it left out. What killed saves left there is
// removed on the way.
struct TProjectListing
{
    QStringList Names;
    TUnknownEntries Unknown;
    int Undecodable = 0;
};
TProjectListing ListProjectFolder(TFileSystem& fs, const QString& folder);
