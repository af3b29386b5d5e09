#include "base/errors.h"
#include "catalogue/entryselection.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "hookedfilesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <utility>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records the order in which buttons are switched.
class TButtonOrderFrontEnd : public TRecordingFrontEnd
{
public:
    void SetButtonEnabled(TButton button, bool enabled) override
    {
        TRecordingFrontEnd::SetButtonEnabled(button, enabled);
        Switches.push_back({button, enabled});
    }
    std::vector<std::pair<TButton, bool>> Switches;
};

class Batch : public testing::Test
{
protected:
    Batch()
    {
        tree.MakeFolder(u"prj"_s);
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        core.FwStart().SetFwStart(BuiltInFwStartTable());
    }

    // A firmware entry for <camera>_fw1.prj with a "vx" dump unless told otherwise.
    TPlatformRecord& AddDump(const QString& camera, const QByteArray& marker = "vx")
    {
        const QString folder = u"fw/"_s + camera + u"/sub/fw1/"_s;
        tree.WriteFile(folder + u"PRIMARY.BIN"_s, TFixtureTree::Dump(64, marker));
        TPlatformRecord rec;
        rec.WorkDir = tree.Path(folder);
        rec.PrjFN = camera + u"_fw1.prj"_s;
        rec.FirmSize = 63;
        entries.push_back(rec);
        return entries.back();
    }

    // A project file whose firmware folder is gone.
    void AddOrphan(const QString& prjFN, bool onDisk = true)
    {
        if (onDisk)
            tree.WriteFile(u"prj/"_s + prjFN, "XREF\r\n");
        TPlatformRecord rec;
        rec.PrjFN = prjFN;
        rec.ExistPrjFN = true;
        entries.push_back(rec);
    }

    QStringList Summary(int total, int ok, int errors) const
    {
        return {QString(), u"Summary Process Projectfiles"_s, u"Files Total    : %1"_s.arg(total),
                u"Files OK       : %1"_s.arg(ok), u"Files ERROR: %1"_s.arg(errors)};
    }

    TFixtureTree tree;
    TButtonOrderFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
    // The catalogue the batch works on, put in place by BatchOnEntries.
    TPlatformList entries;

    TBatch& BatchOnEntries()
    {
        core.Catalogue().SetPlatformList(entries);
        return core.Batch();
    }
};

const QStringList kHeader{QString(), u"Process Projectfiles ..."_s};

TEST_F(Batch, EmptyCatalogueGivesHeaderAndZeroSummary)
{
    frontEnd.Log.append(u"report of the last refresh"_s);
    BatchOnEntries().ProcessProjectFiles(true);
    EXPECT_EQ(frontEnd.Log,
              QStringList{u"report of the last refresh"_s} + kHeader + Summary(0, 0, 0));
}

TEST_F(Batch, UpdateWritesMissingPatchesOutdatedSkipsCurrentAndDeletesOrphans)
{
    AddDump(u"cam1"_s, "dry");
    TPlatformRecord& current = AddDump(u"cam2"_s);
    current.ExistPrjFN = true;
    tree.WriteFile(u"prj/cam2_fw1.prj"_s, "untouched\r\n");
    TPlatformRecord& outdated = AddDump(u"cam3"_s);
    outdated.ExistPrjFN = true;
    outdated.FirmStart = 0xFF810000;
    outdated.UpdateFirmSize = true;
    tree.WriteFile(u"prj/cam3_fw1.prj"_s, "SEARCH,FF810000,FF81FFFF,U,N\r\n");
    AddDump(u"cam4"_s, "");
    AddOrphan(u"cam5_fw1.prj"_s);
    AddOrphan(u"cam6_fw1.prj"_s, false);

    BatchOnEntries().Update();

    const QStringList lines{
        u"Write Projectfile: cam1_fw1.prj [os: dry; start: 0xFF810000]"_s,
        u"Update Projectfile: cam3_fw1.prj [Firm Size]"_s,
        u"ERROR Projectfile: cam4_fw1.prj [Unknown OS]"_s,
        u"Delete Projectfile: cam5_fw1.prj"_s,
        // Gone before the batch came to it (another batch at work in the folder): as wanted.
        u"Delete Projectfile: cam6_fw1.prj"_s,
    };
    EXPECT_EQ(frontEnd.Log, kHeader + lines + Summary(5, 4, 1));
    EXPECT_TRUE(tree.Exists(u"prj/cam1_fw1.prj"_s));
    EXPECT_EQ(tree.ReadFile(u"prj/cam2_fw1.prj"_s), "untouched\r\n");
    EXPECT_EQ(tree.ReadFile(u"prj/cam3_fw1.prj"_s), "SEARCH,FF810000,FF81003F,U,N\r\n");
    EXPECT_FALSE(tree.Exists(u"prj/cam5_fw1.prj"_s));
    // The catalogue still describes the state before the batch.
    EXPECT_FALSE(core.Catalogue().PlatformList()[0].ExistPrjFN);
    EXPECT_TRUE(core.Catalogue().PlatformList()[2].UpdateFirmSize);
}

