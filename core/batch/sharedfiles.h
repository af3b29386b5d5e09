#pragma once

#include "catalogue/platformrecord.h"
#include "fs/filesystem.h"

#include <QHash>
#include <QString>

// What a batch knows of the files under the project file names that several entries have
// (TPlatformRecord::FirstOfName). An entry of such a name that the scan found no file for
// replaces the file the scan matched to another entry of that name, or the one an entry
// before it put in place: those are the batch's own, not files that appeared after the scan.
// Anything else under the name still is.
class TSharedFiles
{
public:
    explicit TSharedFiles(const TPlatformList& list);

    // False when the entry must leave the file under its name alone: the scan matched the
    // name to an entry whose file is held, or did not read it.
    bool MayWrite(const TPlatformRecord& rec) const;

    // Puts the entry's save in place (TFileSystem::CommitSave), on what the batch knows of
    // the file under its name when the scan found none of its own. A save of a shared name
    // is staged with KeepPlacedStamp, so that the next one knows the file it put in place.
    void Commit(TFileSystem& fs, const TPlatformRecord& rec, TStagedSave& save);

private:
    // A file the batch knows under a name: the stamp it has, none when none is known.
    struct TKnown
    {
        TFileStamp Stamp;
        bool Held = false;
    };
    void Know(const TPlatformRecord& rec, TKnown known);

    // By the name as it stands, and the last one of each group, whatever its letter case.
    QHash<QString, TKnown> m_byName;
    QHash<int, TKnown> m_byGroup;
};
