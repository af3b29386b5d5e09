#pragma once

#include "benchtree.h"
#include "stopwatch.h"
#include "work/iodepth.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The jobs the benchmark times, how it runs each through the core and its floor, and what
// a run was asked for.

enum class TOperation
{
    Refresh,
    All,
    Update,
};

constexpr TOperation kOperations[] = {TOperation::Refresh, TOperation::All, TOperation::Update};
constexpr TProjectState kStates[] = {TProjectState::Empty, TProjectState::UpToDate,
                                     TProjectState::Outdated};

const char* OperationName(TOperation op);

double Median(std::vector<double> samples);

// One run of an operation through the core, as the window would do it. A batch needs a
// refresh first, which is not timed; clockStarts, when given, is called as the clock starts.
// ioDepth: the file-system calls the core keeps in flight, as the front ends set it.
TTiming TimeOperation(const TBenchTree& tree, TOperation op, QStringList* report = nullptr,
                      const std::function<void()>& clockStarts = nullptr,
                      int ioDepth = kDefaultIoDepth);

TTiming TimeFloor(const TBenchTree& tree, TOperation op, TProjectState state, int inFlight = 1);

// Whether the job changes the project folder; the folder needs no rewriting after the others.
bool Writes(TOperation op, TProjectState state);

struct TBenchOptions
{
    std::vector<int> Sizes{10000};
    bool SizesGiven = false; // --dumps was given: --only window-all takes its last size
    int Runs = 0;
    std::vector<TProjectState> States{std::begin(kStates), std::end(kStates)};
    std::vector<TOperation> Jobs{std::begin(kOperations), std::end(kOperations)};
    QString Folder;       // where the temporary tree goes; the system's temporary folder if empty
    double LatencyMs = 0; // above 0: every file-system call of the jobs waits that long
    int IoDepth = kDefaultIoDepth;
    int Busy = 0;                // processes that keep a core each busy while the jobs are timed
    bool StartCheckOnly = false; // --only start-check: the start check's line and nothing else
    bool Cold = false;           // --cold: the page cache is dropped before every timed run
    bool CatalogueTableOnly = false; // --only catalogue-table: the window's table of entries
    bool WindowAllOnly = false;      // --only window-all: the window's thread during a long "All"
};