TEST_F(Batch, AllRewritesEveryFileAndCountsReadOnlyOrphanAsError)
{
    for (const QString& camera : {u"cam1"_s, u"cam2"_s}) {
        AddDump(camera).ExistPrjFN = true;
        tree.WriteFile(u"prj/"_s + camera + u"_fw1.prj"_s, "old\r\n");
    }
    AddOrphan(u"cam3_fw1.prj"_s);
    QFile::setPermissions(tree.Path(u"prj/cam3_fw1.prj"_s), QFile::ReadOwner);

    BatchOnEntries().CreateAll();

    EXPECT_EQ(frontEnd.Log.mid(2, 2),
              (QStringList{u"Write Projectfile: cam1_fw1.prj [os: vx; start: 0xFF810000]"_s,
                           u"Write Projectfile: cam2_fw1.prj [os: vx; start: 0xFF810000]"_s}));
    EXPECT_EQ(frontEnd.Log.mid(4), Summary(3, 2, 1));
    EXPECT_TRUE(tree.ReadFile(u"prj/cam2_fw1.prj"_s).startsWith("WORKDIR,"));
    EXPECT_TRUE(tree.Exists(u"prj/cam3_fw1.prj"_s));
}

TEST_F(Batch, CommandsDisableBothButtonsBeforeTheBatchEvenWhenItStops)
{
    using TSwitch = std::pair<TButton, bool>;
    const std::vector<TSwitch> expected{{TButton::CreateAll, false}, {TButton::Update, false}};
    BatchOnEntries().CreateAll();
    EXPECT_EQ(frontEnd.Switches, expected);

    frontEnd.Switches.clear();
    core.FwStart().SetFwStart({u"default="_s});
    AddDump(u"cam1"_s);
    EXPECT_THROW(BatchOnEntries().Update(), TNumberConversionError);
    EXPECT_EQ(frontEnd.Switches, expected);
}

TEST_F(Batch, DumpThatCannotBeOpenedStopsTheBatchThere)
{
    AddDump(u"cam1"_s);
    const QString gone = AddDump(u"cam2"_s).WorkDir + u"PRIMARY.BIN"_s;
    AddDump(u"cam3"_s);
    AddOrphan(u"cam4_fw1.prj"_s);
    QFile::remove(gone);

    EXPECT_THROW(BatchOnEntries().ProcessProjectFiles(false), TFileOpenError);

    EXPECT_EQ(frontEnd.Log,
              kHeader +
                  QStringList{u"Write Projectfile: cam1_fw1.prj [os: vx; start: 0xFF810000]"_s});
    EXPECT_TRUE(tree.Exists(u"prj/cam1_fw1.prj"_s));
    EXPECT_FALSE(tree.Exists(u"prj/cam3_fw1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/cam4_fw1.prj"_s));
}

// What the user put into a project file, which no batch may lose.
const QByteArray kMine = "WORKDIR,/somewhere/\r\n; my notes\r\nXREF\r\n";

