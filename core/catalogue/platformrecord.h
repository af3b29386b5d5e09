#pragma once

#include "fs/filestamp.h"

#include <QString>
#include <QStringList>

#include <vector>

// Why a scan left an entry's project file to be kept as it is, whatever the batch.
enum class THold : quint8
{
    None,
    UnreadableDump,   // the dump is there but cannot be read
    UnknownEntry,     // an entry it would pair with is a link that leads nowhere or in a loop
    LargeProjectFile, // the project file is larger than any the writer makes, and not read
    CaseTwin,         // no dump's, but its name differs only in letter case from a matched file's
};

// One catalogue entry: a firmware folder with or without its project file, or a project
// file whose firmware folder is gone (empty WorkDir).
struct TPlatformRecord
{
    QString WorkDir;         // firmware folder, ending with the separator; empty for an orphan
    QString PrjFN;           // project file name without folder
    bool ExistPrjFN = false; // the project folder holds the file
    qint64 FirmStart = -1;   // start read from the file and brought in line with the table
    qint64 FirmSize = -1;    // last byte of the dump's whole 32-bit words; -1 = none
    bool UpdateWorkDir = false;
    bool UpdateFirmSize = false;
    bool UpdateFirmStart = false;
    THold Hold = THold::None;
    // The project file as the scan read it, or for an orphan looked at it; none when it did
    // not.
    TFileStamp PrjStamp = {};
    // The first entry whose project file name is this one's, letter case aside, when other
    // firmware entries have it too (the first itself included); -1 when none does.
    int FirstOfName = -1;
};

using TPlatformList = std::vector<TPlatformRecord>;

// The catalogue's summary with the two folders.
struct TPlatformInfo
{
    int LastPlatformRecordLength = 0;
    QString PlatformPath;
    QString ProjectPath;
    int PlatformCount = 0;
    int ProjectCount = 0;
    int UpdateCount = 0;
    QStringList AbsentPlatformList;
    QStringList AbsentProjectList;
};
