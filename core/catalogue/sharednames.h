#pragma once

#include "catalogue/platformrecord.h"

#include <QStringList>

// Marks the firmware entries whose project file names are one another's, letter case aside,
// with the first of them (TPlatformRecord::FirstOfName), and gives a warning for each name
// that several dumps make as it stands, naming their folders.
QStringList MarkSharedNames(TPlatformList& list);
