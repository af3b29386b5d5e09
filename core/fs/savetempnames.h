#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// A save writes ".<name>.<tag>-<pid>-<count>.tmp" beside its target and renames it into
// place; a long name gives up the end of its stem, so that the temporary name fits wherever the
// name itself does. The tag stands for this host and its process-id namespace, so that a leftover
// can be told from the live temporary file of a batch on another machine sharing the folder, or in
// another container, whose process ids mean nothing here. The process's id and a count keep
// saves of this process apart; a leftover can still hold the name, so a save creates it
// exclusively and asks again.

// The temporary name of a save of the file called name, with a count no other save of this
// process has had. It is no longer than name, or than kShortSaveTempName units when name is
// shorter: a system's limit on names would otherwise refuse the temporary file of a name it
// takes. Where that needs it, the stem of name is cut at the end (whole characters only); its
// extension stays, since the scan tells leftovers by it, and so does what tells owners apart.
// In bytes of the system's encoding, or, for the portable back end, in the units its system
// counts names in (UTF-16 on Windows).
QByteArray SaveTempName(QByteArrayView name);
QString SaveTempName(QStringView name);

// What a temporary name may take whatever its file's name: room for the suffix of any owner
// and a part of the stem.
inline constexpr qsizetype kShortSaveTempName = 64;

// What the name of a project file's leftover tells of its owner.
struct TSaveLeftover
{
    bool IsLeftover = false; // the name is one a save makes
    bool Ours = false;       // made on this host, in this process-id namespace
    qint64 Pid = 0;
};

// Reads ".<name>.prj.<tag>-<pid>-<count>.tmp"; names of earlier versions, without the tag,
// are leftovers of an unknown owner.
TSaveLeftover ParseSaveLeftover(QStringView name);

// This process's id, as the temporary names carry it.
qint64 OwnProcessId();

// The tag of this host and process-id namespace: eight hexadecimal digits.
QByteArray OwnSaveTag();

// A temporary file of an owner we cannot ask is removed only when it is older than this: a
// batch stalled on a slow share is still alive after minutes.
inline constexpr int kOldestSaveSeconds = 24 * 60 * 60;

// Whether a leftover found in a scan goes: one of ours when its process is gone (or is this
// one, which saves nothing while it scans), any when it is older than kOldestSaveSeconds.
bool SaveLeftoverIsDead(const TSaveLeftover& leftover, bool processGone, qint64 ageSeconds);
