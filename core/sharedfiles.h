#pragma once

#include "filesystem.h"
#include "platformrecord.h"

#include <QHash>
#include <QString>

// What a batch knows of the files under the project file names that several entries have
// (TPlatformRecord::FirstOfName). Each such entry's file replaces the one an earlier entry
// of that name put in place, or the one the scan matched to an earlier entry: those are the
// batch's own, not files that appeared after the scan. Anything else under the name still is.
class TSharedFiles
{
public:
    // In each entry's turn, before anything of it is put in place. False when the entry must
    // leave the file under its name alone: the scan matched it to an earlier entry whose
    // file is held, or did not read it.
    bool Take(const TPlatformRecord& rec);

    // Puts the entry's save in place (TFileSystem::CommitSave), on what the batch knows of
    // the file under its name when the scan found none of its own.
    void Commit(TFileSystem& fs, const TPlatformRecord& rec, TStagedSave& save);

private:
    // A file the batch knows under a name: the stamp it has, 0 when none is known.
    struct TKnown
    {
        TFileStamp Stamp = {};
        bool Held = false;
    };
    void Know(const TPlatformRecord& rec, TKnown known);

    // By the name as it stands, and the last one of each group, whatever its letter case.
    QHash<QString, TKnown> m_byName;
    QHash<int, TKnown> m_byGroup;
};
