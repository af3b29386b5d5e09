#pragma once

#include "catalogue/heldnames.h"
#include "catalogue/platformrecord.h"
#include "work/workcontext.h"

#include <QString>
#include <QStringList>

#include <utility>

class TFileSystem;
class TFrontEnd;
struct TProjectListing;
class TFwStart;

// Why "All" or "Update" may not run now; None when it may.
enum class TRefusal
{
    None,
    NotScanned, // no refresh has ended well since start-up or the last batch
    NoPlatformRoot,
    PlatformRootNotAFolder,
    NoFirmware,
    NoProjectFolder,
    ProjectFolderNotAFolder,
    NothingToUpdate, // "Update" only
};

// Whether a batch may run, and if not, why, in words that name the folder concerned.
struct TCommandCheck
{
    TRefusal Refusal = TRefusal::NotScanned;
    QString Reason;
    bool Allowed() const { return Refusal == TRefusal::None; }
};

// The two folders, what the last refresh found in them (one TPlatformRecord per dump or
// project file), its summary, and the rules a batch may run by. The project scan compares the
// files with the starts of the table it is given.
class TCatalogue
{
public:
    TCatalogue(const TWorkContext& context, const TFwStart& fwStart);

    const TPlatformList& PlatformList() const { return m_platformList; }
    // A catalogue made elsewhere in place of a scan's. Like a scan, it leaves the summary to
    // be recounted only when its length differs from the one last counted.
    void SetPlatformList(TPlatformList list) { m_platformList = std::move(list); }

    // The folders as the settings or a pick gave them (a pick adds the trailing separator).
    const QString& PlatformPath() const { return m_platformInfo.PlatformPath; }
    const QString& ProjectPath() const { return m_platformInfo.ProjectPath; }
    void SetPlatformPath(const QString& path) { m_platformInfo.PlatformPath = path; }
    void SetProjectPath(const QString& path) { m_platformInfo.ProjectPath = path; }

    // Start-up's: no entries, no folders, no summary.
    void Clear();

    // Summaries (catalogue_summary.cpp): the counts and lists of the catalogue as it is; the
    // update list's length is also what "Update" is allowed by.
    int GetPlatformCount();
    int GetProjectCount();
    QStringList GetAbsentPlatformList();
    QStringList GetAbsentProjectList();
    QStringList GetUpdateList();
    // Dumps and project files the last scan found but could not read, or would not (a project
    // file larger than any the writer makes); each was told of as a warning.
    int UnreadFileCount() const;

    // Platform tree scan (platformscan.cpp). The scans give false when a stop request ended
    // them early; the catalogue then holds only what was scanned so far.
    bool ScanPlatforms();
    static qint64 AlignFirmSize(qint64 size);

    // Project folder scan and comparison (projectscan.cpp), with the folder's listing as it was
    // taken, or taken right here.
    bool ScanProjects();
    bool ScanProjects(TProjectListing listing);

    // Refresh and status report (refresh.cpp). False when a stop request ended the scans: the
    // log then holds the one stopped line in place of the report.
    bool TestFolders();
    // The rules the window enables its buttons by and the companion refuses a batch by, as
    // the last refresh left them.
    TCommandCheck CanProcess() const { return m_canProcess; }
    TCommandCheck CanUpdate() const;
    // After a batch the catalogue no longer says what is on disk: the next batch waits for a
    // refresh.
    void ExpireScan();

    // Folder selection (folderselection.cpp). A picked folder, or both, put in place and
    // what follows a pick: the log cleared, a refresh, and a message when a newly picked
    // platform root holds no firmware. An empty folder keeps the one in place.
    void ApplyPickedFolders(const QString& platformFolder, const QString& projectFolder);

private:
    // Counts the summary again unless it still holds.
    void UpdatePlatformInfo();
    TCommandCheck CheckFolders(bool platformExists, bool firmwareFound) const;

    TFrontEnd& FrontEnd() const { return m_context.FrontEnd(); }
    TFileSystem& FileSystem() const { return m_context.FileSystem(); }

    const TWorkContext& m_context;
    const TFwStart& m_fwStart;
    TPlatformList m_platformList;
    TPlatformInfo m_platformInfo;
    TCommandCheck m_canProcess;
    // What the platform scan could not judge, for the project scan that follows it.
    THeldNames m_heldNames;
};

// The one line a stopped refresh writes in place of its report, in the front end's words.
QString RefreshStoppedLine(const TFrontEnd& frontEnd);
