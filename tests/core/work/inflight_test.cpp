// Whatever the number of calls in flight, a refresh and a batch must show, write and fail
// exactly as one call at a time does. The file system here answers each call after a delay
// that differs from path to path, so that calls made together come back in another order.

#include "base/errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "work/iopool.h"

#include <QDir>
#include <QMap>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Delays every call by 1 to 4 ms, by a hash of its path; a call on the one path named in
// Failing fails as the system would refuse it.
class TShuffledFileSystem : public TDefaultFileSystem
{
public:
    // By default a disk whose calls wait as a share's do: only their waiting tells.
    TStorage StorageOf(const QString&) const override { return Storage; }
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        Delay(folder);
        return TDefaultFileSystem::ListFolder(folder, includeHidden);
    }
    qint64 SizeIfFile(QStringView path) const override
    {
        Delay(path);
        Fail<TFileOpenError>(path);
        return TDefaultFileSystem::SizeIfFile(path);
    }
    qint64 ReadHead(const QString& path, char* buffer, qint64 len) const override
    {
        Delay(path);
        return TDefaultFileSystem::ReadHead(path, buffer, len);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        Delay(path);
        Fail<TFileOpenError>(path);
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        Delay(path);
        Fail<TFileCreateError>(path);
        return TDefaultFileSystem::StageSave(path, content);
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        Delay(path);
        return TDefaultFileSystem::DeleteFile(path, stamp);
    }

    QString Failing;
    TStorage Storage = TStorage::Unknown;
    // Each call waits MinDelay and up to three times as long again.
    int MinDelayMicros = 1000;
    // Above this many calls under way at once, opening and reading fail as when the process
    // runs out of file descriptors; 0 for no such limit.
    int DescriptorLimit = 0;
    // The most calls that were ever under way at once.
    mutable std::atomic<int> Running{0};
    mutable std::atomic<int> MostRunning{0};

private:
    void Delay(QStringView path) const
    {
        const int now = ++Running;
        int most = MostRunning.load();
        while (now > most && !MostRunning.compare_exchange_weak(most, now)) {
        }
        // A millisecond at least: Windows sleeps in whole ones, and less is none there, which
        // would leave some calls without the wait that makes the pool overlap them.
        std::this_thread::sleep_for(
            std::chrono::microseconds(MinDelayMicros + qHash(path) % (3 * MinDelayMicros)));
        const bool overLimit = DescriptorLimit > 0 && Running > DescriptorLimit;
        --Running;
        if (overLimit)
            throw OpenFileError(TFileFault{TFaultKind::TooManyOpenFiles, path.toString(),
                                           TCodeSource::Errno, EMFILE, u"Too many open files"_s});
    }
    template <typename TError> void Fail(QStringView path) const
    {
        if (!Failing.isEmpty() && path.endsWith(NativePath(Failing)))
            throw TError(u"Cannot open file \"%1\". Permission denied"_s.arg(path));
    }
};

// What one run showed and left behind.
struct TOutcome
{
    QStringList Log;
    QString Message;
    QMap<QString, QByteArray> ProjectFolder;
    int MostRunning = 0;
};

// 6 cameras with 5 versions each: dumps of both systems and one of neither, project files
// up to date, outdated, missing, and two orphans.
class InFlight : public testing::Test
{
protected:
    InFlight()
    {
        for (int c = 1; c <= 6; ++c) {
            for (int v = 1; v <= 5; ++v) {
                const QString name = u"cam%1_v%2"_s.arg(c).arg(v);
                const QByteArray marker = (c + v) % 7 == 0 ? "" : (v % 2 ? "vx" : "dry");
                tree.WriteFile(u"plat/cam%1/sub/v%2/PRIMARY.BIN"_s.arg(c).arg(v),
                               TFixtureTree::Dump(64 + 4 * v, marker));
                if ((c * v) % 3 == 1)
                    tree.WriteFile(u"prj/"_s + name + u".prj"_s,
                                   "WORKDIR,elsewhere\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                                   "SEARCH,FF810000,FF810001,U,N\r\nXREF\r\n");
            }
        }
        tree.WriteFile(u"prj/gone_v1.prj"_s, "XREF\r\n");
        tree.WriteFile(u"prj/gone_v2.prj"_s, "XREF\r\n");
    }

    TOutcome Run(int depth, bool updateMode, const QString& failing = QString())
    {
        TFixtureTree copy;
        CopyFolder(tree.Root(), copy.Root());
        TShuffledFileSystem fs;
        fs.Storage = storage;
        fs.MinDelayMicros = minDelayMicros;
        fs.DescriptorLimit = depth > 1 ? descriptorLimit : 0;
        TRecordingFrontEnd frontEnd;
        TFMainCore core(frontEnd, fs);
        core.InitState();
        core.FwStart().SetFwStart(table);
        core.Context().SetIoDepth(depth);
        fs.Failing = failing;
        TOutcome outcome;
        try {
            core.Catalogue().ApplyPickedFolders(copy.Path(u"plat"_s), copy.Path(u"prj"_s));
            if (updateMode)
                core.Batch().Update();
            else
                core.Batch().CreateAll();
        } catch (const TPlatformError& e) {
            outcome.Message = e.Message();
        }
        // The folders are named by the copy's path; only what lies below them is compared.
        outcome.Log = frontEnd.Log.replaceInStrings(copy.Root(), u"<root>"_s);
        outcome.Message.replace(copy.Root(), u"<root>"_s);
        const QDir prj(copy.Path(u"prj"_s));
        for (const QString& name : prj.entryList(QDir::Files | QDir::Hidden))
            outcome.ProjectFolder[name] =
                copy.ReadFile(u"prj/"_s + name).replace(copy.Root().toUtf8(), "<root>");
        outcome.MostRunning = fs.MostRunning;
        return outcome;
    }

    static void CopyFolder(const QString& from, const QString& to)
    {
        const QDir source(from);
        for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir(to).mkpath(name);
            CopyFolder(source.filePath(name), to + u'/' + name);
        }
        for (const QString& name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), to + u'/' + name);
    }

    TFixtureTree tree;
    QStringList table = BuiltInFwStartTable();
    TStorage storage = TStorage::Unknown;
    int minDelayMicros = 1000;
    int descriptorLimit = 0;
};