// The folders a/sub/b_c and a_b/sub/c both make a_b_c.prj, on real folders; the catalogue
// has a/sub/b_c first. The disk tells letter case apart unless the project folder is case
// blind (see TCaseBlindFileSystem).
class SharedName : public testing::Test
{
protected:
    SharedName()
    {
        tree.WriteFile(u"plat/a/sub/b_c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.WriteFile(u"plat/a_b/sub/c/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "dry"));
        tree.MakeFolder(u"prj"_s);
    }

    void Start(TFMainCore& core) const
    {
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    }

    // The report of a refresh.
    QStringList Refresh(TFMainCore& core)
    {
        frontEnd.Log.clear();
        frontEnd.Warnings.clear();
        core.Catalogue().TestFolders();
        return frontEnd.Log;
    }

    TBatchSummary Run(TFMainCore& core, bool update)
    {
        frontEnd.Log.clear();
        return update ? core.Batch().Update() : core.Batch().CreateAll();
    }

    // Whether the file is the writer's for the dump in plat/<folder>/.
    bool IsFileOf(const QString& name, const QString& folder) const
    {
        return tree.ReadFile(u"prj/"_s + name)
            .startsWith("WORKDIR," + tree.Path(u"plat/"_s + folder + u'/').toUtf8() + "\r\n");
    }

    QStringList ProjectFolder() const
    {
        return QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::string LogText() const { return frontEnd.Log.join(u'\n').toStdString(); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
};

// The later one's file replaces the earlier one's in every batch, without an error, and the
// state it leaves is the one the next refresh reports each time.
TEST_F(SharedName, EachBatchWritesTheFileForEachInTurnAndLeavesOneState)
{
    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    Refresh(core);
    ASSERT_EQ(frontEnd.Warnings.size(), 1);
    EXPECT_TRUE(frontEnd.Warnings[0].contains(
        u"\"%1\" and \"%2\" make one project file name, \"a_b_c.prj\""_s.arg(
            tree.Path(u"plat/a/sub/b_c"_s), tree.Path(u"plat/a_b/sub/c"_s))))
        << frontEnd.Warnings[0].toStdString();

    const TBatchSummary all = Run(core, false);
    EXPECT_EQ(all.Errors, 0) << LogText();
    EXPECT_EQ(all.Ok, 2);
    ASSERT_EQ(frontEnd.Log.size(), 2 + 2 + 5);
    EXPECT_TRUE(frontEnd.Log[2].startsWith(u"Write Projectfile: a_b_c.prj [os: vx;"_s));
    EXPECT_TRUE(frontEnd.Log[3].startsWith(u"Write Projectfile: a_b_c.prj [os: dry;"_s));
    EXPECT_TRUE(IsFileOf(u"a_b_c.prj"_s, u"a_b/sub/c"_s));

    const QStringList report = Refresh(core);
    EXPECT_TRUE(report.contains(u"   [1]: a_b_c [Work Dir, Firm Size]"_s))
        << report.join(u'\n').toStdString();
    EXPECT_TRUE(report.contains(u"   [2]: a_b_c [Create]"_s));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const TBatchSummary update = Run(core, true);
        EXPECT_EQ(update.Errors, 0) << LogText();
        EXPECT_EQ(update.Total, 2);
        EXPECT_TRUE(IsFileOf(u"a_b_c.prj"_s, u"a_b/sub/c"_s));
        EXPECT_EQ(Refresh(core), report);
    }
    EXPECT_EQ(ProjectFolder(), QStringList{u"a_b_c.prj"_s}) << "no temporary file is left";
}

// A file the scan matched to the first entry, which "Update" finds current, is the one the
// later entry replaces, also in a batch on the later one alone.
TEST_F(SharedName, TheFileTheScanMatchedToTheFirstIsTheLatersToReplace)
{
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "the later alone" : "both");
        tree.WriteFile(u"prj/a_b_c.prj"_s,
                       "WORKDIR," + tree.Path(u"plat/a/sub/b_c/"_s).toUtf8() + "\r\nXREF\r\n");
        TDefaultFileSystem fs;
        TFMainCore core(frontEnd, fs);
        Start(core);
        Refresh(core);
        frontEnd.Log.clear();
        TBatchScope scope;
        if (alone)
            scope.Selection = TEntrySelection({1});
        const TBatchSummary update = core.Batch().Update(scope);
        EXPECT_EQ(update.Errors, 0) << LogText();
        EXPECT_EQ(update.Total, 1) << "the first one's file is current";
        EXPECT_TRUE(IsFileOf(u"a_b_c.prj"_s, u"a_b/sub/c"_s));
    }
}

