#pragma once

#include "fwstarttable.h"
#include "platformrecord.h"

#include <QString>
#include <QStringList>

class TFrontEnd;
class TFileSystem;
class TStopRequest;

// What the writer did with one entry: whether it counts in the batch's summary, and whether
// its project file was written (a counted entry that was not is an error).
struct TProcessResult
{
    bool Counts = false;
    bool Written = false;
};

// What a batch did, as its summary lines tell it.
struct TBatchSummary
{
    int Total = 0;
    int Ok = 0;
    int Errors = 0;
    // It ended early on a stop request; the entries after the one in hand were not touched.
    bool Stopped = false;
};

// The state of one run of the tool and the operations on it. The window and the companion
// each own one and drive it through their handlers; it reaches them only through TFrontEnd.
class TFMainCore
{
public:
    TFMainCore(TFrontEnd& frontEnd, TFileSystem& fileSystem);

    TFrontEnd& FrontEnd() const { return m_frontEnd; }
    TFileSystem& FileSystem() const { return m_fileSystem; }

    // Long work looks at the request between items; none means it always runs to the end.
    void SetStopRequest(const TStopRequest* stop) { m_stop = stop; }

    // Start-up up to the reading of the settings: empty catalogue and paths, caption, an
    // empty log, the three guarded buttons disabled, an empty table that counts as read.
    void InitState();

    // Catalogue summaries (catalogue_summary.cpp).
    void UpdatePlatformInfo();
    int GetPlatformCount();
    int GetProjectCount();
    int GetAbsentPlatformList(QStringList* list);
    int GetAbsentProjectList(QStringList* list);
    int GetUpdateList(QStringList& list);

    // Platform tree scan (platformscan.cpp).
    void ScanPlatforms();
    static qint64 AlignFirmSize(qint64 size);

    // Project folder scan and comparison (projectscan.cpp).
    void ScanProjects();

    // Refresh and status report (refresh.cpp).
    void TestFolders();
    void BTestFolderClick();

    // Folder selection (folderselection.cpp).
    void BPlatformFolderClick();
    void BProjectFolderClick();

    // Start-address table (fmaincore.cpp, on top of fwstarttable.h).
    void NormalizeFwStartTable();
    void ShowFwStartTable();
    int FindFwStartIndex(const QString& prjFN) const;

    // Project file writer (projectwriter.cpp) and batch (batch.cpp).
    TProcessResult ProcessProjectFile(int index, bool updateMode);
    TBatchSummary ProcessProjectFiles(bool updateMode);
    TBatchSummary BCreateAllClick();
    TBatchSummary BUpdateClick();

    TPlatformList PlatformList;
    QString IniFileName;
    TPlatformInfo PlatformInfo;
    QStringList sFwStart;
    bool iniFwStart = true;

private:
    bool StopRequested() const;

    TFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    const TStopRequest* m_stop = nullptr;
    // The table's prefixes split once; rebuilt whenever sFwStart is not the table it was
    // built from.
    mutable QStringList m_matcherTable;
    mutable TFwStartMatcher m_matcher;
};

// Window texts that more than one front end shows.
inline constexpr auto kMainCaption = u"Generate Plexu-Projects for Tessamo [V1.3]";