void ExpectSame(const TOutcome& serial, const TOutcome& overlapped, int overlapping = 5)
{
    EXPECT_EQ(overlapped.Message, serial.Message);
    EXPECT_EQ(overlapped.Log, serial.Log);
    EXPECT_EQ(overlapped.ProjectFolder, serial.ProjectFolder)
        << "the same files with the same bytes, and no temporary file left";
    EXPECT_EQ(serial.MostRunning, 1);
    EXPECT_GE(overlapped.MostRunning, overlapping) << "the calls did overlap";
}

TEST_F(InFlight, RefreshAndBatchesGiveTheSameLogAndFilesAsOneCallAtATime)
{
    for (const bool updateMode : {false, true}) {
        SCOPED_TRACE(updateMode ? "Update" : "All");
        const TOutcome serial = Run(1, updateMode);
        ASSERT_TRUE(serial.Message.isEmpty()) << serial.Message.toStdString();
        ExpectSame(serial, Run(16, updateMode));
    }
}

// The start the table gives an entry is worked out ahead of the entry's turn, and so is an
// error in it; the entries before it are written all the same.
TEST_F(InFlight, StartTheTableCannotGiveEndsTheBatchAtItsEntry)
{
    table = {u"default="_s, u"FF810000=cam1,cam2"_s};
    for (const bool updateMode : {false, true}) {
        SCOPED_TRACE(updateMode ? "Update" : "All");
        const TOutcome serial = Run(1, updateMode);
        ASSERT_TRUE(serial.Message.contains(u"$default"_s)) << serial.Message.toStdString();
        ASSERT_TRUE(
            serial.Log.contains(u"Write Projectfile: cam2_v3.prj [os: vx; start: 0xFF810000]"_s));
        ExpectSame(serial, Run(16, updateMode));
    }
}

struct TFaultCase
{
    friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    bool UpdateMode;
    const char16_t* Failing; // the end of the path whose calls fail
    // What the log shows of a fault that ends nothing: it is that one dump's alone.
    const char16_t* LineOfAFaultThatGoesOn = nullptr;
};

class InFlightFaults : public InFlight, public testing::WithParamInterface<TFaultCase>
{};