// An edit that keeps the file's size and time (whole seconds, or within the clock's tick)
// made after the first one's file was put in place: only its bytes tell it.
TEST_F(SharedName, AnEditThatKeepsSizeAndTimeAfterTheFirstWasPutInPlaceIsLeftAsItIs)
{
    THookedFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    Refresh(core);
    const std::filesystem::path path = QFile::encodeName(tree.Path(u"prj/a_b_c.prj"_s)).data();
    QByteArray edited;
    fs.AfterSave = [&] {
        if (!edited.isEmpty())
            return;
        const auto time = std::filesystem::last_write_time(path);
        edited = tree.ReadFile(u"prj/a_b_c.prj"_s).replace("XREF", "XREG");
        QFile file(tree.Path(u"prj/a_b_c.prj"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(edited), edited.size());
        file.close();
        std::filesystem::last_write_time(path, time);
    };
    const TBatchSummary all = Run(core, false);
    EXPECT_EQ(frontEnd.Log.value(3), u"ERROR Projectfile: a_b_c.prj [changed after the scan]"_s)
        << LogText();
    EXPECT_EQ(all.Errors, 1);
    EXPECT_EQ(tree.ReadFile(u"prj/a_b_c.prj"_s), edited);
}

struct TBehindCase
{
    friend void PrintTo(const TBehindCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    bool FileAtScan;     // the scan found a file of the name
    bool AfterFirstSave; // the user's file comes after the first entry's is put in place
    QStringList Lines;   // what the batch logs for the two entries
    int Errors;
};

class SharedNameBehind : public SharedName, public testing::WithParamInterface<TBehindCase>
{};

// What neither the scan saw nor the batch put in place is still left as it is, with its line.
TEST_P(SharedNameBehind, AFileThatIsNeitherTheScansNorTheBatchsIsLeftAsItIs)
{
    const TBehindCase& c = GetParam();
    if (c.FileAtScan)
        tree.WriteFile(u"prj/a_b_c.prj"_s, "XREF\r\n");
    THookedFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    Refresh(core);
    bool edited = false;
    if (c.AfterFirstSave)
        fs.AfterSave = [&] {
            if (!std::exchange(edited, true))
                tree.WriteFile(u"prj/a_b_c.prj"_s, kMine);
        };
    else
        tree.WriteFile(u"prj/a_b_c.prj"_s, kMine);
    const TBatchSummary all = Run(core, false);
    QStringList lines = frontEnd.Log.mid(2, 2);
    for (QString& line : lines)
        line = line.section(u" [os:"_s, 0, 0);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(all.Errors, c.Errors);
    EXPECT_EQ(tree.ReadFile(u"prj/a_b_c.prj"_s), kMine);
    EXPECT_EQ(ProjectFolder(), QStringList{u"a_b_c.prj"_s}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedNameBehind,
    testing::Values(TBehindCase{"appeared_after_the_scan",
                                false,
                                false,
                                {u"ERROR Projectfile: a_b_c.prj [appeared after the scan]"_s,
                                 u"ERROR Projectfile: a_b_c.prj [appeared after the scan]"_s},
                                2},
                    TBehindCase{"changed_after_the_scan",
                                true,
                                false,
                                {u"ERROR Projectfile: a_b_c.prj [changed after the scan]"_s,
                                 u"ERROR Projectfile: a_b_c.prj [changed after the scan]"_s},
                                2},
                    TBehindCase{"changed_after_the_first_was_put_in_place",
                                false,
                                true,
                                {u"Write Projectfile: a_b_c.prj"_s,
                                 u"ERROR Projectfile: a_b_c.prj [changed after the scan]"_s},
                                1}),
    [](const testing::TestParamInfo<TBehindCase>& info) { return std::string(info.param.Name); });

// A dump that cannot be read; the test's refusal, since root reads any file.
class TRefusedDumpFileSystem : public TDefaultFileSystem
{
public:
    qint64 SizeIfFile(QStringView path) const override
    {
        if (path == Refused)
            throw TFileOpenError(u"Cannot open file \"%1\". Permission denied"_s.arg(path));
        return TDefaultFileSystem::SizeIfFile(path);
    }
    QString Refused;
};

// The first one's file is kept as it is, for its dump cannot be read: the later one leaves
// it too, and says nothing of its own.
TEST_F(SharedName, AFileHeldForTheFirstIsLeftByTheLater)
{
    tree.WriteFile(u"prj/a_b_c.prj"_s, kMine);
    TRefusedDumpFileSystem fs;
    fs.Refused = tree.Path(u"plat/a/sub/b_c/PRIMARY.BIN"_s);
    TFMainCore core(frontEnd, fs);
    Start(core);
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        Refresh(core);
        const TBatchSummary summary = Run(core, update);
        EXPECT_EQ(frontEnd.Log.mid(2, 1),
                  QStringList{u"ERROR Projectfile: a_b_c.prj [dump cannot be read]"_s})
            << LogText();
        EXPECT_EQ(summary.Total, 1);
        EXPECT_EQ(tree.ReadFile(u"prj/a_b_c.prj"_s), kMine);
    }
}

// A project folder where letter case does not count, as on FAT or an SMB share: every name
// is kept in lower case, whatever case it is saved in.
class TCaseBlindFileSystem : public TDefaultFileSystem
{
public:
    explicit TCaseBlindFileSystem(QString folder) : m_folder(std::move(folder)) {}
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        return TDefaultFileSystem::StageSave(Blind(path), content);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        return TDefaultFileSystem::ReadAll(Blind(path.toString()), stamp, limit);
    }

private:
    QString Blind(const QString& path) const
    {
        return path.startsWith(m_folder) ? m_folder + path.mid(m_folder.size()).toLower() : path;
    }
    QString m_folder;
};

// a/sub/b_c and A_b/sub/c make names that differ in case: one file where the disk does not
// tell case apart, which the later one's replaces, and two where it does.
TEST_F(SharedName, NamesInOtherLettersAreOneFileOnlyWhereTheDiskMakesThemOne)
{
    QDir(tree.Path(u"plat"_s)).removeRecursively();
    tree.WriteFile(u"plat/a/sub/b_c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.WriteFile(u"plat/A_b/sub/c/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "dry"));
    {
        TCaseBlindFileSystem fs(tree.Path(u"prj/"_s));
        TFMainCore core(frontEnd, fs);
        Start(core);
        Refresh(core);
        EXPECT_TRUE(frontEnd.Warnings.isEmpty()) << "the dumps make two names";
        EXPECT_EQ(Run(core, false).Errors, 0) << LogText();
        EXPECT_TRUE(IsFileOf(u"a_b_c.prj"_s, u"A_b/sub/c"_s));
        const QStringList report = Refresh(core);
        EXPECT_EQ(Run(core, true).Errors, 0) << LogText();
        EXPECT_EQ(Refresh(core), report);
        EXPECT_EQ(ProjectFolder(), QStringList{u"a_b_c.prj"_s});
    }
#ifndef Q_OS_WIN
    QFile::remove(tree.Path(u"prj/a_b_c.prj"_s));
    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    Refresh(core);
    EXPECT_EQ(Run(core, false).Errors, 0) << LogText();
    EXPECT_TRUE(IsFileOf(u"a_b_c.prj"_s, u"a/sub/b_c"_s));
    EXPECT_TRUE(IsFileOf(u"A_b_c.prj"_s, u"A_b/sub/c"_s));
    EXPECT_TRUE(Refresh(core).contains(u"Projectfiles For Update: 0"_s)) << LogText();
#endif
}

} // namespace
