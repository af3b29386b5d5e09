// The window while its work runs on the worker: it answers whatever the file system makes
// the work wait for, and Stop still ends a batch after the file in hand.
#include "catalogue/pathshortening.h"
#include "fixturetree.h"
#include "hookedfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"
#include "windowthread.h"
#include "workprogress.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// A share that answers every call late.
class TDelayedFileSystem : public THookedFileSystem
{
public:
    // Atomic because the test sets it on the window's thread while the worker reads it. It starts
    // at 0 so that building the window is not slowed.
    std::atomic<int> DelayMs{0};

    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        Wait();
        return THookedFileSystem::ListFolder(folder, includeHidden);
    }
    bool FolderExists(const QString& path) const override
    {
        Wait();
        return THookedFileSystem::FolderExists(path);
    }
    qint64 SizeIfFile(QStringView path) const override
    {
        Wait();
        return THookedFileSystem::SizeIfFile(path);
    }
    qint64 ReadHead(const QString& path, char* buffer, qint64 len) const override
    {
        Wait();
        return THookedFileSystem::ReadHead(path, buffer, len);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        Wait();
        return THookedFileSystem::ReadAll(path, stamp, limit);
    }
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        Wait();
        return THookedFileSystem::StageSave(path, content);
    }
    void CommitSave(TStagedSave& save) override
    {
        Wait();
        THookedFileSystem::CommitSave(save);
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        Wait();
        return THookedFileSystem::DeleteFile(path, stamp);
    }
    bool RemoveSaveLeftover(const QString& folder, const QString& name) override
    {
        Wait();
        return THookedFileSystem::RemoveSaveLeftover(folder, name);
    }
    void FlushToDisk(const QString& folder) override
    {
        Wait();
        THookedFileSystem::FlushToDisk(folder);
    }
    TStorage StorageOf(const QString& folder) const override
    {
        Wait();
        return THookedFileSystem::StorageOf(folder);
    }
    void HoldFolders(const QStringList& folders) override
    {
        Wait();
        THookedFileSystem::HoldFolders(folders);
    }
    TPathKind PathKind(const QString& path) const override
    {
        Wait();
        return THookedFileSystem::PathKind(path);
    }

private:
    // Sleeps on the thread that made the call. A call from the window's thread would therefore
    // hold up its events, which is what TEventGaps shows.
    void Wait() const { std::this_thread::sleep_for(milliseconds(DelayMs.load())); }
};

// Posts an event to the window from a thread of its own, the next one a few milliseconds
// after the last was handled, and keeps the longest time one waited before the window's
// thread handled it.
class TEventGaps : public QObject
{
public:
    explicit TEventGaps(QWidget& window) : m_window(window)
    {
        // Installed before the poster starts, so that no probe reaches the window unseen.
        window.installEventFilter(this);
        m_poster = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (!m_posted) {
                    // Made before m_posted is set, which the window's thread reads before it
                    // looks at any event.
                    auto* probe = new QEvent(kProbeType);
                    // Stamped before m_posted is set: the filter reads the time only once it has
                    // seen the flag.
                    m_postedAt = steady_clock::now().time_since_epoch().count();
                    m_posted = true;
                    // The event queue takes ownership of the probe, and postEvent may be called
                    // from any thread.
                    QCoreApplication::postEvent(&m_window, probe);
                }
                std::this_thread::sleep_for(milliseconds(5));
            }
        });
    }
    // The poster may still be running here; it is joined right after, when the members are
    // destroyed. The window must therefore outlive this object.
    ~TEventGaps() override { m_window.removeEventFilter(this); }

    // Ends the posting and hands over what the last one showed.
    void Stop()
    {
        // Assigning an empty jthread asks the old one to stop and joins it, so no new probe can
        // follow. The one that may still be queued is then delivered here, and its wait counts
        // too. Call this on the window's thread, before reading the results.
        m_poster = {};
        QCoreApplication::sendPostedEvents(&m_window, kProbeType);
    }
    microseconds Longest() const { return m_longest; }
    int Handled() const { return m_handled; }

protected:
    // Runs on the window's thread. Other events pass through untouched, while a probe is measured
    // and swallowed, so the window itself does not get it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || !m_posted || event->type() != kProbeType)
            return false;
        // Turns the stored tick count back into a duration: stamped at tick 1000 and handled at
        // tick 1250, the probe waited 250 ticks.
        const steady_clock::duration waited =
            steady_clock::now().time_since_epoch() - steady_clock::duration(m_postedAt.load());
        m_longest = std::max(m_longest, std::chrono::duration_cast<microseconds>(waited));
        ++m_handled;
        // Cleared last, since this lets the poster stamp and send the next probe.
        m_posted = false;
        return true;
    }

