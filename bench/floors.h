#pragma once

#include "benchtree.h"

// The least file-system work each job needs, done with plain POSIX calls in a tight loop.
// Each returns the seconds it took; the project folder must be in the given state before.
double RefreshFloor(const TBenchTree& tree, TProjectState state);
double AllFloor(const TBenchTree& tree, TProjectState state);
double UpdateFloor(const TBenchTree& tree, TProjectState state);
