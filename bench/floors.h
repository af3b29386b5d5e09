#pragma once

#include "benchtree.h"
#include "stopwatch.h"

// The least file-system work each job needs, done with plain POSIX calls in a tight loop.
// Each returns the time it took; the project folder must be in the given state before.
// With inFlight above 1, that many dumps (or folders, or orphans) are worked on at once,
// each dump's own calls still one after the other: what overlap allows where every call is
// a round trip.
TTiming RefreshFloor(const TBenchTree& tree, TProjectState state, int inFlight = 1);
TTiming AllFloor(const TBenchTree& tree, TProjectState state, int inFlight = 1);
TTiming UpdateFloor(const TBenchTree& tree, TProjectState state, int inFlight = 1);

// One flush of the project folder's file system to disk, as a batch ends with; right after
// the state was set, it has every file the state wrote to put on disk.
TTiming FlushFloor(const TBenchTree& tree);
