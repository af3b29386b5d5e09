// A batch on a local disk keeps each file it replaces or deletes open past its name and lets
// it go on the pool's threads, so that freeing it does not hold up the next file; on a share,
// or with one call at a time, it keeps none.

#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/storage.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Numbers every hold, save put in place, delete and let-go in the order they happened.
class TRecordingHoldsFileSystem : public TDefaultFileSystem
{
public:
    // Each number is the event's place in one common sequence and -1 means it did not happen, so
    // comparing two numbers tells which came first.
    struct TEvents
    {
        int Held = -1;
        int Changed = -1;
        int LetGo = -1;
        bool LetGoElsewhere = false;
    };

    // Answers with the case's setting whatever the path, so a share can be tested on a local disk.
    TStorage StorageOf(const QString&) const override { return Storage; }
    std::unique_ptr<TFileHold> HoldFile(const QString& path) override
    {
        std::unique_ptr<TFileHold> inner = TDefaultFileSystem::HoldFile(path);
        // No hold from the base class is passed on as null and not recorded, so Held stays -1.
        if (!inner)
            return nullptr;
        Note(path, &TEvents::Held);
        return std::make_unique<TRecordedHold>(*this, path, std::move(inner));
    }
    void CommitSave(TStagedSave& save) override
    {
        // Copied first, because CommitSave takes the save by non-const reference and may change
        // it. The event is noted after the call, so a commit that throws leaves no trace.
        const QString target = save.Target();
        TDefaultFileSystem::CommitSave(save);
        Note(target, &TEvents::Changed);
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        const bool deleted = TDefaultFileSystem::DeleteFile(path, stamp);
        Note(path, &TEvents::Changed);
        return deleted;
    }

    TStorage Storage = TStorage::Local;
    // The thread that builds this object; the test also runs the batch on it, so any other thread
    // counts as elsewhere.
    std::thread::id BatchThread = std::this_thread::get_id();
    QHash<QString, TEvents> Events;

private:
    class TRecordedHold : public TFileHold
    {
    public:
        TRecordedHold(TRecordingHoldsFileSystem& fs, QString path, std::unique_ptr<TFileHold> inner)
            : m_fs(fs), m_path(std::move(path)), m_inner(std::move(inner))
        {}
        ~TRecordedHold() override
        {
            // Released by hand before the note. Left to the member's own destruction, the file
            // would be let go only after the event had its number.
            m_inner.reset();
            m_fs.Note(m_path, &TEvents::LetGo);
        }

    private:
        TRecordingHoldsFileSystem& m_fs;
        const QString m_path;
        std::unique_ptr<TFileHold> m_inner;
    };

    void Note(const QString& path, int TEvents::*event)
    {
        // Holds may be let go on pool threads while the batch goes on, so the map and the counter
        // change under one lock.
        const QMutexLocker lock(&m_mutex);
        TEvents& events = Events[path];
        events.*event = m_next++;
        if (event == &TEvents::LetGo)
            events.LetGoElsewhere = std::this_thread::get_id() != BatchThread;
    }

    QMutex m_mutex;
    int m_next = 0;
};

struct TReplacedCase
{
    friend void PrintTo(const TReplacedCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    TStorage Storage;
    int Depth;
    bool Holds;
};

class ReplacedFiles : public testing::TestWithParam<TReplacedCase>
{};

TEST_P(ReplacedFiles, EachFileReplacedOrDeletedIsHeldAcrossItsChangeAndLetGoByTheEnd)
{
    TFixtureTree tree;
    for (int v = 0; v < 40; ++v) {
        tree.WriteFile(u"plat/cam/sub/v%1/PRIMARY.BIN"_s.arg(v), TFixtureTree::Dump(64, "vx"));
        // Every fourth of the 40 dumps has no project file yet, which leaves 30 files to replace
        // and 10 to create.
        if (v % 4 != 0)
            tree.WriteFile(u"prj/cam_v%1.prj"_s.arg(v), "XREF\r\n");
    }
    for (int o = 0; o < 12; ++o)
        tree.WriteFile(u"prj/gone_v%1.prj"_s.arg(o), "XREF\r\n");
    // Declared before the core so that it outlives it: every recorded hold writes into this object
    // when it is destroyed.
    TRecordingHoldsFileSystem fs;
    fs.Storage = GetParam().Storage;
    // The probe's hold ends with this condition, and the events it recorded are cleared below so
    // they do not count as the batch's.
    if (!fs.HoldFile(tree.Path(u"prj/gone_v0.prj"_s)))
        GTEST_SKIP() << "this back end keeps no holds";
    fs.Events.clear();
    // Only files present before the batch can be held; the 10 newly created ones must show no
    // hold.
    const QStringList before = QDir(tree.Path(u"prj"_s)).entryList(QDir::Files);
    TRecordingFrontEnd frontEnd;
    TFMainCore core(frontEnd, fs);
    core.InitState();
    core.FwStart().SetFwStart(BuiltInFwStartTable());
    core.Context().SetIoDepth(GetParam().Depth);
    core.Catalogue().ApplyPickedFolders(tree.Path(u"plat"_s), tree.Path(u"prj"_s));
    core.Batch().CreateAll();

    // 40 saves, 30 of them over a file, and 12 deletes.
    const bool holds = GetParam().Holds && UsableProcessors() > 1;
    int changed = 0;
    int elsewhere = 0;
    for (auto it = fs.Events.cbegin(); it != fs.Events.cend(); ++it) {
        const TRecordingHoldsFileSystem::TEvents& e = it.value();
        ASSERT_GE(e.Changed, 0) << qPrintable(it.key())
                                << " held but neither saved over nor deleted";
        ++changed;
        if (!holds || !before.contains(QFileInfo(it.key()).fileName())) {
            EXPECT_EQ(e.Held, -1) << qPrintable(it.key());
            continue;
        }
        EXPECT_LT(e.Held, e.Changed) << qPrintable(it.key());
        // Also fails for a hold never let go of, whose number is still -1.
        EXPECT_GT(e.LetGo, e.Changed)
            << qPrintable(it.key()) << ": not let go of by the batch's end";
        elsewhere += e.LetGoElsewhere ? 1 : 0;
    }
    EXPECT_EQ(changed, 40 + 12);
    // Which thread releases a given file is not fixed, so the test asks only that at least one
    // went to another thread.
    if (holds) {
        EXPECT_GT(elsewhere, 0) << "none was let go of on the pool's threads";
    }
}

// The second and third cases each change one condition of the first, the depth or the storage, and
// either one is enough to rule holds out.
INSTANTIATE_TEST_SUITE_P(
    Storage, ReplacedFiles,
    testing::Values(TReplacedCase{"LocalWithThreads", TStorage::Local, 16, true},
                    TReplacedCase{"LocalOneCallAtATime", TStorage::Local, 1, false},
                    TReplacedCase{"Share", TStorage::Remote, 16, false}),
    [](const testing::TestParamInfo<TReplacedCase>& info) { return info.param.Name; });

} // namespace
