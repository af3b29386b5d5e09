#pragma once

#include "catalogue/entryselection.h"
#include "catalogue/platformrecord.h"

#include <QStringList>

// The entries of --only: those whose camera or <camera>_<version> matches one of the
// patterns, globs of either case (camera names on Windows are of either case too). No
// pattern: every entry.
TEntrySelection SelectByPatterns(const TPlatformList& list, const QStringList& patterns);