// The first error in the serial order is the one reported, and nothing after it is written.
TEST_P(InFlightFaults, StopAtTheSameErrorWithTheSameFilesWritten)
{
    const TFaultCase& c = GetParam();
    const TOutcome serial = Run(1, c.UpdateMode, QString::fromUtf16(c.Failing));
    if (c.LineOfAFaultThatGoesOn)
        ASSERT_TRUE(serial.Message.isEmpty() &&
                    serial.Log.contains(QString::fromUtf16(c.LineOfAFaultThatGoesOn)))
            << "the fault did not strike, or ended the run";
    else
        ASSERT_FALSE(serial.Message.isEmpty()) << "the fault did not strike";
    ExpectSame(serial, Run(16, c.UpdateMode, QString::fromUtf16(c.Failing)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InFlightFaults,
    testing::Values(TFaultCase{"dump_unreadable_in_the_scan", false, u"cam4/sub/v3/PRIMARY.BIN",
                               u"ERROR Projectfile: cam4_v3.prj [dump cannot be read]"},
                    TFaultCase{"project_file_unreadable_in_the_scan", true, u"cam4_v4.prj"},
                    TFaultCase{"save_refused_mid_batch", false, u"cam3_v2.prj"},
                    TFaultCase{"update_refused_mid_batch", true, u"cam5_v2.prj"}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

// On a local disk the pool hands work over in runs of items and a camera's dumps together:
// cameras of one version and of fifty, project files and faults early and late, all in the
// order of one call at a time.
class InFlightLocal : public InFlight, public testing::WithParamInterface<TFaultCase>
{
protected:
    InFlightLocal()
    {
        storage = TStorage::Local;
#ifdef _WIN32
        // Windows sleeps in whole milliseconds; less is no sleep, and no overlap to see.
        minDelayMicros = 1000;
#else
        minDelayMicros = 100;
#endif
        const int versions[] = {1, 50, 2, 7, 1, 33, 3, 1, 12, 5, 1, 40};
        for (int c = 0; c < int(std::size(versions)); ++c) {
            for (int v = 1; v <= versions[c]; ++v) {
                const QString name = u"big%1_v%2"_s.arg(c).arg(v);
                tree.WriteFile(u"plat/big%1/sub/v%2/PRIMARY.BIN"_s.arg(c).arg(v),
                               TFixtureTree::Dump(64 + 4 * (v % 5), (c + v) % 11 ? "dry" : ""));
                if ((c + v) % 4 == 1)
                    tree.WriteFile(u"prj/"_s + name + u".prj"_s,
                                   "WORKDIR,elsewhere\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                                   "SEARCH,FF810000,FF810001,U,N\r\nXREF\r\n");
            }
        }
    }
};

TEST_P(InFlightLocal, StopAtTheSameErrorWithTheSameFilesWritten)
{
    const TFaultCase& c = GetParam();
    const TOutcome serial = Run(1, c.UpdateMode, QString::fromUtf16(c.Failing));
    // Two processors are enough for threads on a local disk.
    ExpectSame(serial, Run(16, c.UpdateMode, QString::fromUtf16(c.Failing)), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InFlightLocal,
    testing::Values(TFaultCase{"all", false, u"none"}, TFaultCase{"update", true, u"none"},
                    TFaultCase{"dump_unreadable_early", false, u"big0/sub/v1/PRIMARY.BIN"},
                    TFaultCase{"dump_unreadable_late", true, u"big11/sub/v39/PRIMARY.BIN"},
                    TFaultCase{"project_file_unreadable_late", true, u"big11_v37.prj"},
                    TFaultCase{"save_refused_early", false, u"big1_v3.prj"},
                    TFaultCase{"save_refused_late", false, u"big11_v40.prj"}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

// Calls in flight that take the process's descriptors make the one that runs short try again
// with none beside it: no dump or file is taken for unreadable on that account.
TEST_F(InFlight, RunningOutOfDescriptorsBesideOtherCallsIsNoFaultOfTheFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit of open files per process; the portable back end's "
                    "saves look at their targets through this seam and word its faults anew";
#endif
    descriptorLimit = 2;
    for (const bool updateMode : {false, true}) {
        SCOPED_TRACE(updateMode ? "Update" : "All");
        const TOutcome serial = Run(1, updateMode);
        ASSERT_TRUE(serial.Message.isEmpty()) << serial.Message.toStdString();
        ExpectSame(serial, Run(16, updateMode));
    }
}

TEST(OrderedFetch, GivesEveryResultAndErrorInOrderAndDropsWhatIsLeftWhenLeftEarly)
{
    for (const int depth : {1, 8}) {
        TIoPool pool(depth);
        std::atomic<int> fetched{0};
        {
            TOrderedFetch<int> fetch(pool, 100, [&fetched](int i) {
                ++fetched;
                // Slow enough for the pool to take the work to its threads; at least a
                // millisecond, since Windows sleeps in whole ones and less is no sleep there.
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + (i * 7919) % 1000));
                if (i == 40)
                    throw std::runtime_error("forty");
                return i * i;
            });
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ(fetch.Take(i), i * i);
            EXPECT_THROW(fetch.Take(40), std::runtime_error);
        }
        EXPECT_EQ(pool.Lookahead() > 1, depth > 1) << "slow work goes to the threads";
        EXPECT_LE(fetched, 40 + pool.Lookahead()) << "no more than the lookahead is fetched";
    }
}

TEST(OrderedPipeline, HandsEachItemWithWhatItsPlanningOrItsWorkRaisedInItsTurn)
{
    using TItems = TOrderedPipeline<int>;
    for (const int depth : {1, 8}) {
        SCOPED_TRACE(depth);
        TIoPool pool(depth);
        TItems items(pool, 60, [](int i) {
            if (i == 40)
                throw std::runtime_error("planned");
            TItems::TPlanned planned;
            planned.Ready = i;
            planned.Work = [](int& value) {
                std::this_thread::sleep_for(
                    std::chrono::microseconds(1000 + (value * 7919) % 1000));
                value += 1000;
                if (value == 1020)
                    throw std::runtime_error("worked");
                value *= 2;
            };
            return planned;
        });
        for (int i = 0; i < 60; ++i) {
            const auto [value, error] = items.Take(i);
            QString raised;
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const std::runtime_error& e) {
                raised = QString::fromUtf8(e.what());
            }
            if (i == 40)
                EXPECT_EQ(raised, u"planned"_s);
            else if (i == 20)
                EXPECT_EQ(std::pair(value, raised), std::pair(1020, u"worked"_s))
                    << "what the work set before it raised comes with the error";
            else
                EXPECT_EQ(std::pair(value, raised), std::pair((i + 1000) * 2, QString())) << i;
        }
        EXPECT_EQ(pool.Lookahead() > 1, depth > 1) << "slow work goes to the threads";
    }
}

} // namespace
