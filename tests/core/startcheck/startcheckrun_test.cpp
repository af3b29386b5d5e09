#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"
#include "fs/filesystem.h"
#include "recordingfrontend.h"
#include "startcheck/startcheckcache.h"
#include "startcheck/startchecker.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"
#include "starttable/fwstarttable.h"
#include "syntheticfirmware.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Counts the dumps read, so that a test can tell the cache's answers from fresh checks; can
// change a dump right after it is read, and refuse saves as a folder without write access
// does, since root writes into any folder.
class TCountingFileSystem : public TDefaultFileSystem
{
public:
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (!path.endsWith(u"PRIMARY.BIN"))
            return TDefaultFileSystem::ReadAll(path, stamp, limit);
        ++DumpReads;
        QByteArray bytes = TDefaultFileSystem::ReadAll(path, stamp, limit);
        if (AfterDumpRead)
            std::exchange(AfterDumpRead, nullptr)();
        return bytes;
    }
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        if (RefuseSaves)
            throw CreateFileError(ErrnoFault(path, EACCES));
        return TDefaultFileSystem::StageSave(path, content);
    }
    mutable std::atomic<int> DumpReads = 0;
    // Runs once, after the next dump's read.
    mutable std::function<void()> AfterDumpRead;
    bool RefuseSaves = false;
};

class StartCheckRun : public testing::Test
{
protected:
    // Scans the tree as a refresh would and checks it.
    std::vector<TStartCheckItem> Check(bool allVersions, int jobs = 1)
    {
        TRecordingFrontEnd frontEnd;
        TFMainCore core(frontEnd, fs);
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"platform/"_s));
        core.Catalogue().ScanPlatforms();
        core.StartChecker().SetCacheFolder(CacheFolder);
        core.StartChecker().SetJobs(jobs);
        std::vector<TStartCheckItem> items = core.StartChecker().Check(allVersions);
        Told += frontEnd.Warnings;
        return items;
    }

    TFixtureTree tree;
    QString CacheFolder = tree.Path(u"cache"_s);
    TCountingFileSystem fs;
    QStringList Told; // what the runs warned of
};

QString Summary(const std::vector<TStartCheckItem>& items)
{
    QString text;
    for (const TStartCheckItem& item : items) {
        text += item.Name + u':';
        text += item.Check.Verdict == TStartVerdict::Fits         ? u"fits"_s
                : item.Check.Verdict == TStartVerdict::DoesNotFit ? u"misfit"_s
                                                                  : u"cannot tell"_s;
        text += u' ';
    }
    return text;
}

