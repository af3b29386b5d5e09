#pragma once

#include "catalogue/platformrecord.h"

#include <QString>
#include <QStringView>

// What a catalogue entry's project file is, as the last refresh found it and as a batch
// left it, for the window's table and the companion's report. The log says the same in
// lists; these say it per entry.
enum class TEntryState : quint8
{
    UpToDate,
    Missing,        // a dump without its project file: a batch creates it
    Outdated,       // the file differs from its dump in folder, search range or start
    Orphan,         // a project file whose dump is gone: a batch deletes it
    Held,           // the entry's type could not be told: nothing is done to its file
    DumpUnreadable, // the dump is there but cannot be read
    // What a batch did with the entry.
    Written,
    Patched,
    Deleted,
    Failed,
};
inline constexpr int kEntryStateCount = int(TEntryState::Failed) + 1;

// What a batch did with one entry it came to; None for one it left alone.
enum class TBatchOutcome : quint8
{
    None,
    Written,
    Patched,
    Deleted,
    Failed,
};

// The scan found the entry's project file differing from its dump in one way or more.
inline bool IsOutdated(const TPlatformRecord& rec)
{
    return rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
}

// The state as the scan left the entry.
TEntryState ScannedState(const TPlatformRecord& rec);
// The state once the batch's outcome, if any, is laid over the scan's.
TEntryState StateAfter(TEntryState scanned, TBatchOutcome outcome);

// The state in words, as the table shows it ("up to date", "missing" ...), and the stable
// key the companion's report names it by ("up_to_date", "missing" ...).
QString EntryStateText(TEntryState state);
QString EntryStateKey(TEntryState state);

// What an outdated entry differs in, in the update list's words ("Work Dir, Firm Size");
// the scan's reason for a held or unreadable entry; empty for the others.
QString ScannedReason(const TPlatformRecord& rec);

// An entry's camera and version: those of its dump's folder, <root>/<camera>/sub/<version>/;
// for an orphan, its file name's, split at the last underscore ("cam_1.00a.prj" gives "cam"
// and "1.00a"; a name without one is all camera).
struct TEntryName
{
    QStringView Camera;
    QStringView Version;
};
TEntryName EntryName(const TPlatformRecord& rec);
