/*
 * Runs one benchmark job through the core and times it, or passes the same job to its floor
 * function. Each timed run builds its own front end, file system and core, so these objects carry
 * nothing over to the next run. The tree on disk is shared between runs, and Writes tells which
 * jobs alter it.
 */
#include "timedjobs.h"
#include "fs/defaultfilesystem.h"

#include "floors.h"
#include "fmaincore.h"
#include "fs/filesystem.h"
#include "recordingfrontend.h"

#include <algorithm>

const char* OperationName(TOperation op)
{
    switch (op) {
    case TOperation::Refresh:
        return "refresh";
    case TOperation::All:
        return "all";
    case TOperation::Update:
        return "update";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    // An even count takes the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2
    // + 3) / 2 = 2.5.
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

TTiming TimeOperation(const TBenchTree& tree, TOperation op, QStringList* report,
                      const std::function<void()>& clockStarts, int ioDepth)
{
    // The window's label width and a plain font's average character width.
    TRecordingFrontEnd frontEnd;
    frontEnd.LabelWidthPixels = 560;
    frontEnd.PixelsPerCharacter = 6;
    TDefaultFileSystem fileSystem;
    TFMainCore core(frontEnd, fileSystem);
    // The empty table brought into shape is the built-in one, as a start without settings has.
    core.FwStart().NormalizeFwStartTable();
    core.Context().SetIoDepth(ioDepth);
    core.Catalogue().SetPlatformPath(tree.PlatformPath());
    core.Catalogue().SetProjectPath(tree.ProjectPath());
    TTiming timing;
    if (op == TOperation::Refresh) {
        // Called before the stopwatch exists, so the callback's own time is not counted.
        if (clockStarts)
            clockStarts();
        const TStopwatch watch;
        core.Catalogue().TestFolders();
        timing = watch.Elapsed();
    } else {
        core.Catalogue().TestFolders();
        if (clockStarts)
            clockStarts();
        const TStopwatch watch;
        // Only All and Update get here, so false means All.
        core.Batch().ProcessProjectFiles(op == TOperation::Update);
        timing = watch.Elapsed();
    }
    // Copied after the time is taken, so a long log does not lengthen it.
    if (report)
        *report = frontEnd.Log;
    return timing;
}

TTiming TimeFloor(const TBenchTree& tree, TOperation op, TProjectState state, int inFlight)
{
    switch (op) {
    case TOperation::Refresh:
        return RefreshFloor(tree, state, inFlight);
    case TOperation::All:
        return AllFloor(tree, state, inFlight);
    case TOperation::Update:
        break;
    }
    return UpdateFloor(tree, state, inFlight);
}

bool Writes(TOperation op, TProjectState state)
{
    // All counts as writing even on an up-to-date tree, where Update does not; Refresh never does.
    return op == TOperation::All || (op == TOperation::Update && state != TProjectState::UpToDate);
}