TEST_F(StartCheckRun, NewestVersionOfEachCameraInTreeOrderWhateverTheJobs)
{
    // cam1 by the default entry at 0xFF810000, sx220 by its own at 0xFF000000.
    tree.WriteFile(u"platform/cam1/sub/1.9/PRIMARY.BIN"_s, SyntheticFirmware(256 << 10, 0));
    tree.WriteFile(u"platform/cam1/sub/1.10/PRIMARY.BIN"_s,
                   SyntheticFirmware(256 << 10, 0xFF810000));
    tree.WriteFile(u"platform/cam1/sub/1.2/PRIMARY.BIN"_s, SyntheticFirmware(256 << 10, 0));
    tree.WriteFile(u"platform/sx220/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(256 << 10, 0xFF810000));
    tree.WriteFile(u"platform/zz/sub/1/PRIMARY.BIN"_s, QByteArray(4096, '\xFF'));

    EXPECT_EQ(Summary(Check(false)), u"cam1_1.10:fits sx220_100a:misfit zz_1:cannot tell "_s);
    EXPECT_EQ(Summary(Check(true, 3)), u"cam1_1.10:fits cam1_1.2:misfit cam1_1.9:misfit "
                                       u"sx220_100a:misfit zz_1:cannot tell "_s);
}

TEST_F(StartCheckRun, CacheAnswersForUnchangedDumpsOnlyAndSurvivesDamage)
{
    const QString dump = u"platform/cam1/sub/100a/PRIMARY.BIN"_s;
    tree.WriteFile(dump, SyntheticFirmware(256 << 10, 0xFF810000));
    EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s);
    EXPECT_EQ(fs.DumpReads, 1);

    EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s);
    EXPECT_EQ(fs.DumpReads, 1) << "an unchanged dump is not read again";

    // Another size and a later time: the cached verdict no longer applies.
    tree.WriteFile(dump, SyntheticFirmware(512 << 10, 0xFF000000));
    QFile(tree.Path(dump))
        .setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    EXPECT_EQ(Summary(Check(false)), u"cam1_100a:misfit "_s);
    EXPECT_EQ(fs.DumpReads, 2);

    const QString cacheFile = tree.Path(u"cache/start-checks.cache"_s);
    // Digest right, counts out of range: more strings than the dump has bytes.
    const QByteArray sound = tree.ReadFile(u"cache/start-checks.cache"_s);
    const qsizetype bodyAt = sound.indexOf('\n', sound.indexOf('\n') + 1) + 1;
    QList<QByteArray> fields = sound.mid(bodyAt).split('\t');
    fields[7] = "1215752191";
    const QByteArray body = fields.join('\t');
    const QByteArray outOfRange =
        sound.left(sound.indexOf('\n') + 1) +
        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
    for (const QByteArray& damage :
         {QByteArray("garbage"), QByteArray(), sound.chopped(3), outOfRange}) {
        QFile file(cacheFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage);
        file.close();
        const int reads = fs.DumpReads;
        EXPECT_EQ(Summary(Check(false)), u"cam1_100a:misfit "_s);
        EXPECT_EQ(fs.DumpReads, reads + 1) << damage.left(20).toStdString();
        EXPECT_EQ(Summary(Check(false)), u"cam1_100a:misfit "_s);
        EXPECT_EQ(fs.DumpReads, reads + 1) << "rebuilt after " << damage.left(20).toStdString();
    }
}

TEST_F(StartCheckRun, ACacheThatIsAFolderIsToldOnceAndTheChecksRun)
{
    tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(64 << 10, 0xFF810000));
    tree.MakeFolder(u"cache/start-checks.cache"_s);
    EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s);
    EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s);
    const QString told = u"The start-check cache \"%1\" is a folder, so no check is kept."_s.arg(
        tree.Path(u"cache/start-checks.cache"_s));
    EXPECT_EQ(Told, (QStringList{told, told})) << "once a run";
    EXPECT_EQ(fs.DumpReads, 2);
}

// A cache that cannot be written costs every check on every run: the user hears why, once a
// run, and the checks still run.
TEST_F(StartCheckRun, ACacheThatCannotBeWrittenIsToldOnceARunAndTheChecksRun)
{
    tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(64 << 10, 0xFF810000));
    struct TCase
    {
        const char* Case;
        QString Folder;  // the cache's
        QString Culprit; // what the warning must name
        QString Reason;  // how it must end, where every back end words it alike
    };
    std::vector<TCase> cases;
    tree.WriteFile(u"c1/cache"_s, "x");
    cases.push_back({"a file where the folder should be", tree.Path(u"c1/cache"_s),
                     tree.Path(u"c1/cache"_s), QString()});
    tree.WriteFile(u"c2/blocker"_s, "x");
    cases.push_back({"a file where a parent should be", tree.Path(u"c2/blocker/cache"_s),
                     tree.Path(u"c2/blocker/cache"_s), QString()});
    tree.WriteFile(u"c3/start-checks.cache"_s, "from an older run");
    QFile(tree.Path(u"c3/start-checks.cache"_s)).setPermissions(QFileDevice::ReadOwner);
    cases.push_back({"a read-only cache file", tree.Path(u"c3"_s),
                     tree.Path(u"c3/start-checks.cache"_s), ReadOnlyFileFault({}).Reason});
