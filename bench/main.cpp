// Times the refresh and both batches on generated trees against the least file-system work
// the same jobs need, and the window's log against a plain list.

#include "benchtree.h"
#include "busyload.h"
#include "cataloguetablebench.h"
#include "companionrunner.h"
#include "floors.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "latencymode.h"
#include "recordingfrontend.h"
#include "startcheckbench.h"
#include "starttable/fwstarttable.h"
#include "stopwatch.h"
#include "tfmain.h"
#include "timedjobs.h"
#include "windowallbench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Runs the job once, on the calling thread, and returns its wall-clock seconds. The steady clock
// keeps a change of the system time out of the figures.
double Seconds(const std::function<void()>& job)
{
    const auto start = TClock::now();
    job();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// CPU seconds of this process and of its waited-for children so far.
double CpuSeconds()
{
    double total = 0;
    // RUSAGE_CHILDREN counts a child only once it has ended and been waited for, so a child still
    // running adds nothing yet and its whole CPU time arrives at once later.
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage
        {};
        ::getrusage(who, &usage);
        // User and kernel time together; the microseconds are scaled to seconds, so 2 s and 500000
        // us add 2.5.
        total += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                 double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Peak resident memory of this process since the last reset, in MiB; the reset lets each
// timed job report its own peak.
void ResetPeakMemory()
{
    // On Linux, writing 5 here sets the peak back to the current resident size, not to zero, so a
    // job's peak includes what the process already held. If the file cannot be opened, the earlier
    // peak stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Returns 0 when the file cannot be opened or has no such line; in the caller's std::max() that
// never beats a real figure.
double PeakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the text is read whole and split.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For a line such as "VmHWM: 20480 kB", mid(6) drops the label, trimmed() the padding, and
        // the first word, 20480 KiB, becomes 20.0 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Where the wall-clock time of one size goes.
struct TPhases
{
    // All phases are in seconds. This one includes the untimed walk that warms the fresh tree.
    double Generate = 0;
    // Covers the states set for tool, floor and flush runs; those set for the log and the
    // companion count in Log and Companion.
    double SetState = 0;
    double Tool = 0;
    // Holds the tries that pick a thread count as well as the runs that enter the medians, but not
    // the end-of-batch flushes.
    double Floor = 0;
    double Log = 0;
    double Companion = 0;
    double Cleanup = 0;
};

// The medians, in seconds, of one job in one state. RunSize() fills the fields by position, so
// their order has to match its initializer list.
struct TRow
{
    double Median = 0;
    double Floor = 0;
    double Cpu = 0;      // median CPU time of the job
    double FloorCpu = 0; // and of its floor
    double Parallel = 0; // the same calls on the threads that did them fastest
    // A ratio of 0 means there was no floor to compare with. A median of 30 ms over a floor of 20
    // ms gives 1.50.
    double Ratio() const { return Floor > 0 ? Median / Floor : 0; }
    double CpuRatio() const { return FloorCpu > 0 ? Cpu / FloorCpu : 0; }
    double ParallelRatio() const { return Parallel > 0 ? Median / Parallel : 0; }
};

// Empties the page cache, so that the next run reads the tree from the disk as the first
// refresh after a start of the computer does. Needs root.
bool DropPageCache()
{
    ::sync();
    // Only clean pages can be dropped, which is why sync() comes first and writes the dirty ones
    // out. The value 3 drops cached folder entries and inodes along with the file pages.
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    // QFile buffers the two bytes, so write() alone would report success even if the kernel
    // refused them; flush() brings that refusal to light.
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2 && drop.flush();
}

// The thread counts the parallel floor is tried with; the fastest one is timed.
constexpr int kFloorThreads[] = {2, 4, 8, 16};

// The companion on the tree as it stands.
TCompanionRun RunCompanionOn(const TBenchTree& tree, const QString& iniFile, const char* batch)
{
    // The companion is looked for beside the benchmark's own program. The paths go through
    // encodeName() because argv carries file names as bytes, not as UTF-16 text.
    std::vector<std::string> argv{QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                    QStringLiteral("/plexu-projects-cli"))
                                      .toStdString(),
                                  "--settings",
                                  QFile::encodeName(iniFile).toStdString(),
                                  "--platform",
                                  QFile::encodeName(tree.PlatformPath()).toStdString(),
                                  "--projects",
                                  QFile::encodeName(tree.ProjectPath()).toStdString()};
    // A null batch adds no argument; that run is the one reported as the refresh.
    if (batch)
        argv.emplace_back(batch);
    return TCompanionRunner::Run(argv);
}

// A negative count means there is no figure and comes back as -1, so any real peak wins in the
// caller's std::max(). 2048 KiB gives 2.0.
double PeakMiB(const TCompanionRun& run)
{
    return run.PeakKiB < 0 ? -1 : double(run.PeakKiB) / 1024.0;
}

// What main() needs of one size for the scaling table and the closing ratios. The arrays are
// indexed by int(TOperation), with refresh at 0, all at 1 and update at 2; another operation would
// need longer arrays.
struct TSizeFigures
{
    int Dumps = 0;
    // Stays false for a job that was not run in the outdated state; its row is then all zeros and
    // its ratios read 0.
    bool HaveOutdated[3] = {false, false, false};
    TRow Outdated[3];
    double PerDumpMicros[3] = {0, 0, 0};
};

template <typename T> bool Contains(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Seconds spent on each of the two steps of TimeWindowLog().
struct TWindowLogTimes
{
    double Append = 0;
    double Scroll = 0;
};

// Appends the refresh report to a shown window's log and lets it paint, as a user sees it;
// then scrolls to the top and back to the end, which lays out the blocks there.
TWindowLogTimes TimeWindowLog(const QString& folder, const QStringList& report)
{
    // Declared before the window that is given it, so it is destroyed after the window.
    TDefaultFileSystem fileSystem;
    TFMain window(folder + QStringLiteral("/bench-window"), fileSystem);
    window.show();
    // The window's first paint happens here, so that it does not count in the append time.
    QApplication::processEvents();
    TWindowLogTimes times;
    times.Append = Seconds([&] {
        for (const QString& line : report)
            window.AppendLog(line);
        // The flush and the pending events run inside the timed span, so the work they do is part
        // of the append figure.
        window.FlushLog();
        QApplication::processEvents();
    });
    QScrollBar& bar = *window.MDebug->verticalScrollBar();
    times.Scroll = Seconds([&] {
        // Events are processed after each jump. With both jumps made first, the view would already
        // be back at the end when it painted, and the layout at the top could be missed.
        bar.setValue(bar.minimum());
        QApplication::processEvents();
        bar.setValue(bar.maximum());
        QApplication::processEvents();
    });
    return times;
}

// Measures one size from start to end: it builds the tree, times every chosen job in every chosen
// state, then the flush, the log and the companion, and cleans up. Figures are printed as they
// come; only those of the outdated state are returned. Both dumps, a divisor, and runs, the number
// of samples, must be above 0.
TSizeFigures RunSize(int dumps, int runs, const TBenchOptions& options)
{
    const double cpuAtStart = CpuSeconds();
    const auto wallAtStart = TClock::now();
    TPhases phases;
    // Held by pointer so that deleting the folder can be timed as part of the clean-up. The X's
    // are replaced by random characters, so runs at the same time do not share a folder.
    auto base = std::make_unique<QTemporaryDir>(
        options.Folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/plexu-bench-XXXXXX")
                                 : options.Folder + QStringLiteral("/plexu-bench-XXXXXX"));
    std::printf("\n== %d dumps (%d runs each, medians) ==\n", dumps, runs);
    std::unique_ptr<TBenchTree> tree;
    phases.Generate = Seconds([&] { tree = std::make_unique<TBenchTree>(base->path(), dumps); });
    // The first walk of a fresh tree reads its folders from the disk; no timed run should.
    phases.Generate += RefreshFloor(*tree, TProjectState::Empty).Wall;
    std::printf("generated in %.1f s below %s\n", phases.Generate, qPrintable(base->path()));
    // In the headings, t/f is the tool against the floor, par the parallel floor, thr its thread
    // count, and r/par the tool's median over the parallel floor.
    std::printf("%-11s %-8s %10s %10s %6s %9s %13s %8s %8s %9s %4s %6s\n", "state", "job",
                "time ms", "floor ms", "ratio", "cpu ratio", "user ms t/f", "us/dump", "peak MiB",
                "par ms", "thr", "r/par");

    TSizeFigures figures;
    figures.Dumps = dumps;
    // Stays 0 if the options leave out the empty state or the refresh; the log part then uses a
    // time of its own.
    double emptyRefresh = 0;
    for (TProjectState state : options.States) {
        for (TOperation op : options.Jobs) {
            std::vector<double> times;
            std::vector<double> floors;
            std::vector<double> cpuTimes;
            std::vector<double> floorCpuTimes;
            std::vector<double> userTimes;
            std::vector<double> floorUserTimes;
            std::vector<double> parallelTimes;
            double peak = 0;
            const auto dropCache = [&options] {
                if (options.Cold)
                    DropPageCache();
            };
            // Each run sets its state anew, because the run before may have changed the files. The
            // peak is reset after that, so that a peak reached while setting the state is not
            // charged to the job.
            const auto runTool = [&] {
                phases.SetState += Seconds([&] { tree->SetState(state); });
                ResetPeakMemory();
                const TTiming tool = TimeOperation(*tree, op, nullptr, dropCache, options.IoDepth);
                peak = std::max(peak, PeakMemoryMiB());
                times.push_back(tool.Wall);
                cpuTimes.push_back(tool.Cpu);
                // Kernel is a part of Cpu, so the difference is the user time.
                userTimes.push_back(tool.Cpu - tool.Kernel);
                phases.Tool += tool.Wall;
                if (Writes(op, state))
                    tree->Touch();
            };
            // Mirrors the steps of runTool: set the state, drop the cache, run, touch after a
            // writing job. A step changed in one has to change in the other, or the ratios compare
            // unlike conditions.
            const auto timeFloor = [&](int threads) {
                phases.SetState += Seconds([&] { tree->SetState(state); });
                // Comes after the state is set, since setting it would bring files back into the
                // cache.
                dropCache();
                const TTiming floor = TimeFloor(*tree, op, state, threads);
                phases.Floor += floor.Wall;
                if (Writes(op, state))
                    tree->Touch();
                return floor;
            };
            const auto runFloor = [&] {
                const TTiming floor = timeFloor(1);
                floors.push_back(floor.Wall);
                floorCpuTimes.push_back(floor.Cpu);
                floorUserTimes.push_back(floor.Cpu - floor.Kernel);
            };
            // The same calls, taken from one queue by several threads: the count that did
            // them fastest in one try each is the one timed.
            int bestThreads = kFloorThreads[0];
            // 0 means that no count has been tried yet, so the first try is taken whatever it
            // took.
            double bestTry = 0;
            for (int threads : kFloorThreads) {
                // On a tie the smaller count stays, as the list rises and the comparison is
                // strict: 9 ms, 6 ms, 6 ms and 7 ms for 2, 4, 8 and 16 threads pick 4. The times
                // of these tries do not enter the medians.
                const double took = timeFloor(threads).Wall;
                if (bestTry == 0 || took < bestTry) {
                    bestTry = took;
                    bestThreads = threads;
                }
            }
            const auto runParallel = [&] { parallelTimes.push_back(timeFloor(bestThreads).Wall); };
            // Turn about, so that none always finds the caches as another left them.
            for (int r = 0; r < runs; ++r) {
                // In three runs, each of the three takes each place once: tool, floor, parallel;
                // then floor, parallel, tool; then parallel, tool, floor. With 7 runs the first
                // order comes three times and the others twice.
                switch (r % 3) {
                case 0:
                    runTool();
                    runFloor();
                    runParallel();
                    break;
                case 1:
                    runFloor();
                    runParallel();
                    runTool();
                    break;
                default:
                    runParallel();
                    runTool();
                    runFloor();
                    break;
                }
            }
            // Each field is the median of its own samples, so the ratios are ratios of medians,
            // not medians of the ratios of single runs.
            const TRow row{Median(times), Median(floors), Median(cpuTimes), Median(floorCpuTimes),
                           Median(parallelTimes)};
            // Seconds to microseconds per dump: 0.25 s for 10000 dumps is 25 us.
            const double perDump = row.Median * 1e6 / dumps;
            std::printf("%-11s %-8s %10.1f %10.1f %6.2f %9.2f %6.1f/%-6.1f %8.2f %8.1f %9.1f %4d "
                        "%6.2f\n",
                        StateName(state), OperationName(op), row.Median * 1e3, row.Floor * 1e3,
                        row.Ratio(), row.CpuRatio(), Median(userTimes) * 1e3,
                        Median(floorUserTimes) * 1e3, perDump, peak, row.Parallel * 1e3,
                        bestThreads, row.ParallelRatio());
            // Shows each row as soon as it is measured, even when the output goes to a pipe or a
            // file, where stdout would hold it back.
            std::fflush(stdout);
            if (state == TProjectState::Outdated) {
                figures.HaveOutdated[int(op)] = true;
                figures.Outdated[int(op)] = row;
                figures.PerDumpMicros[int(op)] = perDump;
            }
            // Kept for the log part, which sets the window's time against that of the refresh
            // behind the report.
            if (state == TProjectState::Empty && op == TOperation::Refresh)
                emptyRefresh = row.Median;
        }
    }

    // What the one flush that ends a batch costs once the batch has written its files.
    {
        std::vector<double> flushes;
        for (int r = 0; r < runs; ++r) {
            // The state is written again before every flush; a second flush straight after the
            // first would have little left to write.
            phases.SetState += Seconds([&] { tree->SetState(TProjectState::Outdated); });
            flushes.push_back(FlushFloor(*tree).Wall);
        }
        std::printf("end-of-batch flush (one syncfs after the outdated state was written): "
                    "%.1f ms\n",
                    Median(flushes) * 1e3);
    }

    // The report of a refresh over an empty project folder (every dump listed twice), into
    // the window and into a list.
    phases.Log = Seconds([&] {
        tree->SetState(TProjectState::Empty);
        QStringList report;
        // Run for its report lines. Its time is used only if the table held no refresh of the
        // empty state, and is then a single sample, not a median.
        const double refresh = TimeOperation(*tree, TOperation::Refresh, &report).Wall;
        if (emptyRefresh == 0)
            emptyRefresh = refresh;
        std::vector<double> windowTimes;
        std::vector<double> scrollTimes;
        std::vector<double> listTimes;
        for (int r = 0; r < runs; ++r) {
            const TWindowLogTimes window = TimeWindowLog(base->path(), report);
            windowTimes.push_back(window.Append);
            scrollTimes.push_back(window.Scroll);
            QStringList list;
            // The list starts empty in every run, so its growth is counted. QString shares its
            // text, so an append copies a reference and not the characters, which makes this a
            // very low bar for the window.
            listTimes.push_back(Seconds([&] {
                for (const QString& line : std::as_const(report))
                    list.append(line);
            }));
        }
        const double windowMedian = Median(windowTimes);
        const double listMedian = Median(listTimes);
        std::printf("log append of %lld lines: window %.1f ms, string list %.1f ms (%.1fx), the "
                    "refresh that made them %.1f ms; log to the top and back to the end %.1f ms\n",
                    static_cast<long long>(report.size()), windowMedian * 1e3, listMedian * 1e3,
                    listMedian > 0 ? windowMedian / listMedian : 0.0, emptyRefresh * 1e3,
                    Median(scrollTimes) * 1e3);
    });

    // The largest report (refresh over an empty folder) and a batch that writes and deletes,
    // each line on its way to a file before the next file changes.
    phases.Companion = Seconds([&] {
        // An empty settings file: the built-in table. One that is not there is an error.
        const QString ini = base->path() + QStringLiteral("/bench.ini");
        // Opening for writing creates the file. The temporary QFile closes it at the end of the
        // statement, before the companion is started.
        QFile(ini).open(QIODevice::WriteOnly);
        int failed = 0;
        double reportPeak = -1;
        double updatePeak = -1;
        std::vector<double> reportTimes;
        std::vector<double> updateTimes;
        for (int r = 0; r < runs; ++r) {
            tree->SetState(TProjectState::Empty);
            const TCompanionRun report = RunCompanionOn(*tree, ini, nullptr);
            tree->SetState(TProjectState::Outdated);
            const TCompanionRun update = RunCompanionOn(*tree, ini, "--update");
            tree->Touch();
            // Of the peaks the largest run counts, of the times the median. The start value of -1
            // remains if no run had a peak to give.
            reportPeak = std::max(reportPeak, PeakMiB(report));
            updatePeak = std::max(updatePeak, PeakMiB(update));
            reportTimes.push_back(report.Seconds);
            updateTimes.push_back(update.Seconds);
            // 1 is the batch's count of errors: one dump in twenty has no marker.
            for (const TCompanionRun& run : {report, update})
                if (run.Status != 0 && run.Status != 1)
                    failed = run.Status;
        }
        // Only the last failing status is kept. The figures are still printed after this warning.
        if (failed != 0)
            std::printf("companion run failed (status %d): its figures below do not count\n",
                        failed);
        std::printf("companion peak memory: refresh (empty) %.1f MiB, update (outdated) %.1f "
                    "MiB\n",
                    reportPeak, updatePeak);
        std::printf("companion time, output to a file: refresh (empty) %.1f ms, update "
                    "(outdated) %.1f ms\n",
                    Median(reportTimes) * 1e3, Median(updateTimes) * 1e3);
    });

    phases.Cleanup = Seconds([&] {
        // The tree goes first, while the folder it was built in still exists.
        tree.reset();
        base.reset();
    });
    const double wall = std::chrono::duration<double>(TClock::now() - wallAtStart).count();
    // The phases need not add up to the wall time, as the flushes, for one, belong to none of
    // them. The CPU figure sums all threads and the children waited for, so it can exceed the wall
    // time.
    std::printf("wall %.1f s, cpu %.1f s: generation %.1f, setting states %.1f, tool %.1f, "
                "floors %.1f, log %.1f, companion %.1f, clean-up %.1f\n",
                wall, CpuSeconds() - cpuAtStart, phases.Generate, phases.SetState, phases.Tool,
                phases.Floor, phases.Log, phases.Companion, phases.Cleanup);
    std::fflush(stdout);
    return figures;
}

// Returns the exit status for a wrong command line, so that main() can pass it straight on.
int Usage()
{
    std::fprintf(stderr,
                 "usage: plexu-projects-bench [--dumps N[,N...]] [--runs R] [--dir FOLDER]\n"
                 "                            [--states empty,up-to-date,outdated]\n"
                 "                            [--jobs refresh,all,update] [--latency-ms MS]\n"
                 "                            [--io-depth N] [--busy N] [--cold]\n"
                 "                            [--only start-check|catalogue-table|window-all]\n");
    return 2;
}

// Reads the arguments from left to right and stops with false at the first one it cannot take;
// options already read stay set, but main() then ends. A repeated option replaces its earlier
// value, while each --only adds its flag.
bool ParseOptions(const QStringList& args, TBenchOptions& options)
{
    // Starts at 1, since the first argument is the program's name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QStringLiteral("--cold")) {
            options.Cold = true;
            continue;
        }
        // Every option from here on needs a value, so one that stands last without it is an error.
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        if (arg == QStringLiteral("--dumps")) {
            // Lets the window-all mode tell sizes the user asked for from the default ones.
            options.SizesGiven = true;
            options.Sizes.clear();
            // "1000,20000" gives two sizes. An empty part, as in "1000,", does not parse as a
            // number and fails.
            for (const QString& n : value.split(u',')) {
                bool ok = false;
                options.Sizes.push_back(n.toInt(&ok));
                if (!ok || options.Sizes.back() <= 0)
                    return false;
            }
        } else if (arg == QStringLiteral("--runs")) {
            bool ok = false;
            options.Runs = value.toInt(&ok);
            // 0 is refused because main() takes a count that is not above 0 as "not given" and
            // picks its own.
            if (!ok || options.Runs <= 0)
                return false;
        } else if (arg == QStringLiteral("--latency-ms")) {
            bool ok = false;
            options.LatencyMs = value.toDouble(&ok);
            if (!ok || options.LatencyMs <= 0)
                return false;
        } else if (arg == QStringLiteral("--io-depth")) {
            bool ok = false;
            options.IoDepth = value.toInt(&ok);
            if (!ok || options.IoDepth < 1 || options.IoDepth > kMaxIoDepth)
                return false;
        } else if (arg == QStringLiteral("--busy")) {
            bool ok = false;
            options.Busy = value.toInt(&ok);
            // Unlike the other numbers, 0 is allowed here and means no load.
            if (!ok || options.Busy < 0 || options.Busy > 64)
                return false;
        } else if (arg == QStringLiteral("--only")) {
            if (value == QStringLiteral("catalogue-table"))
                options.CatalogueTableOnly = true;
            else if (value == QStringLiteral("start-check"))
                options.StartCheckOnly = true;
            else if (value == QStringLiteral("window-all"))
                options.WindowAllOnly = true;
            else
                return false;
        } else if (arg == QStringLiteral("--dir")) {
            options.Folder = value;
        } else if (arg == QStringLiteral("--states")) {
            // The list replaces the default states, and its order is the order in which they are
            // run.
            options.States.clear();
            for (const QString& name : value.split(u',')) {
                const auto it =
                    std::find_if(std::begin(kStates), std::end(kStates), [&name](TProjectState s) {
                        // Compared with the names that the table prints, so the option and the
                        // output cannot drift apart.
                        return name == QLatin1StringView(StateName(s));
                    });
                if (it == std::end(kStates))
                    return false;
                options.States.push_back(*it);
            }
        } else if (arg == QStringLiteral("--jobs")) {
            options.Jobs.clear();
            for (const QString& name : value.split(u',')) {
                const auto it = std::find_if(
                    std::begin(kOperations), std::end(kOperations), [&name](TOperation op) {
                        return name == QLatin1StringView(OperationName(op));
                    });
                if (it == std::end(kOperations))
                    return false;
                options.Jobs.push_back(*it);
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Others' work on a shared machine takes the cores away at random moments and spoils
    // wall-clock medians; a higher priority, where the user may take it, keeps most of that
    // out. The companion's helper inherits it.
    const bool raised = ::setpriority(PRIO_PROCESS, 0, -10) == 0;
    // Has to come after the priority is set, or the helper would not inherit it.
    TCompanionRunner::Start();
    // Lets the window run without a display. Qt reads the variable while QApplication is
    // constructed, so it must be set before; a platform the user chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TBenchOptions options;
    if (!ParseOptions(app.arguments(), options))
        return Usage();

    std::printf("priority: %s\n", raised ? "raised (nice -10)" : "normal");
    if (options.Cold) {
        // Tried once at the start so that a missing right ends the program; the later drops in
        // RunSize() do not look at the result.
        if (!DropPageCache()) {
            std::fprintf(stderr, "plexu-projects-bench: --cold cannot drop the page cache "
                                 "(/proc/sys/vm/drop_caches; it needs root)\n");
            return 2;
        }
        std::printf("cold: the page cache is dropped before every timed run\n");
    }
    // Declared outside the condition so that the load lasts until main() returns and covers
    // whichever mode runs below.
    std::optional<TBusyLoad> busy;
    if (options.Busy > 0) {
        std::printf("busy: %d other processes spinning\n", options.Busy);
        busy.emplace(options.Busy);
    }
    // The single-bench modes are tested in this order, and the first one that is set runs alone.
    if (options.StartCheckOnly) {
        PrintStartCheckFigures(options.Runs > 0 ? options.Runs : 3);
        return 0;
    }
    if (options.CatalogueTableOnly) {
        PrintCatalogueTableFigures(100000, options.Runs > 0 ? options.Runs : 5);
        return 0;
    }
    if (options.WindowAllOnly) {
        // Of several sizes given, only the last is used here.
        PrintWindowAllFigures(options.SizesGiven ? options.Sizes.back() : 60000,
                              options.Runs > 0 ? options.Runs : 3, options.Folder, options.IoDepth);
        return 0;
    }
    if (options.LatencyMs > 0)
        return RunLatencyMode(options);
    std::vector<TSizeFigures> all;
    for (int dumps : options.Sizes) {
        // Without --runs, sizes up to 10000 dumps get 7 runs and larger ones 3, which limits the
        // time a big tree takes.
        const int runs = options.Runs > 0 ? options.Runs : dumps <= 10000 ? 7 : 3;
        all.push_back(RunSize(dumps, runs, options));
    }

    if (all.size() > 1) {
        const TSizeFigures& first = all.front();
        std::printf("\nscaling (us per dump, outdated state; in brackets against %d dumps, the "
                    "tool's and the floor's):\n",
                    first.Dumps);
        // Growth against the first size: 24 us per dump now and 20 us then give 1.20. It is 0 when
        // the first size has no figure.
        const auto growth = [](double now, double then) { return then > 0 ? now / then : 0; };
        for (const TSizeFigures& f : all) {
            std::printf("%8d dumps:", f.Dumps);
            for (TOperation op : kOperations) {
                const int i = int(op);
                if (!f.HaveOutdated[i])
                    continue;
                // The floor's growth tells what the file system adds as the tree grows.
                const double floorNow = f.Outdated[i].Floor / f.Dumps;
                // In seconds per dump, while PerDumpMicros is in microseconds; the units cancel
                // out, as each growth divides like by like.
                const double floorThen = first.Outdated[i].Floor / first.Dumps;
                std::printf("  %s %.2f (%.2f/%.2f)", OperationName(op), f.PerDumpMicros[i],
                            growth(f.PerDumpMicros[i], first.PerDumpMicros[i]),
                            growth(floorNow, floorThen));
            }
            std::printf("\n");
        }
    }
    PrintStartCheckFigures(options.Runs > 0 ? options.Runs : 3);
    // The last size in the order given, which need not be the largest. A job that was not run in
    // the outdated state prints 0.00.
    const TSizeFigures& last = all.back();
    std::printf("ratios: refresh=%.2f all=%.2f update=%.2f parallel: refresh=%.2f all=%.2f "
                "update=%.2f\n",
                last.Outdated[0].Ratio(), last.Outdated[1].Ratio(), last.Outdated[2].Ratio(),
                last.Outdated[0].ParallelRatio(), last.Outdated[1].ParallelRatio(),
                last.Outdated[2].ParallelRatio());
    return 0;
}
