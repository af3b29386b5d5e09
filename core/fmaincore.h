#pragma once

#include "fwstarttable.h"
#include "platformrecord.h"

#include <QString>
#include <QStringList>

class TFrontEnd;
class TFileSystem;

// The state of one run of the tool and the operations on it. The window and the companion
// each own one and drive it through their handlers; it reaches them only through TFrontEnd.
class TFMainCore
{
public:
    TFMainCore(TFrontEnd& frontEnd, TFileSystem& fileSystem);

    TFrontEnd& FrontEnd() const { return m_frontEnd; }
    TFileSystem& FileSystem() const { return m_fileSystem; }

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
    bool ProcessProjectFile(int index, bool updateMode, bool& written);
    void ProcessProjectFiles(bool updateMode);
    void BCreateAllClick();
    void BUpdateClick();

    TPlatformList PlatformList;
    QString IniFileName;
    TPlatformInfo PlatformInfo;
    QStringList sFwStart;
    bool iniFwStart = true;

private:
    TFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    // The table's prefixes split once; rebuilt whenever sFwStart is not the table it was
    // built from.
    mutable QStringList m_matcherTable;
    mutable TFwStartMatcher m_matcher;
};

// Window texts that more than one front end shows.
inline constexpr auto kMainCaption = u"Generate Plexu-Projects for Tessamo [V1.3]";
