#include "windowallbench.h"

#include "accessiblewalk.h"
#include "benchtree.h"
#include "fs/defaultfilesystem.h"
#include "messagebox.h"
#include "tfmain.h"
#include "timedjobs.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kIdleWalks = 200;

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The sample at or above the share of all samples (1 the largest).
double Percentile(std::vector<double> samples, double share)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t rank = size_t(share * double(samples.size() - 1) + 0.5);
    return samples[std::min(rank, samples.size() - 1)];
}

// What the window's thread did while the work ran, over every run of one way of working.
struct TResponsiveness
{
    std::vector<double> Walks; // seconds each walk took
    std::vector<double> Lags;  // seconds from posting a zero timer to its call
    // The lag of the timer that waited for the end of the command to be shown (the table's
    // outcomes, the last of the log), apart: it is no wait of the window's during the work.
    std::vector<double> Ends;
    std::vector<double> Batches;
    int Nodes = 0;
    int Written = 0; // the files the last batch reported written, to show it did its work
};

// Walks and posts one zero timer after another on the window's thread until work stops
// running, or for the given number of walks while the window is idle.
void Watch(TFMain& window, TResponsiveness& into, int idleWalks = 0)
{
    for (int walk = 0; idleWalks > 0 ? walk < idleWalks : window.IsWorking(); ++walk) {
        const auto walkStart = TClock::now();
        into.Nodes = WalkAccessibleTree(&window).Nodes;
        into.Walks.push_back(SecondsSince(walkStart));
        // Whatever the worker handed to the window meanwhile (log lines, progress) comes
        // first; the timer's lag is what the next request of a reader, or a click, waits.
        bool called = false;
        const auto posted = TClock::now();
        QTimer::singleShot(0, &window, [&] {
            into.Lags.push_back(SecondsSince(posted));
            called = true;
        });
        while (!called)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Puts what the state's writing left in memory on the disk before the clock starts, so that
// the batch's closing flush pays for its own files only.
void FlushStateToDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

int FilesWritten(TFMain& window)
{
    static const QString kOk = u"Files OK       : "_s;
    const QStringList lines = window.LogLines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(kOk))
            return line->mid(kOk.size()).toInt();
    return 0;
}

// One "All" pressed in a window pointed at the tree and refreshed, as a user does it.
void RunAllInWindow(TBenchTree& tree, const QString& folder, int ioDepth, TResponsiveness& into,
                    TResponsiveness& idle)
{
    tree.SetState(TProjectState::UpToDate);
    TDefaultFileSystem fileSystem;
    TFMain window(folder + u"/bench-window"_s, fileSystem);
    window.show();
    QApplication::processEvents();
    window.Core().Context().SetIoDepth(ioDepth);
    window.Core().Catalogue().SetPlatformPath(tree.PlatformPath());
    window.Core().Catalogue().SetProjectPath(tree.ProjectPath());
    window.BTestFolderClick();
    window.WaitForWork();
    // The first walk makes the interfaces that later ones find made, as a reader's first
    // look at a window does; the same window with nothing running tells what the work adds.
    WalkAccessibleTree(&window);
    Watch(window, idle, kIdleWalks);
    FlushStateToDisk(tree.ProjectPath());
    const auto start = TClock::now();
    window.BCreateAllClick();
    Watch(window, into);
    into.Batches.push_back(SecondsSince(start));
    into.Ends.push_back(into.Lags.back());
    into.Lags.pop_back();
    window.WaitForWork();
    into.Written = FilesWritten(window);
    tree.Touch();
}

void PrintLine(const char* name, const TResponsiveness& r)
{
    std::printf("%-19s %6zu walks of %d nodes: median %6.2f p99 %6.2f max %6.2f ms; timer lag "
                "median %6.2f p99 %6.2f max %6.2f ms",
                name, r.Walks.size(), r.Nodes, Median(r.Walks) * 1e3,
                Percentile(r.Walks, 0.99) * 1e3, Percentile(r.Walks, 1) * 1e3, Median(r.Lags) * 1e3,
                Percentile(r.Lags, 0.99) * 1e3, Percentile(r.Lags, 1) * 1e3);
    if (!r.Ends.empty())
        std::printf("; end shown, median %.2f max %.2f ms", Median(r.Ends) * 1e3,
                    Percentile(r.Ends, 1) * 1e3);
    if (!r.Batches.empty()) {
        // Each run's: on a disk that others write to as well, a batch's time varies a lot from
        // run to run.
        std::printf("; batch median %.2f s (", Median(r.Batches));
        for (size_t run = 0; run < r.Batches.size(); ++run)
            std::printf("%s%.2f", run > 0 ? ", " : "", r.Batches[run]);
        std::printf("), %d files written", r.Written);
    }
    std::printf("\n");
}

void PrintSummaryPart(const TResponsiveness& r, const char* name)
{
    std::printf("walk median/p99/max %.2f/%.2f/%.2f ms, timer lag median/p99/max "
                "%.2f/%.2f/%.2f ms, end shown %.2f ms, batch %.1f s (%s)",
                Median(r.Walks) * 1e3, Percentile(r.Walks, 0.99) * 1e3,
                Percentile(r.Walks, 1) * 1e3, Median(r.Lags) * 1e3, Percentile(r.Lags, 0.99) * 1e3,
                Percentile(r.Lags, 1) * 1e3, Percentile(r.Ends, 1) * 1e3, Median(r.Batches), name);
}

} // namespace

void PrintWindowAllFigures(int dumps, int runs, const QString& folder, int ioDepth)
{
    // A screen reader makes the widgets tell it of every change; where the platform has no
    // bridge for one this stays off, and the walks still read what one would.
    QAccessible::setActive(true);
    // A box that a command ends with would wait for a click nobody makes.
    TMessageBox::SetRecordOnly(true);
    auto base = std::make_unique<QTemporaryDir>((folder.isEmpty() ? QDir::tempPath() : folder) +
                                                u"/plexu-bench-XXXXXX"_s);
    const auto generating = TClock::now();
    auto tree = std::make_unique<TBenchTree>(base->path(), dumps);
    std::printf("\n== the window during \"All\", %d dumps (%d runs each, in turn) ==\n", dumps,
                runs);
    std::printf("generated in %.1f s below %s; accessibility %s\n", SecondsSince(generating),
                qPrintable(base->path()), QAccessible::isActive() ? "active" : "not active");

    TResponsiveness idle;
    TResponsiveness threads;
    TResponsiveness serial;
    for (int run = 0; run < runs; ++run) {
        // Turn about, so that neither always finds the caches as the other left them.
        if (run % 2 == 0) {
            RunAllInWindow(*tree, base->path(), ioDepth, threads, idle);
            RunAllInWindow(*tree, base->path(), 1, serial, idle);
        } else {
            RunAllInWindow(*tree, base->path(), 1, serial, idle);
            RunAllInWindow(*tree, base->path(), ioDepth, threads, idle);
        }
        std::fflush(stdout);
    }
    PrintLine("idle, refreshed", idle);
    PrintLine("threads", threads);
    PrintLine("one call at a time", serial);
    std::printf("window during All of %d dumps: ", dumps);
    PrintSummaryPart(threads, "threads");
    std::printf(" | ");
    PrintSummaryPart(serial, "one call at a time");
    std::printf("\n");
    std::fflush(stdout);
    TMessageBox::SetRecordOnly(false);
}
