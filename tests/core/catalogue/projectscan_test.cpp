/*
 * Checks how project files are paired with the dumps already in the catalogue and what is read
 * from them. ScanPlatforms makes the entries, then ScanProjects lists the project folder, gives
 * each entry at most one file, reads the matched files for folder, start and size, and appends the
 * unmatched ones as orphans. Fixtures on disk cover single rules and table-driven contents; a
 * listing in memory compares the matching with plain searches over many random names. Broken or
 * unreadable matched files must end the scan with an exception.
 */
#include "base/errors.h"
#include "catalogue/projectscan.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The firmware folders, the project folder and a core that scans them. The camera "cam" has
// no table entry of its own, so its start is the default FF810000; a 0x100-byte dump gives
// FirmSize 0xFF.
class ProjectScanBase
{
protected:
    // The table is set before any scan, since the start read from a project file is compared with
    // the one the table gives.
    ProjectScanBase() { core.FwStart().SetFwStart(BuiltInFwStartTable()); }

    void AddDump(const QString& camera, const QString& version, qint64 size = 0x100)
    {
        tree.WriteFile(u"plat/%1/sub/%2/PRIMARY.BIN"_s.arg(camera, version),
                       TFixtureTree::Dump(size));
    }
    void AddProject(const QString& name, const QByteArray& content)
    {
        tree.WriteFile(u"prj/"_s + name, content);
    }
    // The trailing separator belongs to the value: the folder in a WORKDIR line is compared with
    // it as text.
    QString WorkDir(const QString& camera, const QString& version) const
    {
        return tree.Path(u"plat/%1/sub/%2/"_s.arg(camera, version));
    }
    // The file the writer makes for start and end.
    static QByteArray WriterFile(const QString& workDir, const char* start, const char* end)
    {
        // The end is the start plus the last offset of the dump. For the default dump of 0x100
        // bytes at FF810000 that is FF8100FF.
        return "WORKDIR," + workDir.toUtf8() + "\r\nSEGMENT,C,ROM," + start +
               ",PRIMARY.BIN\r\nSEARCH," + start + "," + end + ",U,N\r\nXREF\r\n";
    }
    // The order is fixed: ScanProjects matches files to the entries ScanPlatforms has made, so the
    // other way round there would be nothing to match.
    void Scan()
    {
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        core.Catalogue().ScanPlatforms();
        core.Catalogue().ScanProjects();
    }
    // Puts the outcome of a scan into one string per record: the name, "+" or "-" for a file found
    // or not, "orphan" for a record without a firmware folder, and "kept" for one held because of
    // its case twin.
    QStringList Names() const
    {
        QStringList names;
        for (const TPlatformRecord& r : core.Catalogue().PlatformList())
            names.append(r.PrjFN + (r.ExistPrjFN ? u" +"_s : u" -"_s) +
                         (r.WorkDir.isEmpty() ? u" orphan"_s : QString()) +
                         (r.Hold == THold::CaseTwin ? u" kept"_s : QString()));
        return names;
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

// The shared part is not itself a gtest fixture. TestWithParam already derives from testing::Test,
// so a base that did so too would give the parameterised fixtures two of them.
class ProjectScan : public ProjectScanBase, public testing::Test
{};

TEST_F(ProjectScan, ListsProjectFilesOfAnyCaseHiddenOrReadOnlyButNoFolders)
{
    for (const char* name :
         {"b.PRJ", "a_1.prj", ".hidden.prj", "ro.prj", "a_1.prj.bak", "a_1.prjx", "prj", "noext"})
        AddProject(QString::fromLatin1(name), "XREF\r\n");
    QFile::setPermissions(tree.Path(u"prj/ro.prj"_s), QFile::ReadOwner);
    tree.MakeFolder(u"prj/x.prj"_s);
    tree.MakeFolder(u"prj/.y.prj"_s);

    // The entry put in beforehand shows that FindProjectFiles appends to the list and does not
    // clear it.
    QStringList list{u"kept"_s};
    FindProjectFiles(fs, tree.Path(u"prj"_s), list);
    EXPECT_EQ(list,
              (QStringList{u"kept"_s, u".hidden.prj"_s, u"a_1.prj"_s, u"b.PRJ"_s, u"ro.prj"_s}));
}

TEST_F(ProjectScan, MissingOrUnchosenProjectFolderListsNothing)
{
    QStringList list;
    FindProjectFiles(fs, tree.Path(u"nowhere/"_s), list);
    EXPECT_TRUE(list.isEmpty());

    // Without a chosen folder neither the working folder nor the root may stand in for it.
    tree.WriteFile(u"cwd/cam_1.prj"_s, "XREF\r\n");
    // The working folder is made to hold a file that would match the entry, so a lookup that fell
    // back to it would be noticed. It is set back before the checks, so a failing one cannot leave
    // it changed for other tests.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tree.Path(u"cwd"_s)));
    FindProjectFiles(fs, QString(), list);
    AddDump(u"cam"_s, u"1"_s);
    core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
    core.Catalogue().ScanPlatforms();
    core.Catalogue().ScanProjects();
    QDir::setCurrent(previous);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(Names(), QStringList{u"cam_1.prj -"_s});
}

TEST_F(ProjectScan, MatchesWithoutRegardToCaseAndAppendsOrphansInListingOrder)
{
    // The entry is called A_1.prj, but the file on disk is a_1.prj; once matched, the record takes
    // the spelling of the file.
    AddDump(u"A"_s, u"1"_s);
    AddDump(u"A_B"_s, u"C"_s); // A_B_C.prj, twice
    AddDump(u"A"_s, u"B_C"_s);
    AddDump(u"Z"_s, u"9"_s);
    // The content is a single empty line, which raises a list-index error when it is parsed. The
    // two files that get matched are written again below with proper content, so the scan can only
    // succeed if orphans are left unread.
    for (const char* name : {"a_1.prj", "A_B_C.prj", "zz.prj", "old.PRJ", ".hidden.prj"})
        AddProject(QString::fromLatin1(name), "\r\n"); // never read unless matched
    AddProject(u"A_B_C.prj"_s, WriterFile(WorkDir(u"A"_s, u"B_C"_s), "FFC00000", "FFC000FF"));
    AddProject(u"a_1.prj"_s, WriterFile(WorkDir(u"A"_s, u"1"_s), "FFC00000", "FFC000FF"));
    Scan();
    // Two dumps want A_B_C.prj but there is one file: the first entry takes it, and the second
    // stays without. Orphans come after all entries that have a dump.
    EXPECT_EQ(Names(), (QStringList{u"a_1.prj +"_s, u"A_B_C.prj +"_s, u"A_B_C.prj -"_s,
                                    u"Z_9.prj -"_s, u".hidden.prj + orphan"_s,
                                    u"old.PRJ + orphan"_s, u"zz.prj + orphan"_s}));
    const TPlatformRecord& orphan = core.Catalogue().PlatformList().back();
    EXPECT_EQ(orphan.FirmStart, -1);
    EXPECT_EQ(orphan.FirmSize, -1);
    EXPECT_FALSE(orphan.UpdateWorkDir || orphan.UpdateFirmSize || orphan.UpdateFirmStart);
}

// Windows holds no two names that differ only in case in one folder.
#ifndef Q_OS_WIN
TEST_F(ProjectScan, NamesEqualButForCaseAreEachMatchedOnceInListingOrder)
{
    // The first two dumps both make A_B_C.prj. The first entry takes the file of exactly that
    // name, the second takes A_b_C.prj, which comes next in the listing, and a_b_c.prj is left
    // over. As it differs only in case from a matched name, it is held.
    AddDump(u"A_B"_s, u"C"_s);
    AddDump(u"A"_s, u"B_C"_s);
    AddDump(u"x"_s, u"1"_s);
    const QByteArray content = WriterFile(WorkDir(u"A"_s, u"B_C"_s), "FFC00000", "FFC000FF");
    for (const char* name : {"a_b_c.prj", "A_B_C.prj", "A_b_C.prj"})
        AddProject(QString::fromLatin1(name), content);
    Scan();
    EXPECT_EQ(Names(), (QStringList{u"A_B_C.prj +"_s, u"A_b_C.prj +"_s, u"x_1.prj -"_s,
                                    u"a_b_c.prj + orphan kept"_s}));
}

// The entry's own name is taken first wherever it lies in the listing; the file in other
// letters, which the listing puts first, is neither its file nor an orphan to delete.
TEST_F(ProjectScan, TheExactNameIsMatchedFirstAndItsCaseTwinIsKept)
{
    tree.WriteFile(u"plat/cam/sub/100a/PRIMARY.BIN"_s, TFixtureTree::Dump(0x100, "vx"));
    const QByteArray mine = "WORKDIR,/elsewhere/\r\n; my notes\r\nXREF\r\n";
    AddProject(u"CAM_100A.prj"_s, mine);
    // Folder, start and end all agree with the 0x100-byte dump, so this file counts as current.
    // The notes in the other file would be lost if the two were mixed up.
    AddProject(u"cam_100a.prj"_s, WriterFile(WorkDir(u"cam"_s, u"100a"_s), "FF810000", "FF8100FF"));
    core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
    core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    core.Catalogue().TestFolders();
    EXPECT_EQ(Names(), (QStringList{u"cam_100a.prj +"_s, u"CAM_100A.prj + orphan kept"_s}));
    EXPECT_EQ(frontEnd.Warnings,
              QStringList{u"The project files \"%1\" and \"%2\" have names that differ only in "
                          u"letter case: the first is taken for its dump, and the second is kept "
                          u"as it is, not deleted as an orphan."_s.arg(
                              tree.Path(u"prj/cam_100a.prj"_s), tree.Path(u"prj/CAM_100A.prj"_s))});
    EXPECT_TRUE(frontEnd.Log.contains(u"Absent Firms: 0"_s));
    EXPECT_TRUE(frontEnd.Log.contains(u"Projectfiles For Update: 0"_s)) << "the file is current";

    // Both kinds of batch are tried because either could delete orphans. The twin is compared byte
    // for byte; for the matched file it is enough that it still names its own folder.
    for (const bool update : {true, false}) {
        SCOPED_TRACE(update ? "Update" : "All");
        core.Catalogue().TestFolders();
        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_EQ(summary.Errors, 0);
        EXPECT_FALSE(frontEnd.Log.join(u'\n').contains(u"Delete Projectfile"_s));
        EXPECT_EQ(tree.ReadFile(u"prj/CAM_100A.prj"_s), mine);
        EXPECT_TRUE(tree.ReadFile(u"prj/cam_100a.prj"_s)
                        .startsWith("WORKDIR," + WorkDir(u"cam"_s, u"100a"_s).toUtf8()));
    }
}
#endif

// Each name is told of once, with every folder that makes it; names in other letters are
// grouped too (one file where the disk does not tell case apart) but not told of.
TEST_F(ProjectScan, DumpsThatMakeOneNameAreGroupedAndToldOfOnceNamingTheirFolders)
{
    // The first three dumps all make a_b_c_d.prj, because the underscore between camera and
    // version looks like those inside the names.
    AddDump(u"a"_s, u"b_c_d"_s);
    AddDump(u"a_b"_s, u"c_d"_s);
    AddDump(u"a_b_c"_s, u"d"_s);
    AddDump(u"q_r"_s, u"s"_s);
    AddDump(u"q"_s, u"R_s"_s);
    AddDump(u"z"_s, u"9"_s);
    Scan();
    // FirstOfName is the index of the first record with the same name, the first record included,
    // or -1 for a name made once. Records 3 and 4 are q_R_s.prj and q_r_s.prj, which form a group
    // although they differ in case.
    std::vector<int> firsts;
    for (const TPlatformRecord& r : core.Catalogue().PlatformList())
        firsts.push_back(r.FirstOfName);
    EXPECT_EQ(firsts, (std::vector<int>{0, 0, 0, 3, 3, -1}));
    const auto folder = [this](const char* relative) {
        return u'"' + tree.Path(u"plat/"_s + QString::fromLatin1(relative)) + u'"';
    };
    EXPECT_EQ(
        frontEnd.Warnings,
        QStringList{u"The dumps in %1, %2 and %3 make one project file name, "
                    u"\"a_b_c_d.prj\": each one's file replaces the one before it, and the "
                    u"last one's stays. Rename a folder to give each dump a file of its own."_s.arg(
                        folder("a/sub/b_c_d"), folder("a_b/sub/c_d"), folder("a_b_c/sub/d"))});

    // Only the message of the second scan may count below. Removing the third dump leaves its
    // folder in place, and the wording must change from a list of three to two joined by "and".
    frontEnd.Warnings.clear();
    QFile::remove(tree.Path(u"plat/a_b_c/sub/d/PRIMARY.BIN"_s));
    Scan();
    ASSERT_EQ(frontEnd.Warnings.size(), 1);
    EXPECT_TRUE(frontEnd.Warnings[0].startsWith(
        u"The dumps in %1 and %2 make one project file name, \"a_b_c_d.prj\": "_s.arg(
            folder("a/sub/b_c_d"), folder("a_b/sub/c_d"))))
        << frontEnd.Warnings[0].toStdString();
}

TEST_F(ProjectScan, EmptyProjectFolderLeavesEveryEntryWithoutFile)
{
    AddDump(u"cam"_s, u"1"_s);
    tree.MakeFolder(u"prj"_s);
    Scan();
    EXPECT_EQ(Names(), QStringList{u"cam_1.prj -"_s});
}

struct TContentCase
{
    friend void PrintTo(const TContentCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    // The texts are joined with CR LF into one file, so their order here is the order in which
    // they are parsed.
    QList<QByteArray> Lines; // "%W" stands for the entry's WorkDir, "%U" for it upper-cased
    // The letters stand in the order in which the test collects them, so two flags would have to
    // be written as "WS", not "SW". The error mark stands alone and ends the test before FirmStart
    // is looked at.
    const char*
        Flags; // W = UpdateWorkDir, S = UpdateFirmSize, T = UpdateFirmStart, ! = list-index error
    qint64 FirmStart;
};

class ProjectFileContent : public ProjectScanBase, public testing::TestWithParam<TContentCase>
{};

TEST_P(ProjectFileContent, SetsTheFlagsOfWhatDiffers)
{
    const TContentCase& c = GetParam();
    AddDump(u"cam"_s, u"1"_s);
    QByteArray content;
    const QString workDir = WorkDir(u"cam"_s, u"1"_s);
    for (QByteArray line : c.Lines) {
        // The placeholders are filled in at run time because the path of the temporary tree is not
        // known when the table is built.
        line.replace("%W", workDir.toUtf8()).replace("%U", workDir.toUpper().toUtf8());
        content += line + "\r\n";
    }
    AddProject(u"cam_1.prj"_s, content);

    const std::string flags = c.Flags;
    // The error must come out of the scan itself; there is no further check of the record, which
    // may be half filled by then.
    if (flags == "!") {
        EXPECT_THROW(Scan(), TListIndexError);
        return;
    }
    Scan();
    ASSERT_EQ(core.Catalogue().PlatformList().size(), 1u);
    const TPlatformRecord& r = core.Catalogue().PlatformList().front();
    EXPECT_TRUE(r.ExistPrjFN);
    std::string actual;
    actual += r.UpdateWorkDir ? "W" : "";
    actual += r.UpdateFirmSize ? "S" : "";
    actual += r.UpdateFirmStart ? "T" : "";
    EXPECT_EQ(actual, flags);
    EXPECT_EQ(r.FirmStart, c.FirmStart);
}

// The default start, which the entry "cam" gets from the table. Cases without a usable start
// expect -1 instead.
constexpr qint64 kStart = 0xFF810000;
const QByteArray kWorkDir = "WORKDIR,%W";
const QByteArray kSegment = "SEGMENT,C,ROM,FF810000,PRIMARY.BIN";
// The range spans 0xFF, the last offset of the 0x100-byte dump, so together with kSegment this
// line raises no flag.
const QByteArray kSearch = "SEARCH,FF810000,FF8100FF,U,N";

// Lines act in order. A SEGMENT start that equals the table's is kept, and a later SEARCH is
// measured against it: FF8101FF less FF810000 is 0x1FF, not 0xFF, which flags the size. A SEGMENT
// at FF000000 flags the start and drops it, so the wrong size of the next line goes unnoticed. A
// SEARCH whose start does not read never gets to its end, so "SEARCH,zz" passes, while "SEARCH,10"
// raises because its start reads and the end is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFileContent,
    testing::Values(
        TContentCase{
            "writer_file_gives_no_flag", {kWorkDir, kSegment, kSearch, "XREF"}, "", kStart},
        TContentCase{"other_folder", {"WORKDIR,/elsewhere/", kSegment, kSearch}, "W", kStart},
        TContentCase{"folder_in_other_case", {"WORKDIR,%U"}, "W", -1},
        TContentCase{"folder_without_trailing_separator", {"WORKDIR,%WX"}, "W", -1},
        TContentCase{"quoted_folder_reads_unquoted", {"WORKDIR,\"%W\""}, "", -1},
        TContentCase{"last_folder_line_wins", {"WORKDIR,/elsewhere/", "WORKDIR,%W"}, "", -1},
        TContentCase{"empty_folder_field_changes_nothing", {"WORKDIR,/x/", "WORKDIR,"}, "W", -1},
        TContentCase{
            "keywords_in_other_case_or_with_blanks_are_ignored",
            {"workdir,/x/", " WORKDIR,/x/", "Segment,C,ROM,FF000000", "SEARCH ,FF810000,FF8101FF"},
            "",
            -1},
        TContentCase{
            "other_size", {kWorkDir, kSegment, "SEARCH,FF810000,FF8101FF,U,N"}, "S", kStart},
        TContentCase{"other_table_start_drops_the_start_and_hides_the_size",
                     {kWorkDir, "SEGMENT,C,ROM,FF000000", "SEARCH,FF000000,FF0001FF"},
                     "T",
                     -1},
        TContentCase{"search_before_segment_compares_no_size",
                     {"SEARCH,FF810000,FF8101FF", kSegment},
                     "",
                     kStart},
        TContentCase{"search_not_at_the_start_drops_the_start",
                     {kSegment, "SEARCH,FF810004,FF8101FF"},
                     "",
                     -1},
        TContentCase{"search_with_end_at_start_is_ignored",
                     {kSegment, "SEARCH,FF810000,FF810000"},
                     "",
                     kStart},
        TContentCase{"search_end_not_hex_is_ignored", {kSegment, "SEARCH,FF810000,zz"}, "", kStart},
        TContentCase{"search_start_not_hex_reads_no_end", {kSegment, "SEARCH,zz"}, "", kStart},
        TContentCase{"negative_search_start_reads_no_end",
                     {kSegment, "SEARCH,FFFFFFFFFFFFFFFF"},
                     "",
                     kStart},
        TContentCase{"segment_start_not_hex_changes_nothing", {"SEGMENT,C,ROM,$FF000000"}, "", -1},
        TContentCase{
            "negative_segment_start_changes_nothing", {"SEGMENT,C,ROM,FFFFFFFFFFFFFFFF"}, "", -1},
        TContentCase{"search_without_end_field_raises", {kSegment, "SEARCH,10"}, "!", 0},
        TContentCase{"empty_line_raises", {kWorkDir, "", kSegment}, "!", 0},
        TContentCase{"short_segment_line_raises", {"SEGMENT,C,ROM"}, "!", 0},
        TContentCase{"short_folder_line_raises", {"WORKDIR"}, "!", 0}),
    [](const testing::TestParamInfo<TContentCase>& info) { return std::string(info.param.Name); });

// A WORKDIR line for a folder with commas in it; "%W" stands for the folder, "%C" for the
// part before its first comma, "%S" for it with one comma less.
struct TCommaCase
{
    friend void PrintTo(const TCommaCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char* Line;
    // The expected UpdateWorkDir. The start and the size are right in each case, so the other two
    // flags must stay off.
    bool Outdated;
};

class FolderWithCommas : public ProjectScanBase, public testing::TestWithParam<TCommaCase>
{};

// A writer that puts the folder down unquoted splits it at its commas, so the reader has to join
// the fields again. The version "1,,2" makes one of those fields empty, and joining must keep it.
TEST_P(FolderWithCommas, IsCurrentWhenTheFieldsAfterTheKeywordJoinToIt)
{
    const TCommaCase& c = GetParam();
    // Plain ASCII is read as bytes, anything else decoded: both must agree.
    for (const QString& camera : {u"c,d"_s, u"c,\u00e4"_s}) {
        SCOPED_TRACE(camera.toStdString());
        // Both rounds share one tree. Without clearing it, the first camera's dump would still be
        // found and the catalogue would hold two records.
        QDir(tree.Path(u"plat"_s)).removeRecursively();
        QDir(tree.Path(u"prj"_s)).removeRecursively();
        AddDump(camera, u"1,,2"_s);
        const QString workDir = WorkDir(camera, u"1,,2"_s);
        QByteArray line(c.Line);
        // With camera "c,d" the "%C" form ends in "plat/c", and the "%S" form has "sub/1,2/" where
        // the folder is "sub/1,,2/". Neither is the folder, so both must count as outdated.
        line.replace("%W", workDir.toUtf8())
            .replace("%C", workDir.left(workDir.indexOf(u',')).toUtf8())
            .replace("%S", workDir.toUtf8().replace(",,", ","));
        AddProject(
            camera + u"_1,,2.prj"_s,
            line + "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nSEARCH,FF810000,FF8100FF,U,N\r\n");
        Scan();
        ASSERT_EQ(core.Catalogue().PlatformList().size(), 1u);
        const TPlatformRecord& r = core.Catalogue().PlatformList().front();
        ASSERT_TRUE(r.ExistPrjFN);
        EXPECT_EQ(r.UpdateWorkDir, c.Outdated);
        EXPECT_FALSE(r.UpdateFirmSize);
        EXPECT_FALSE(r.UpdateFirmStart);
    }
}

// A quoted folder is one field, so what follows it is ignored; an unquoted one takes in everything
// up to the end of the line, and an extra field or a closing comma makes it another folder. In the
// last case the second line has an empty first field, so it changes nothing and the folder read
// before it stands.
INSTANTIATE_TEST_SUITE_P(
    Lines, FolderWithCommas,
    testing::Values(TCommaCase{"as_the_writer_puts_it", "WORKDIR,%W", false},
                    TCommaCase{"quoted_whole", "WORKDIR,\"%W\"", false},
                    TCommaCase{"quoted_whole_with_a_field_after_it", "WORKDIR,\"%W\",x", false},
                    TCommaCase{"cut_at_its_first_comma", "WORKDIR,%C", true},
                    TCommaCase{"with_a_field_more", "WORKDIR,%W,x", true},
                    TCommaCase{"with_a_comma_at_the_end", "WORKDIR,%W,", true},
                    TCommaCase{"with_a_comma_less", "WORKDIR,%S", true},
                    TCommaCase{"of_another_folder_after_it", "WORKDIR,%W\r\nWORKDIR,%C", true},
                    TCommaCase{"before_an_empty_one", "WORKDIR,%W\r\nWORKDIR,,%W", false}),
    [](const testing::TestParamInfo<TCommaCase>& info) { return std::string(info.param.Name); });

TEST_F(ProjectScan, TableStartThatDoesNotReadKeepsTheFileStart)
{
    // The entry has no start that reads as hex, so there is nothing to hold against the file.
    // FF000000 is kept without a flag, and the size is still compared: 0x1FF from the file against
    // 0xFF from the dump.
    core.FwStart().SetFwStart(QStringList{u"nothex="_s});
    AddDump(u"cam"_s, u"1"_s);
    AddProject(u"cam_1.prj"_s, WriterFile(WorkDir(u"cam"_s, u"1"_s), "FF000000", "FF0001FF"));
    Scan();
    const TPlatformRecord& r = core.Catalogue().PlatformList().front();
    EXPECT_EQ(r.FirmStart, 0xFF000000);
    EXPECT_TRUE(r.UpdateFirmSize);
    EXPECT_FALSE(r.UpdateFirmStart);
}

TEST_F(ProjectScan, MissingFieldEndsTheScanNamingFileLineAndField)
{
    AddDump(u"a"_s, u"1"_s);
    AddDump(u"b"_s, u"1"_s);
    AddDump(u"c"_s, u"1"_s);
    AddProject(u"A_1.prj"_s, WriterFile(WorkDir(u"a"_s, u"1"_s), "FFC00000", "FFC000FF"));
    // The first line is sound and flags the folder before the third one fails. There "SEARCH" is
    // field 0 and "10" is field 1, so the field named in the message is 2.
    AddProject(u"B_1.prj"_s, "WORKDIR,/elsewhere/\r\nXREF\r\nSEARCH,10\r\n");
    AddProject(u"c_1.prj"_s, "XREF\r\n");
    AddProject(u"orphan.prj"_s, "XREF\r\n");
    try {
        Scan();
        FAIL() << "no error raised";
    } catch (const TListIndexError& e) {
        EXPECT_TRUE(e.Message().contains(tree.Path(u"prj/B_1.prj"_s))) << e.what();
        EXPECT_TRUE(e.Message().contains(u"line 3"_s)) << e.what();
        EXPECT_TRUE(e.Message().contains(u"(2)"_s)) << e.what();
    }
    // The scan stops where it failed. The entry before it is complete, the failing one is already
    // marked as having a file, the one after it was not reached, and the orphan was not appended.
    EXPECT_EQ(Names(), (QStringList{u"A_1.prj +"_s, u"B_1.prj +"_s, u"c_1.prj -"_s}));
    EXPECT_TRUE(core.Catalogue().PlatformList()[1].UpdateWorkDir);
}

// The file system as it is, but one project file cannot be read.
class TUnreadableProjectFileSystem : public TDefaultFileSystem
{
public:
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        // The separator in front keeps a longer name that merely ends in cam_1.prj from being
        // refused too.
        if (path.endsWith(kPathSep + u"cam_1.prj"_s))
            throw TFileOpenError(u"Cannot open file \"%1\". Permission denied"_s.arg(path));
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
};

TEST_F(ProjectScan, UnreadableMatchedFileEndsTheScan)
{
    TUnreadableProjectFileSystem lockedFs;
    TFMainCore lockedCore(frontEnd, lockedFs);
    lockedCore.FwStart().SetFwStart(BuiltInFwStartTable());
    AddDump(u"cam"_s, u"1"_s);
    AddProject(u"cam_1.prj"_s, "XREF\r\n");
    lockedCore.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
    lockedCore.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    lockedCore.Catalogue().ScanPlatforms();
    EXPECT_THROW(lockedCore.Catalogue().ScanProjects(), TFileOpenError);
    // The match is recorded before the file is read, so the entry says that a file exists even
    // though reading it failed. A caller that catches the exception finds the catalogue in that
    // state.
    EXPECT_TRUE(lockedCore.Catalogue().PlatformList().front().ExistPrjFN);
}

// A listing and file contents held in memory, so that large and odd name sets need no disk.
class TMemoryProjectFolder : public TDefaultFileSystem
{
public:
    // The same entries are returned whatever folder is asked for, so the project path set in the
    // test need not exist.
    TFolderListing ListFolder(const QString&, bool) const override { return {Entries, 0}; }
    QByteArray ReadAll(QStringView, TFileStamp* = nullptr, qint64 = -1) const override
    {
        // A lone XREF line parses without error and sets no folder, start or size, so only the
        // matching of names decides the result.
        return "XREF\r\n";
    }
    // A fixed stamp makes each file look unchanged however often it is asked for.
    TFileStamp StampFile(QStringView, qint64 = -1) const override { return {1, 0}; }
    std::vector<TDirEntry> Entries;
};

// What two front-to-back searches of a shrinking listing give, one for the names as they
// stand and then one without regard to case for the entries still without: for each entry
// the listed name it takes (empty for none), then the names left over.
QStringList LinearSearchMatches(const QStringList& catalogue, QStringList listing)
{
    QStringList result(catalogue.size());
    // The exact pass runs over all entries before the other begins. With the entries K.prj and
    // k.prj and the one file k.prj, the second entry gets it; a single pass without regard to case
    // would have given it to the first.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (qsizetype e = 0; e < catalogue.size(); ++e) {
            // The loop ends as soon as the entry has a name, and takeAt removes that name, so no
            // file is given out twice.
            for (qsizetype i = 0; i < listing.size() && result[e].isEmpty(); ++i) {
                if (QString::compare(listing[i], catalogue[e], cs) == 0)
                    result[e] = listing.takeAt(i);
            }
        }
    }
    // The entries come first and the left-over names after them in listing order, which is also
    // how the catalogue lays out its records.
    return result + listing;
}

// How the listing and the catalogue of a matching run are made.
struct TMatchingCase
{
    const char* Name;
    bool ListingBeyondAscii; // the listing has names beyond ASCII, which folds them otherwise
    bool ListingSorted;      // in listing order, as the back ends give it
    bool CatalogueInTurn;    // mostly the listing's names in its order, as scans meet them
    friend void PrintTo(const TMatchingCase& c, std::ostream* os) { *os << c.Name; }
};

class ProjectScanMatching : public testing::TestWithParam<TMatchingCase>
{};

TEST_P(ProjectScanMatching, GivesWhatLinearSearchesForExactThenAnyCaseGive)
{
    const TMatchingCase& c = GetParam();
    // Letters whose case pairs go beyond A-Z, the Kelvin sign among them (it folds to "k");
    // the catalogue has them in every case.
    const QStringList ascii{u"a"_s, u"A"_s, u"k"_s, u"K"_s, u"ss"_s, u"_"_s, u"b"_s};
    const QStringList beyond =
        ascii + QStringList{u"\u212A"_s, u"\u00E9"_s, u"\u00C9"_s, u"\u00DF"_s};
    // The seed is fixed, so a failure comes back with the same names on the next run.
    QRandomGenerator random(20261215);
    const auto randomName = [&random](const QStringList& pieces) {
        QString name;
        // One to three pieces from so small a set make many repeated names and many that differ
        // only in case, which is where matching is hard.
        for (int i = 0, n = 1 + int(random.bounded(3)); i < n; ++i)
            name += pieces[random.bounded(int(pieces.size()))];
        return name + (random.bounded(2) ? u".prj"_s : u".PRJ"_s);
    };

    QStringList listing;
    for (int i = 0; i < 400; ++i)
        listing.append(randomName(c.ListingBeyondAscii ? beyond : ascii));
    if (c.ListingSorted)
        std::sort(listing.begin(), listing.end(), ListingOrderLess);
    QStringList catalogue;
    for (int i = 0; i < 400; ++i) {
        // In this mode about three quarters of the entries follow the listing, half of those in
        // upper case, so that they match only through the second pass or by chance.
        if (c.CatalogueInTurn && random.bounded(4) != 0)
            catalogue.append(random.bounded(2) ? listing[i].toUpper() : listing[i]);
        else
            catalogue.append(randomName(beyond));
    }

    TRecordingFrontEnd frontEnd;
    TMemoryProjectFolder folder;
    TFMainCore core(frontEnd, folder);
    core.FwStart().SetFwStart(BuiltInFwStartTable());
    core.Catalogue().SetProjectPath(u"/prj/"_s);
    TPlatformList entries;
    for (int i = 0; i < 400; ++i) {
        // A folder that is not empty marks the record as one with firmware; orphans have none, and
        // the check below tells the two apart by it.
        entries.push_back(TPlatformRecord{u"/fw/%1/"_s.arg(i), catalogue[i]});
        folder.Entries.push_back(TDirEntry{listing[i], false, {}});
    }
    core.Catalogue().SetPlatformList(entries);
    core.Catalogue().ScanProjects();

    QStringList actual;
    for (const TPlatformRecord& r : core.Catalogue().PlatformList()) {
        const bool firmware = !r.WorkDir.isEmpty();
        if (firmware && !r.ExistPrjFN) {
            // One item is appended to actual for each record, so its size is the index of the
            // record being looked at.
            EXPECT_EQ(r.PrjFN, catalogue[actual.size()]) << "an unmatched entry keeps its name";
        }
        actual.append(r.ExistPrjFN ? r.PrjFN : QString());
    }
    const QStringList expected = LinearSearchMatches(catalogue, listing);
    // Without left-over names the comparison would say nothing about orphans or twins, so the
    // random data has to produce some.
    ASSERT_GT(expected.size(), catalogue.size()) << "some names should be left over";
    EXPECT_EQ(actual, expected);

    // A name left over is kept when a matched one equals it but for case.
    const QStringList matched = expected.mid(0, catalogue.size());
    // An entry without a match is an empty text in matched. It equals no left-over name, since
    // each of those has at least an extension.
    QStringList twins;
    QStringList held;
    for (qsizetype i = catalogue.size(); i < expected.size(); ++i) {
        if (matched.contains(expected[i], Qt::CaseInsensitive))
            twins.append(expected[i]);
        // Entries and orphans stand in the same places in expected and in the catalogue, so one
        // index serves both. The lists were found equal above, but the check there does not end
        // the test.
        if (core.Catalogue().PlatformList()[size_t(i)].Hold == THold::CaseTwin)
            held.append(expected[i]);
    }
    ASSERT_FALSE(twins.isEmpty()) << "some names left over should have a matched twin";
    EXPECT_EQ(held, twins);
}

// The cases vary what a faster search might rely on: whether the listing is sorted, whether its
// names are plain ASCII, and whether the entries ask for them roughly in turn. The result must be
// the same for each.
INSTANTIATE_TEST_SUITE_P(
    Listings, ProjectScanMatching,
    testing::Values(TMatchingCase{"beyond_ascii_in_any_order", true, false, false},
                    TMatchingCase{"beyond_ascii_sorted", true, true, true},
                    TMatchingCase{"ascii_sorted_met_in_turn", false, true, true},
                    TMatchingCase{"ascii_sorted_met_at_random", false, true, false},
                    TMatchingCase{"ascii_in_any_order", false, false, true}),
    [](const testing::TestParamInfo<TMatchingCase>& info) { return std::string(info.param.Name); });

} // namespace
