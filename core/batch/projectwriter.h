#pragma once

#include "batch/sharedfiles.h"
#include "catalogue/entrystate.h"
#include "fs/filesystem.h"
#include "work/iopool.h"

#include <QString>

class TCatalogue;
class TFwStart;
class TReplacedFiles;
class TWorkContext;

// One firmware entry's project file on its way through a batch: whether it counts in the
// summary, decided in the batch's order, and what writing it gives: a save to put in place,
// with the line that logs it, or only a line saying why nothing is saved.
struct TProjectWrite
{
    bool Counts = false;
    TStagedSave Save;
    QString Line;
    // Why nothing is saved, in a few words, when it is an error; empty otherwise.
    QString Reason;
};

// The log line of an entry whose project file is left as it is, with the reason in brackets
// when one is given.
QString ProjectFileErrorLine(const QString& prjFN, const QString& reason = {});

// The project files of one batch's firmware entries, written afresh or patched. Each entry is
// planned in the batch's order. The file-system part of writing it (the dump's head read, the
// old file read, the new content written beside it) shows nothing and puts nothing in place,
// so it may run ahead on an I/O thread; the save is put in place and its line logged in the
// entry's turn.
class TProjectWriter
{
public:
    using TPlanned = TOrderedPipeline<TProjectWrite>::TPlanned;

    TProjectWriter(const TWorkContext& context, const TCatalogue& catalogue,
                   const TFwStart& fwStart, bool updateMode);

    // What the entry gives at once, or with the file-system part that completes it. Raises
    // when the table has no start for it.
    TPlanned Plan(int index) const;
    // Puts the entry's save in place and logs its line: None for an entry that does not
    // count, Failed for one that counts but was not written, with the write's Reason. The
    // file it replaces is let go of through replaced, when given.
    TBatchOutcome Finish(int index, TProjectWrite& write, TReplacedFiles* replaced = nullptr);

private:
    const TWorkContext& m_context;
    const TCatalogue& m_catalogue;
    const TFwStart& m_fwStart;
    const bool m_updateMode;
    TSharedFiles m_shared;
};