#ifndef Q_OS_WIN
    tree.MakeFolder(u"c4"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(u"c4/start-checks.cache"_s)).constData(), 0644),
              0);
    cases.push_back({"a FIFO in the cache file's place", tree.Path(u"c4"_s),
                     tree.Path(u"c4/start-checks.cache"_s), NotARegularFileFault({}).Reason});
#endif
    // Root writes into a folder without write access: there the seam refuses as it would.
    tree.MakeFolder(u"c5"_s);
    QFile(tree.Path(u"c5"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool writableAnyway = QFile(tree.Path(u"c5/probe"_s)).open(QIODevice::WriteOnly);
    QFile::remove(tree.Path(u"c5/probe"_s));
    cases.push_back({"a folder without write access", tree.Path(u"c5"_s),
                     tree.Path(u"c5/start-checks.cache"_s), ErrnoFault({}, EACCES).Reason});

    for (const TCase& c : cases) {
        CacheFolder = c.Folder;
        fs.RefuseSaves = writableAnyway && c.Folder == tree.Path(u"c5"_s);
        Told.clear();
        const int reads = fs.DumpReads;
        EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s) << c.Case;
        EXPECT_EQ(Summary(Check(false)), u"cam1_100a:fits "_s) << c.Case;
        EXPECT_EQ(fs.DumpReads, reads + 2) << c.Case;
        ASSERT_EQ(Told.size(), 2) << c.Case << ": once a run";
        EXPECT_EQ(Told[0], Told[1]) << c.Case;
        const QString told = Told[0];
        const QString head =
            u"The start-check cache \"%1\" cannot be written, so no check is kept. "_s.arg(
                QDir::toNativeSeparators(c.Folder + u"/start-checks.cache"_s));
        EXPECT_TRUE(told.startsWith(head)) << c.Case << ": " << told.toStdString();
        EXPECT_TRUE(told.mid(head.size()).contains(u'"' + c.Culprit + u'"'))
            << c.Case << ": " << told.toStdString();
        EXPECT_TRUE(told.endsWith(c.Reason)) << c.Case << ": " << told.toStdString();
    }
    QFile(tree.Path(u"c5"_s))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Bytes read while the dump was cut short or rewritten are of no one file: no verdict on
// them, and nothing kept, so that the next run checks the dump as it is then.
TEST_F(StartCheckRun, ADumpThatChangesWhileReadCannotBeToldAndIsNotKept)
{
    const QString dump = u"platform/cam1/sub/100a/PRIMARY.BIN"_s;
    const QString path = tree.Path(dump);
    // A time that differs from every earlier one, whatever the clock's steps.
    int later = 0;
    const auto moveOn = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << "a file's time is set while it is open";
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10 * ++later),
                                     QFileDevice::FileModificationTime));
    };
    const struct
    {
        const char* Case;
        std::function<void()> Change;
    } cases[] = {
        {"cut short", [&] { QFile(path).resize(16 << 10); }},
        {"rewritten to the same size",
         [&] {
             tree.WriteFile(dump, SyntheticFirmware(64 << 10, 0xFF000000));
             moveOn();
         }},
    };
    for (const auto& c : cases) {
        tree.WriteFile(dump, SyntheticFirmware(64 << 10, 0xFF810000));
        moveOn();
        fs.AfterDumpRead = c.Change;
        const std::vector<TStartCheckItem> items = Check(false);
        ASSERT_EQ(items.size(), 1u) << c.Case;
        EXPECT_EQ(items[0].Check.Verdict, TStartVerdict::CannotTell) << c.Case;
        EXPECT_EQ(StartCheckLines(items, BuiltInFwStartTable(), false, false)[2],
                  u"cam1_100a 0xFF810000 cannot tell (the dump changed while it was read)"_s)
            << c.Case;

        const int reads = fs.DumpReads;
        EXPECT_NE(Check(false)[0].Check.Doubt, TStartDoubt::ChangedWhileRead) << c.Case;
        EXPECT_EQ(fs.DumpReads, reads + 1) << c.Case << ": the dump is read again";
        Check(false);
        EXPECT_EQ(fs.DumpReads, reads + 1) << c.Case << ": the sound check is kept";
    }
    EXPECT_TRUE(Told.isEmpty()) << Told.join(u'\n').toStdString();
}

