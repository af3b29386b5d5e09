// Times the refresh and both batches on generated trees against the least file-system work
// the same jobs need, and the window's log against a plain list.

#include "benchtree.h"
#include "filesystem.h"
#include "floors.h"
#include "fmaincore.h"
#include "fwstarttable.h"
#include "keepingfrontend.h"
#include "tfmain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

enum class TOperation
{
    Refresh,
    All,
    Update,
};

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
    return "?";
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double Seconds(const std::function<void()>& job)
{
    const auto start = TClock::now();
    job();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// One run of an operation through the core, as the window would do it.
double TimeOperation(const TBenchTree& tree, TOperation op, QStringList* report = nullptr)
{
    TKeepingFrontEnd frontEnd;
    TFileSystem fileSystem;
    TFMainCore core(frontEnd, fileSystem);
    core.sFwStart = BuiltInFwStartTable();
    core.iniFwStart = false;
    core.PlatformInfo.PlatformPath = tree.PlatformPath();
    core.PlatformInfo.ProjectPath = tree.ProjectPath();
    double seconds = 0;
    if (op == TOperation::Refresh) {
        seconds = Seconds([&] { core.TestFolders(); });
    } else {
        core.TestFolders();
        seconds = Seconds([&] { core.ProcessProjectFiles(op == TOperation::Update); });
    }
    if (report)
        *report = frontEnd.Log;
    return seconds;
}

double TimeFloor(const TBenchTree& tree, TOperation op, TProjectState state)
{
    switch (op) {
    case TOperation::Refresh:
        return RefreshFloor(tree, state);
    case TOperation::All:
        return AllFloor(tree, state);
    case TOperation::Update:
        break;
    }
    return UpdateFloor(tree, state);
}

struct TRow
{
    double Median = 0;
    double Floor = 0;
    double Ratio() const { return Floor > 0 ? Median / Floor : 0; }
};

// Peak resident memory of the companion running "Update" on the tree, in MiB.
double CompanionPeakMiB(const TBenchTree& tree, const QString& iniFile)
{
    const QByteArray cli = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/plexu-projects-cli"));
    const QByteArray settings = QFile::encodeName(iniFile);
    const QByteArray platform = QFile::encodeName(tree.PlatformPath());
    const QByteArray projects = QFile::encodeName(tree.ProjectPath());
    std::vector<char*> argv{const_cast<char*>(cli.constData()),
                            const_cast<char*>("--settings"),
                            const_cast<char*>(settings.constData()),
                            const_cast<char*>("--platform"),
                            const_cast<char*>(platform.constData()),
                            const_cast<char*>("--projects"),
                            const_cast<char*>(projects.constData()),
                            const_cast<char*>("--update"),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, cli.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    struct rusage usage
    {};
    if (::wait4(pid, &status, 0, &usage) < 0)
        return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

struct TSizeFigures
{
    int Dumps = 0;
    TRow Outdated[3];
    double PerDumpMicros[3] = {0, 0, 0};
};

TSizeFigures RunSize(int dumps, int runs)
{
    QTemporaryDir base;
    std::printf("\n== %d dumps (%d runs each, medians) ==\n", dumps, runs);
    TBenchTree* treePtr = nullptr;
    const double generation = Seconds([&] { treePtr = new TBenchTree(base.path(), dumps); });
    std::unique_ptr<TBenchTree> tree(treePtr);
    std::printf("generated in %.1f s\n", generation);
    std::printf("%-11s %-8s %11s %11s %7s %9s\n", "state", "job", "time ms", "floor ms", "ratio",
                "us/dump");

    TSizeFigures figures;
    figures.Dumps = dumps;
    double emptyRefresh = 0;
    for (TProjectState state :
         {TProjectState::Empty, TProjectState::UpToDate, TProjectState::Outdated}) {
        for (TOperation op : {TOperation::Refresh, TOperation::All, TOperation::Update}) {
            std::vector<double> times;
            std::vector<double> floors;
            for (int r = 0; r < runs; ++r) {
                tree->SetState(state);
                times.push_back(TimeOperation(*tree, op));
                tree->SetState(state);
                floors.push_back(TimeFloor(*tree, op, state));
            }
            TRow row{Median(times), Median(floors)};
            const double perDump = row.Median * 1e6 / dumps;
            std::printf("%-11s %-8s %11.1f %11.1f %7.2f %9.2f\n", StateName(state),
                        OperationName(op), row.Median * 1e3, row.Floor * 1e3, row.Ratio(), perDump);
            if (state == TProjectState::Outdated) {
                figures.Outdated[int(op)] = row;
                figures.PerDumpMicros[int(op)] = perDump;
            }
            if (state == TProjectState::Empty && op == TOperation::Refresh)
                emptyRefresh = row.Median;
        }
    }

    // The report of a refresh over an empty project folder, into the window and into a list.
    tree->SetState(TProjectState::Empty);
    QStringList report;
    TimeOperation(*tree, TOperation::Refresh, &report);
    std::vector<double> windowTimes;
    std::vector<double> listTimes;
    TFileSystem fileSystem;
    for (int r = 0; r < runs; ++r) {
        TFMain window(base.path() + QStringLiteral("/bench-window"), fileSystem);
        windowTimes.push_back(Seconds([&] {
            for (const QString& line : std::as_const(report))
                window.AppendLog(line);
            window.FlushLog();
        }));
        QStringList list;
        listTimes.push_back(Seconds([&] {
            for (const QString& line : std::as_const(report))
                list.append(line);
        }));
    }
    std::printf("log append of %lld lines: window %.1f ms, string list %.1f ms, the refresh that "
                "made them %.1f ms\n",
                static_cast<long long>(report.size()), Median(windowTimes) * 1e3,
                Median(listTimes) * 1e3, emptyRefresh * 1e3);

    tree->SetState(TProjectState::Outdated);
    std::printf("companion peak memory (update, outdated): %.1f MiB\n",
                CompanionPeakMiB(*tree, base.path() + QStringLiteral("/bench.ini")));
    return figures;
}

int Usage()
{
    std::fprintf(stderr, "usage: plexu-projects-bench [--dumps N[,N...]] [--runs R]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<int> sizes{10000};
    int runs = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dumps") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[++i].split(u',')) {
                bool ok = false;
                sizes.push_back(n.toInt(&ok));
                if (!ok || sizes.back() <= 0)
                    return Usage();
            }
        } else if (args[i] == QStringLiteral("--runs") && i + 1 < args.size()) {
            bool ok = false;
            runs = args[++i].toInt(&ok);
            if (!ok || runs <= 0)
                return Usage();
        } else {
            return Usage();
        }
    }

    std::vector<TSizeFigures> all;
    for (int dumps : sizes)
        all.push_back(RunSize(dumps, runs > 0 ? runs : dumps <= 10000 ? 5 : 3));

    if (all.size() > 1) {
        std::printf("\nscaling (us per dump, outdated state):\n");
        for (const TSizeFigures& f : all)
            std::printf("%8d dumps: refresh %.2f  all %.2f  update %.2f\n", f.Dumps,
                        f.PerDumpMicros[0], f.PerDumpMicros[1], f.PerDumpMicros[2]);
    }
    const TSizeFigures& last = all.back();
    std::printf("ratios: refresh=%.2f all=%.2f update=%.2f\n", last.Outdated[0].Ratio(),
                last.Outdated[1].Ratio(), last.Outdated[2].Ratio());
    return 0;
}
