#pragma once

#include <QString>
#include <QStringList>

#include "platformscan.h"

class TFileSystem;

// Appends the names of the folder's project files (extension ".prj" in any letter case;
// hidden files included, folders never) to list, in listing order, and removes what killed
// saves left there. Project entries of unknown type go to unknown, when given. Gives how many
// names the listing left out as undecodable.
int FindProjectFiles(TFileSystem& fs, const QString& folder, QStringList& list,
                     TUnknownEntries* unknown = nullptr);
