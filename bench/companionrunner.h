#pragma once

#include <string>
#include <vector>

// What one run of the companion took.
struct TCompanionRun
{
    long PeakKiB = -1;  // -1 when it could not be run
    double Seconds = 0; // wall-clock, from the start to the end of the process
    int Status = -1;    // its exit status; -1 when it did not exit
};

// Runs the companion and tells its peak memory and its time. A process's peak counts the
// memory of the process it was forked from (posix_spawn shares it until the exec), so a
// companion started by the benchmark itself would report the benchmark's trees as its own. A
// small helper, forked before the benchmark grows, starts the companion instead.
class TCompanionRunner
{
public:
    // Forks the helper: call first thing in main.
    static void Start();

    // Runs the program with the arguments (argv[0] is the program): its standard output goes
    // to a file, as a script's "> log" sends it, and its standard error is thrown away.
    static TCompanionRun Run(const std::vector<std::string>& argv);
};