private:
    static constexpr auto kProbeType = QEvent::Type(QEvent::User + 1);

    QWidget& m_window;
    // One probe is on its way at a time; the poster stamps it, the window's thread reads it.
    std::atomic<bool> m_posted{false};
    std::atomic<steady_clock::rep> m_postedAt{0};
    // This and m_handled need no atomic, as only the window's thread touches them.
    microseconds m_longest{0};
    int m_handled = 0;
    // Declared last, so it starts after the members its loop uses and is joined before they go.
    std::jthread m_poster;
};

TEST(WindowWorker, AnswersThroughoutASlowBatchAndStopEndsItAfterTheFileInHand)
{
    TMessageBox::SetRecordOnly(true);
    TMessageBox::Recorded().clear();
    TFixtureTree tree;
    constexpr int kCameras = 8;
    for (int i = 1; i <= kCameras; ++i)
        tree.WriteFile(u"fw/cam%1/sub/v1/PRIMARY.BIN"_s.arg(i), TFixtureTree::Dump(64, "vx"));
    tree.MakeFolder(u"prj"_s);
    tree.WriteFile(u"bin/plexu-projects.ini"_s, u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                                                    .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                                                    .toUtf8());
    TDelayedFileSystem fs;
    TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
    ASSERT_TRUE(window.BCreateAll->isEnabled());

    // Set only now, so the start-up refresh ran at full speed and just the batch is slow.
    fs.DelayMs = 20;
    constexpr int kStopAt = 5;
    std::atomic<int> saved{0};
    fs.AfterSave = [&] {
        // The hook runs on the worker, where the save is made, but widgets may be used only on the
        // window's thread, so the click is handed over. The count equals kStopAt once, so Stop is
        // clicked once.
        if (++saved == kStopAt)
            OnWindowThread(window, [&] { window.WorkProgress().Stop->click(); });
    };
    TEventGaps gaps(window);
    window.BCreateAllClick();
    window.WaitForWork();
    gaps.Stop();
    // The hook refers to saved, which is destroyed before the window, so it must not stay set.
    fs.AfterSave = nullptr;
    fs.DelayMs = 0;

    RecordProperty("LongestEventWaitUs", int(gaps.Longest().count()));
    // Five saves, each staged and committed, wait 5 x 2 x 20 = 200 ms in all, so a window held up
    // for the whole batch would be well over this limit.
    EXPECT_LT(gaps.Longest(), milliseconds(100))
        << "the window's thread waited for the file system";
    // A longest wait taken from only a few probes would prove little.
    EXPECT_GT(gaps.Handled(), 10);
    QStringList written;
    for (int i = 1; i <= kStopAt; ++i)
        written << u"cam%1_v1.prj"_s.arg(i);
    // Hidden files are listed too, so a leftover from a save would show up. With one-digit numbers
    // the order by name is the order by number.
    EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
    const QStringList log = window.LogLines();
    // The total counts the 5 files that were handled, not the 8 planned, and the line about the
    // stop comes after the summary.
    EXPECT_EQ(log.mid(log.size() - 5),
              (QStringList{u"Summary Process Projectfiles"_s, u"Files Total    : 5"_s,
                           u"Files OK       : 5"_s, u"Files ERROR: 0"_s,
                           u"Stopped: the remaining project files were left as they were."_s}));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
    TMessageBox::SetRecordOnly(false);
}

// The refresh shortens the folders' paths on the worker, with copies of the labels' widths
// and fonts: what the labels show is what measuring the labels themselves gives.
TEST(WindowWorker, PathsAreShortenedAsTheLabelsMeasureThem)
{
    TMessageBox::SetRecordOnly(true);
    TFixtureTree tree;
    const QString deep = u"fw/"_s + u"a folder with a long name/"_s.repeated(12);
    tree.WriteFile(deep + u"cam1/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.MakeFolder(u"prj"_s);
    tree.WriteFile(u"bin/plexu-projects.ini"_s, u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                                                    .arg(tree.Path(deep), tree.Path(u"prj/"_s))
                                                    .toUtf8());
    THookedFileSystem fs;
    TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
    for (const QLabel* label : {window.LPlatformFolder, window.LProjectFolder}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QString path = label == window.LPlatformFolder
                                 ? window.Core().Catalogue().PlatformPath()
                                 : window.Core().Catalogue().ProjectPath();
        const QString expected = ShortenPath(path, label->width(), [label](const QString& text) {
            return label->fontMetrics().horizontalAdvance(text);
        });
        EXPECT_EQ(label->text(), expected);
    }
    EXPECT_TRUE(window.LPlatformFolder->text().contains(u"..."_s)) << "the path was shortened";
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
    TMessageBox::SetRecordOnly(false);
}

} // namespace
