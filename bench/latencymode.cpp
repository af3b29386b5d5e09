/*
 * Times the tool's jobs and two floors, one serial and one with 16 calls in flight, through a
 * mounted file system that waits on each call, then prints times, ratios and calls per dump. For
 * each size, RunSize builds a tree, mounts the file system over it and runs the three runners in
 * turn for each state and job. The mount's wait is shared by everything that goes through it, so a
 * run sets it to zero while it prepares the tree and to the asked latency just before the measured
 * work. The closing ratio lines use the outdated state of the last size alone.
 */
#include "latencymode.h"

#include "floors.h"
#include "latencyfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// As many calls in flight as the tool is meant to keep.
constexpr int kInFlight = 16;

// The values index the Seconds, Calls, samples and phase arrays, so they must count up from 0
// without gaps, with kRunners last.
enum TRunner
{
    kTool,
    kSerialFloor,
    kParallelFloor,
    kRunners
};

// Seconds holds medians over the runs, but Calls holds the counts of each runner's latest run,
// since every run overwrites them.
struct TLatencyRow
{
    double Seconds[kRunners] = {0, 0, 0};
    TFsCounts Calls[kRunners];

    // Gives 0 where the floor has no time, which also covers a row never filled in. A tool at 0.30
    // s against a floor at 0.20 s gives 1.50.
    double Ratio(TRunner floor) const
    {
        return Seconds[floor] > 0 ? Seconds[kTool] / Seconds[floor] : 0;
    }
};

