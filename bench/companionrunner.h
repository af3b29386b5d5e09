#pragma once

#include <string>
#include <vector>

// Runs the companion and tells its peak memory. A process's peak counts the memory of the
// process it was forked from (posix_spawn shares it until the exec), so a companion started
// by the benchmark itself would report the benchmark's trees as its own. A small helper,
// forked before the benchmark grows, starts the companion instead.
class TCompanionRunner
{
public:
    // Forks the helper: call first thing in main.
    static void Start();

    // Runs the program with the arguments (argv[0] is the program), its output thrown away;
    // returns its peak resident memory in KiB, or -1 when it could not be run.
    static long PeakKiB(const std::vector<std::string>& argv);
};