// Whatever the caller hands it, the cache keeps no check of a dump that changed under it.
TEST(StartCheckCache, KeepsNoCheckOfADumpThatChangedWhileRead)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    const TStartCheckKey key{tree.Path(u"PRIMARY.BIN"_s), 4096, 1000, 0xFF810000, 0x10000};
    TStartCheck changed;
    changed.Doubt = TStartDoubt::ChangedWhileRead;
    {
        TStartCheckCache cache(fs, tree.Path(u"cache"_s));
        cache.Store(key, changed);
        TStartCheck found;
        EXPECT_FALSE(cache.Find(key, found));
        cache.Save();
        EXPECT_TRUE(cache.Problem().isEmpty()) << cache.Problem().toStdString();
    }
    EXPECT_FALSE(tree.Exists(u"cache/start-checks.cache"_s)) << "nothing to write";
}

TEST_F(StartCheckRun, AnUnreadableDumpIsAnErrorLineAndTheOthersGoOn)
{
    tree.WriteFile(u"platform/a1/sub/1/PRIMARY.BIN"_s, SyntheticFirmware(64 << 10, 0xFFC00000));
    tree.WriteFile(u"platform/b1/sub/1/PRIMARY.BIN"_s, SyntheticFirmware(64 << 10, 0xFF810000));
    QFile(tree.Path(u"platform/a1/sub/1/PRIMARY.BIN"_s)).setPermissions(QFileDevice::WriteOwner);
    if (QFile(tree.Path(u"platform/a1/sub/1/PRIMARY.BIN"_s)).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    const std::vector<TStartCheckItem> items = Check(false, 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].Error.isEmpty());
    EXPECT_EQ(items[1].Check.Verdict, TStartVerdict::Fits);
    EXPECT_TRUE(StartCheckLines(items, BuiltInFwStartTable(), false, false)[2].startsWith(
        u"ERROR Start check: a1_1 ["_s));
}

// Whatever the table, the suggested line makes it give the camera the start.
TEST(FwStartFix, TheSuggestedLineMakesTheTableGiveTheStart)
{
    const QStringList builtIn = BuiltInFwStartTable();
    const struct
    {
        const char* Case;
        QStringList Table;
        QString PrjFN;
        qint64 Start;
        QString Line;
    } cases[] = {
        {"new start for a default camera", builtIn, u"g7_100a.prj"_s, 0xE0000000, u"E0000000=g7"_s},
        {"start of a later entry", builtIn, u"g7_100a.prj"_s, 0xFF000000,
         u"FF000000=sx220,sx230,g7"_s},
        {"start of the default for a claimed camera", builtIn, u"a2000_100a.prj"_s, 0xFF810000,
         u"0FF810000=a2000"_s},
        {"later entry behind the claiming one", builtIn, u"a2000_100a.prj"_s, 0xFF000000,
         u"0FF000000=a2000"_s},
        {"upper-case camera", builtIn, u"G7_1.prj"_s, 0x10000, u"00010000=g7"_s},
    };
    for (const auto& c : cases) {
        const QString camera = c.PrjFN.left(c.PrjFN.indexOf(u'_'));
        const TFwStartFix fix = SuggestFwStartLine(c.Table, c.PrjFN, camera, c.Start);
        EXPECT_EQ(fix.Line, c.Line) << c.Case;
        QStringList fixed = c.Table;
        if (!fix.Replaces.isEmpty())
            fixed[fixed.indexOf(fix.Replaces)] = fix.Line;
        else if (!fix.Above.isEmpty())
            fixed.insert(fixed.indexOf(fix.Above), fix.Line);
        else
            fixed.append(fix.Line);
        qint64 start = -1;
        EXPECT_TRUE(TryReadFwStart(fixed, FindFwStartIndex(fixed, c.PrjFN), start)) << c.Case;
        EXPECT_EQ(start, c.Start) << c.Case;
    }
}