// Both arrays are indexed by int(op), so the operations must keep the values 0 to 2.
struct TLatencySize
{
    int Dumps = 0;
    bool HaveOutdated[3] = {false, false, false};
    TLatencyRow Outdated[3];
};

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The calls of each kind per dump, leaving out the kinds too rare to show (such as the one
// open of the project folder that a batch's flush takes).
void PrintCalls(const char* who, const TFsCounts& calls, int dumps)
{
    std::printf("    %-14s %6.2f:", who, double(calls.Total()) / dumps);
    for (int c = 0; c < kFsCalls; ++c) {
        const double perDump = double(calls.Calls[size_t(c)]) / dumps;
        // Below 0.005 the figure would print as 0.00: with 1000 dumps, 4 calls are left out and 5
        // are shown. The total still includes the omitted kinds but not the forgets, so the kinds
        // need not add up to it.
        if (perDump >= 0.005)
            std::printf(" %s %.2f", FsCallName(TFsCall(c)), perDump);
    }
    std::printf("\n");
}

// Every operation gets an entry, so the line keeps its shape; one not measured in the outdated
// state shows 0.00.
void PrintRatios(const char* label, const TLatencySize& size, TRunner floor)
{
    std::printf("%s", label);
    for (TOperation op : kOperations) {
        std::printf(" %s=%.2f", OperationName(op),
                    size.HaveOutdated[int(op)] ? size.Outdated[int(op)].Ratio(floor) : 0.0);
    }
    std::printf("\n");
}

TLatencySize RunSize(int dumps, int runs, const TBenchOptions& options)
{
    // Rounded to whole microseconds, so 0.25 ms becomes 250 and anything under half a microsecond
    // becomes no wait.
    const auto latency = std::chrono::microseconds(std::llround(options.LatencyMs * 1000));
    const auto startOfSize = TClock::now();
    double phase[kRunners] = {0, 0, 0};
    double setState = 0;

    QTemporaryDir base((options.Folder.isEmpty() ? QDir::tempPath() : options.Folder) +
                       QStringLiteral("/plexu-bench-XXXXXX"));
    if (!base.isValid())
        throw std::runtime_error("cannot make a folder below " + QDir::tempPath().toStdString());
    const QString share = base.path() + QStringLiteral("/share");
    const QString disk = base.path() + QStringLiteral("/disk");
    QDir().mkpath(share);
    std::printf("\n== %d dumps, %g ms per call (%d runs each, medians) ==\n", dumps,
                options.LatencyMs, runs);
    auto startOfPhase = TClock::now();
    TBenchTree tree(share, dumps, disk);
    // Declared after base and tree, so it is destroyed first: the mount is gone before the
    // temporary folder around it is removed. It starts without a wait, so the warm-up walk below
    // is not slowed.
    TLatencyFs fs(QFile::encodeName(disk).toStdString(), QFile::encodeName(share).toStdString(),
                  std::chrono::microseconds(0));
    // Reads the folders from the disk once, so that no timed run does.
    RefreshFloor(tree, TProjectState::Empty);
    std::printf("generated in %.1f s below %s, mounted at %s\n", SecondsSince(startOfPhase),
                qPrintable(disk), qPrintable(share));
    std::printf("%-11s %-8s %10s %10s %10s %6s %6s  %s\n", "state", "job", "time ms", "floor ms",
                "16 ms", "ratio", "r/16", "calls per dump: total, by kind");

    TLatencySize figures;
    figures.Dumps = dumps;
    for (TProjectState state : options.States) {
        for (TOperation op : options.Jobs) {
            std::vector<double> samples[kRunners];
            TLatencyRow row;
            const auto run = [&](TRunner runner) {
                startOfPhase = TClock::now();
                // Only the timed calls go through the share at its latency.
                fs.SetLatency(std::chrono::microseconds(0));
                tree.SetState(state);
                setState += SecondsSince(startOfPhase);
                startOfPhase = TClock::now();
                TFsCounts before;
                // The order matters. Late releases from setting the state must be answered before
                // the snapshot, or they would count towards the job, and they should not be made
                // to wait at the new latency.
                const auto clockStarts = [&] {
                    fs.WaitForReleases();
                    fs.SetLatency(latency);
                    before = fs.Counts();
                };
                double seconds = 0;
                if (runner == kTool) {
                    seconds = TimeOperation(tree, op, nullptr, clockStarts, options.IoDepth).Wall;
                } else {
                    clockStarts();
                    seconds =
                        TimeFloor(tree, op, state, runner == kSerialFloor ? 1 : kInFlight).Wall;
                }
                // The job's own late releases belong to its counts. The time was taken before this
                // wait, so it lengthens the phase total but not the sample.
                fs.WaitForReleases();
                row.Calls[runner] = fs.Counts() - before;
                samples[runner].push_back(seconds);
                phase[runner] += SecondsSince(startOfPhase);
                if (Writes(op, state))
                    tree.Touch();
            };
            // Turn about, so that none always finds the disk as another left it.
            for (int r = 0; r < runs; ++r) {
                // The starting runner moves on by one each round: 0 1 2, then 1 2 0, then 2 0 1.
                for (int k = 0; k < kRunners; ++k)
                    run(TRunner((k + r) % kRunners));
            }
            for (int k = 0; k < kRunners; ++k)
                row.Seconds[k] = Median(samples[k]);
            std::printf("%-11s %-8s %10.1f %10.1f %10.1f %6.2f %6.2f\n", StateName(state),
                        OperationName(op), row.Seconds[kTool] * 1e3,
                        row.Seconds[kSerialFloor] * 1e3, row.Seconds[kParallelFloor] * 1e3,
                        row.Ratio(kSerialFloor), row.Ratio(kParallelFloor));
            PrintCalls("tool", row.Calls[kTool], dumps);
            PrintCalls("floor", row.Calls[kSerialFloor], dumps);
            // Concurrent path walks may make a few calls more or fewer than the serial run;
            // only a difference that shows is worth its line.
            const auto perDump = [dumps](const TFsCounts& calls) {
                // Compares in hundredths, the precision that is printed: over 1000 dumps, 2100 and
                // 2103 calls both give 210, while 2110 gives 211 and earns the extra line.
                return std::llround(100.0 * double(calls.Total()) / dumps);
            };
            if (perDump(row.Calls[kParallelFloor]) != perDump(row.Calls[kSerialFloor]))
                PrintCalls("floor, 16", row.Calls[kParallelFloor], dumps);
            std::fflush(stdout);
            if (state == TProjectState::Outdated) {
                figures.HaveOutdated[int(op)] = true;
                figures.Outdated[int(op)] = row;
            }
        }
    }
    std::printf("wall %.1f s: tool %.1f, floor %.1f, floor with 16 in flight %.1f, setting "
                "states %.1f\n",
                SecondsSince(startOfSize), phase[kTool], phase[kSerialFloor], phase[kParallelFloor],
                setState);
    return figures;
}

} // namespace

int RunLatencyMode(const TBenchOptions& options)
{
    std::string why;
    if (!TLatencyFs::CanMount(why)) {
        std::printf("latency mode skipped: %s\n", why.c_str());
        return 0;
    }
    try {
        TLatencySize last;
        // Each size replaces the figures of the one before. Without a given number of runs, one is
        // made.
        for (int dumps : options.Sizes)
            last = RunSize(dumps, options.Runs > 0 ? options.Runs : 1, options);
        PrintRatios("ratios against 16 in flight:", last, kParallelFloor);
        PrintRatios("ratios:", last, kSerialFloor);
    } catch (const TMountError& error) {
        // Must stand before the std::exception handler, which would also catch this type and turn
        // a skipped mode into status 1.
        std::printf("latency mode skipped: %s\n", error.what());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
