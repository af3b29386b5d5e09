#pragma once

#include "filesystem.h"
#include "fwstarttable.h"
#include "heldnames.h"
#include "platformrecord.h"

#include <QString>
#include <QStringList>

#include <functional>

class TFrontEnd;
class TStopRequest;

// What the writer did with one entry: whether it counts in the batch's summary, and whether
// its project file was written (a counted entry that was not is an error).
struct TProcessResult
{
    bool Counts = false;
    bool Written = false;
};

// What writing one project file gives once its file-system part is done: a save to put in
// place, with the line that logs it, or only a line saying why nothing is saved.
struct TStagedWrite
{
    TStagedSave Save;
    QString Line;
};

// One entry of a batch, worked out in the batch's order: what it counts as, and either what
// it gives right away or the file-system part that gives it, which may run ahead on an I/O
// thread since it shows nothing and puts nothing in place.
struct TFileWork
{
    TProcessResult Result;
    TStagedWrite Ready;
    std::function<TStagedWrite()> Io;
};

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

    // How many file-system calls the scans and batches keep in flight at once; 1 makes every
    // call in turn on the calling thread. Whatever the depth, the log, the files and the
    // errors come out as they do at 1.
    void SetIoDepth(int depth) { m_ioDepth = depth < 1 ? 1 : depth; }
    int IoDepth() const { return m_ioDepth; }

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
    // Dumps the last scan found but could not read; each was told of as a warning.
    int UnreadableDumpCount() const;

    // Platform tree scan (platformscan.cpp). The scans give false when a stop request ended
    // them early; the catalogue then holds only what was scanned so far.
    bool ScanPlatforms();
    static qint64 AlignFirmSize(qint64 size);

    // Project folder scan and comparison (projectscan.cpp).
    bool ScanProjects();

    // Refresh and status report (refresh.cpp).
    void TestFolders();
    void BTestFolderClick();
    // The rules the window enables its buttons by and the companion refuses a batch by, as
    // the last refresh left them.
    TCommandCheck CanProcess() const { return m_canProcess; }
    TCommandCheck CanUpdate() const;

    // Folder selection (folderselection.cpp). A picked folder, or both, put in place and
    // what follows a pick: the log cleared, a refresh, and a message when a newly picked
    // platform root holds no firmware. An empty folder keeps the one in place.
    void ApplyPickedFolders(const QString& platformFolder, const QString& projectFolder);
    void BPlatformFolderClick();
    void BProjectFolderClick();

    // Start-address table (fmaincore.cpp, on top of fwstarttable.h).
    void NormalizeFwStartTable();
    void ShowFwStartTable();
    int FindFwStartIndex(const QString& prjFN) const;
    // Whether shut-down writes the table into the settings file. Bringing what start-up read
    // into shape is no change, so lines the table rejected or tidied stay in the file as the
    // user wrote them. A command that edits the table marks it; so does start-up when it
    // installs the built-in table for want of one, so that the next start reads it from the
    // file.
    void MarkFwStartChanged() { m_fwStartChanged = true; }
    bool FwStartChanged() const { return m_fwStartChanged; }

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
    // ProcessProjectFile in its two halves, so that a batch can run the file-system part of
    // the next entries while it shows and puts in place the one in hand.
    TFileWork PlanProjectFile(int index, bool updateMode) const;
    TProcessResult FinishProjectFile(int index, TProcessResult result, TStagedWrite& write);
    TCommandCheck CheckFolders(bool platformExists, bool firmwareFound) const;

    TFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    const TStopRequest* m_stop = nullptr;
    int m_ioDepth = 1;
    TCommandCheck m_canProcess;
    // What the platform scan could not judge, for the project scan that follows it.
    THeldNames m_heldNames;
    bool m_fwStartChanged = false;
    // The table's prefixes split once; rebuilt whenever sFwStart is not the table it was
    // built from.
    mutable QStringList m_matcherTable;
    mutable TFwStartMatcher m_matcher;
};

// The one line a stopped refresh writes in place of its report.
inline constexpr auto kRefreshStoppedLine =
    u"Stopped: the folders were not scanned to the end, so there is no report; press \"Test "
    u"Folder\" to scan them again.";

// Window texts that more than one front end shows.
inline constexpr auto kMainCaption = u"Generate Plexu-Projects for Tessamo [V1.3]";
