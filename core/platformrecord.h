#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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
