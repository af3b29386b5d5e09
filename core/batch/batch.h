#pragma once

#include "catalogue/entryselection.h"
#include "catalogue/entrystate.h"
#include "work/workcontext.h"

#include <QString>

#include <functional>

class TCatalogue;
class TFileSystem;
class TFrontEnd;
class TFwStart;
class TReplacedFiles;

// What the project file writer did with one entry: whether it counts in the batch's summary,
// and whether its project file was written (a counted entry that was not is an error).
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

// What a batch works on, and who hears what it did with each entry. The outcome is told in
// the entry's turn, on the batch's thread, for each entry written, patched, deleted or
// failed on, with the reason of a failure.
struct TBatchScope
{
    TEntrySelection Selection;
    std::function<void(int index, TBatchOutcome outcome, const QString& reason)> Outcome;
};

// "All" and "Update": the project files written, patched or deleted from the catalogue as
// the last refresh left it, with the starts the table gives.
class TBatch
{
public:
    TBatch(const TWorkContext& context, TCatalogue& catalogue, const TFwStart& fwStart);

    // The project file writer (TProjectWriter) on one firmware entry, as a batch does it.
    TProcessResult ProcessProjectFile(int index, bool updateMode);
    // A scope with a selection works on its entries only, by every rule of the whole batch.
    TBatchSummary ProcessProjectFiles(bool updateMode, const TBatchScope& scope = {});
    TBatchSummary CreateAll(const TBatchScope& scope = {});
    TBatchSummary Update(const TBatchScope& scope = {});

private:
    // The scope's entries in catalogue order, until the first error or a stop.
    TBatchSummary ProcessEntries(bool updateMode, const TBatchScope& scope);
    // A project file whose firmware folder is gone; the reason of a failure in reason.
    TBatchOutcome DeleteOrphan(const TPlatformRecord& rec, TReplacedFiles& replaced,
                               QString& reason);

    TFrontEnd& FrontEnd() const { return m_context.FrontEnd(); }
    TFileSystem& FileSystem() const { return m_context.FileSystem(); }

    const TWorkContext& m_context;
    TCatalogue& m_catalogue;
    const TFwStart& m_fwStart;
};
