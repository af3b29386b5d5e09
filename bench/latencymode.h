#pragma once

#include "timedjobs.h"

// Times the jobs and their floors through a file system that waits options.LatencyMs on
// every call, as a network share does, and counts the calls each makes per dump. Skips,
// saying so, where this process may not mount one. Gives the exit status.
int RunLatencyMode(const TBenchOptions& options);
