#pragma once

#include "catalogue/entryselection.h"
#include "catalogue/entrystate.h"
#include "fs/filesystem.h"

#include <QString>

#include <functional>

class TCatalogue;
class TFrontEnd;
class TSharedFiles;
class TFwStart;
class TWorkContext;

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
    // Why nothing is saved, in a few words, when it is an error; empty otherwise.
    QString Reason;
};

// The log line of an entry whose project file is left as it is, with the reason in brackets
// when one is given.
QString ProjectFileErrorLine(const QString& prjFN, const QString& reason = {});

// One entry of a batch, worked out in the batch's order: what it counts as, and either what
// it gives right away or the file-system part that gives it, which may run ahead on an I/O
// thread since it shows nothing and puts nothing in place.
struct TFileWork
{
    TProcessResult Result;
    TStagedWrite Ready;
    std::function<TStagedWrite()> Io;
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

    // Project file writer (projectwriter.cpp) and batch (batch.cpp).
    TProcessResult ProcessProjectFile(int index, bool updateMode);
    // A scope with a selection works on its entries only, by every rule of the whole batch.
    TBatchSummary ProcessProjectFiles(bool updateMode, const TBatchScope& scope = {});
    TBatchSummary CreateAll(const TBatchScope& scope = {});
    TBatchSummary Update(const TBatchScope& scope = {});

private:
    // ProcessProjectFile in its two halves, so that a batch can run the file-system part of
    // the next entries while it shows and puts in place the one in hand.
    TFileWork PlanProjectFile(int index, bool updateMode) const;
    TProcessResult FinishProjectFile(int index, TProcessResult result, TStagedWrite& write,
                                     TSharedFiles& shared);

    const TWorkContext& m_context;
    TFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    TCatalogue& m_catalogue;
    const TFwStart& m_fwStart;
};