// Suggestions put in one after another: two cameras of one start share a line, and the
// table gives each camera its start, also one that an earlier entry claims.
TEST(FwStartFix, SuggestionsAppliedInTurnGiveEveryCameraItsStart)
{
    const std::vector<TStartSuggestion> suggestions{
        {u"g7_100a.prj"_s, u"g7"_s, 0xE0000000},
        {u"g9_1.prj"_s, u"g9"_s, 0xE0000000},
        {u"a2000_100a.prj"_s, u"a2000"_s, 0xFF810000},
        {u"sx220_101b.prj"_s, u"sx220"_s, 0xFFC00000},
    };
    const QStringList table = ApplyStartSuggestions(BuiltInFwStartTable(), suggestions);
    for (const TStartSuggestion& s : suggestions) {
        qint64 start = -1;
        EXPECT_TRUE(TryReadFwStart(table, FindFwStartIndex(table, s.PrjFN), start))
            << s.PrjFN.toStdString();
        EXPECT_EQ(start, s.Start) << s.PrjFN.toStdString();
    }
    EXPECT_TRUE(table.contains(u"E0000000=g7,g9"_s)) << table.join(u' ').toStdString();
    EXPECT_EQ(table.size(), BuiltInFwStartTable().size() + 2) << table.join(u' ').toStdString();
}

TEST(StartCheckLines, TellTheByteOrderAndWhyAStartCannotBeTold)
{
    const auto item = [](const char* name, qint64 start, TStartCheck check) {
        TStartCheckItem i;
        i.Name = QString::fromLatin1(name);
        i.Start = start;
        i.Check = check;
        return i;
    };
    TStartCheck bigFits;
    bigFits.Verdict = TStartVerdict::Fits;
    bigFits.BigEndian = true;
    bigFits.Strings = bigFits.Matched = 821;
    bigFits.NeighbourBest = 53;
    TStartCheck fewPointers;
    fewPointers.Doubt = TStartDoubt::FewStoredPointers;
    fewPointers.Strings = 155;
    fewPointers.Searched = true;
    fewPointers.Search.Best = {0x4007E190, 20};
    fewPointers.Search.RunnerUp = {0x4007DE00, 12};
    TStartCheck bigNoStandOut = fewPointers;
    bigNoStandOut.Doubt = TStartDoubt::NoStandOut;
    bigNoStandOut.BigEndian = true;
    TStartCheck empty;
    empty.Doubt = TStartDoubt::FewStrings;

    const QStringList lines = StartCheckLines(
        {item("mips_1", 0xBFC00000, bigFits), item("a64_1", 0x40080000, fewPointers),
         item("a64_2", -1, bigNoStandOut), item("empty_1", 0xFF810000, empty)},
        BuiltInFwStartTable(), true, true);
    EXPECT_EQ(
        lines.mid(2, 4),
        (QStringList{
            u"mips_1 0xBFC00000 fits (821 of 821 strings, big-endian; nearby pages at most 53)"_s,
            u"a64_1 0x40080000 cannot tell (155 strings; best 0x4007E190 with 20, runner-up "
            u"12; few stored pointers to strings)"_s,
            u"a64_2 (none) cannot tell (155 strings, big-endian; best 0x4007E190 with 20, "
            u"runner-up 12; no start stands out)"_s,
            u"empty_1 0xFF810000 cannot tell (0 strings)"_s}));
}

TEST(VersionOrder, NumbersCountAsNumbers)
{
    EXPECT_TRUE(VersionLess(u"1.9"_s, u"1.10"_s));
    EXPECT_TRUE(VersionLess(u"100c"_s, u"101b"_s));
    EXPECT_TRUE(VersionLess(u"100a"_s, u"100B"_s));
    EXPECT_FALSE(VersionLess(u"1.10"_s, u"1.9"_s));
    EXPECT_FALSE(VersionLess(u"100a"_s, u"100a"_s));
}

} // namespace
