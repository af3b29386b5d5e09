/*
 * Runs the companion in process on small fixture trees and checks its exit status, both output
 * streams and the files left on disk. A test lays out dumps, project files and settings in the
 * tree, then calls the Run helper, which puts the tree's own settings file in front of the
 * arguments. Tests of the default settings file, or of a file system that throws, call RunCaptured
 * directly. The refused batches share one parameterized test. Where a test runs the companion more
 * than once, the order matters: a batch changes the project folder that the next run reports on.
 */
#include "base/errors.h"
#include "capturedrun.h"
#include "companion.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Three dumps the built-in table places at three different starts.
void WriteSamplePlatform(const TFixtureTree& tree)
{
    // The folders around "sub" make the project name: a2000/sub/100a becomes a2000_100a. The first
    // test's log shows the three starts, 0xFFC00000, 0xFF810000 and 0xFF000000, in the order
    // written here.
    tree.WriteFile(u"platform/a2000/sub/100a/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.WriteFile(u"platform/cam1/sub/101b/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.WriteFile(u"platform/sx220/sub/100c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.MakeFolder(u"projects"_s);
}

QStringList BuiltInTableLines()
{
    // False goes with the built-in table; the test that stores an FW_START section builds its
    // expected lines with true.
    return FwStartTableLines(BuiltInFwStartTable(), false);
}

class Companion : public testing::Test
{
protected:
    // A run with an own settings file, empty unless a test writes it.
    TCapturedRun Run(QStringList arguments)
    {
        // Written just when it is missing, so that settings a test has stored stay in force, also
        // over several runs.
        if (!tree.Exists(u"plexu.ini"_s))
            tree.WriteFile(u"plexu.ini"_s, QByteArray());
        // Prepended in reverse: the path goes in first and the switch before it, so that the list
        // begins with --settings and then the path.
        arguments.prepend(tree.Path(u"plexu.ini"_s));
        arguments.prepend(u"--settings"_s);
        return RunCaptured(arguments, tree.Path(u"bin/plexu-projects-cli"_s), fs);
    }

    // Builds a new list on each call, so a test can append its switches with << and leave later
    // calls unaffected.
    QStringList Folders() const
    {
        return {u"--platform"_s, tree.Path(u"platform"_s), u"--projects"_s,
                tree.Path(u"projects"_s)};
    }

    QStringList ProjectFiles() const
    {
        // QDir sorts by name unless told otherwise, so the result can be compared with a fixed
        // list. Hidden files are included, which makes a leftover dot file show up as a
        // difference. A folder that does not exist gives an empty list.
        return QDir(tree.Path(u"projects"_s)).entryList(QDir::Files | QDir::Hidden);
    }

    TFixtureTree tree;
    TDefaultFileSystem fs;
};

TEST_F(Companion, AllPrintsTheWindowsLogAndWritesEveryProjectFile)
{
    WriteSamplePlatform(tree);
    const TCapturedRun run = Run(Folders() << u"--all"_s);

    const QString p = tree.Path(u"platform/"_s);
    const QString j = tree.Path(u"projects/"_s);
    // The whole output, line by line. The counts above the batch describe the folder before it: 0
    // project files present and 3 absent make 3 to create, and the summary then counts the same 3.
    const QStringList expected =
        BuiltInTableLines() +
        QStringList{
            u"Platform Root: "_s + p,
            u"Count Firms: 3"_s,
            u"Absent Firms: 0"_s,
            u""_s,
            u"Plexu Projects: "_s + j,
            u"Count Projectfiles: 0"_s,
            u"Absent Projectfiles: 3"_s,
            u"   [1]: a2000_100a"_s,
            u"   [2]: cam1_101b"_s,
            u"   [3]: sx220_100c"_s,
            u""_s,
            u"Projectfiles For Update: 3"_s,
            u"   [1]: a2000_100a [Create]"_s,
            u"   [2]: cam1_101b [Create]"_s,
            u"   [3]: sx220_100c [Create]"_s,
            u""_s,
            u"Process Projectfiles ..."_s,
            u"Write Projectfile: a2000_100a.prj [os: dry; start: 0xFFC00000]"_s,
            u"Write Projectfile: cam1_101b.prj [os: vx; start: 0xFF810000]"_s,
            u"Write Projectfile: sx220_100c.prj [os: dry; start: 0xFF000000]"_s,
            u""_s,
            u"Summary Process Projectfiles"_s,
            u"Files Total    : 3"_s,
            u"Files OK       : 3"_s,
            u"Files ERROR: 0"_s,
        };
    EXPECT_EQ(run.OutLines(), expected);
    EXPECT_EQ(run.ErrText(), QString());
    EXPECT_EQ(run.Status, kExitSuccess);
    EXPECT_EQ(ProjectFiles(),
              (QStringList{u"a2000_100a.prj"_s, u"cam1_101b.prj"_s, u"sx220_100c.prj"_s}));
    EXPECT_TRUE(tree.ReadFile(u"projects/sx220_100c.prj"_s).startsWith("WORKDIR," + p.toUtf8()));
    EXPECT_EQ(tree.ReadFile(u"plexu.ini"_s), QByteArray()) << "the settings file is never written";
}

TEST_F(Companion, UpdateRunsOnlyWhenSomethingIsPending)
{
    WriteSamplePlatform(tree);
    // Brings all three project files up to date, so that the --update that follows finds nothing
    // pending.
    ASSERT_EQ(Run(Folders() << u"--all"_s).Status, kExitSuccess);
    // Compared at the end, to show that an update with other work to do leaves a current project
    // file byte for byte as it was.
    const QByteArray written = tree.ReadFile(u"projects/cam1_101b.prj"_s);

    const TCapturedRun idle = Run(Folders() << u"--update"_s);
    EXPECT_EQ(idle.Status, kExitSuccess);
    // The report ends with this count; a batch would have added its process and summary lines
    // after it.
    EXPECT_EQ(idle.OutLines().last(), u"Projectfiles For Update: 0"_s) << "no batch lines";
    EXPECT_TRUE(idle.ErrText().contains(u"no project file needs an update"_s)) << idle.Err.data();

    // No dump makes the name gone_1, so this file is the one thing pending. The three current
    // files are not part of the batch, and the total below is 1, not 4.
    tree.WriteFile(u"projects/gone_1.prj"_s, "WORKDIR,/nowhere/\r\n"
                                             "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                                             "SEARCH,FF810000,FF81003F,U,N\r\n"
                                             "XREF\r\n");
    const TCapturedRun update = Run(Folders() << u"--update"_s);
    EXPECT_EQ(update.Status, kExitSuccess);
    // Drops the table and the report in front of the batch. Were the batch line missing, indexOf
    // would give -1 and mid the whole output, so the comparison would fail as well.
    EXPECT_EQ(update.OutLines().mid(update.OutLines().indexOf(u"Process Projectfiles ..."_s)),
              (QStringList{u"Process Projectfiles ..."_s, u"Delete Projectfile: gone_1.prj"_s,
                           u""_s, u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 1"_s, u"Files ERROR: 0"_s}));
    EXPECT_FALSE(tree.Exists(u"projects/gone_1.prj"_s));
    EXPECT_EQ(tree.ReadFile(u"projects/cam1_101b.prj"_s), written);
}

TEST_F(Companion, BatchErrorsGiveStatusOneAfterTheWholeBatch)
{
    WriteSamplePlatform(tree);
    // This dump is made without the second argument that the others pass, and the batch cannot
    // name its system. It is one bad dump among four.
    tree.WriteFile(u"platform/zz/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(64));
    const TCapturedRun run = Run(Folders() << u"--all"_s);
    EXPECT_EQ(run.Status, kExitFailure);
    EXPECT_TRUE(run.OutLines().contains(u"ERROR Projectfile: zz_1.prj [Unknown OS]"_s));
    EXPECT_EQ(run.OutLines().last(), u"Files ERROR: 1"_s);
    EXPECT_EQ(ProjectFiles().size(), 3) << "the good dumps still got their files";
}

// The folders a/sub/b_c and a_b/sub/c make one project file name: told once on standard
// error, and every batch ends well, each leaving the state the next refresh reports.
TEST_F(Companion, DumpsThatMakeOneProjectFileNameAreToldAndEveryBatchEndsWell)
{
    // Both pairs join to a_b_c: "a" with "b_c", and "a_b" with "c". The dumps differ in size and
    // system, 64 with vx against 128 with dry, so a project file made for one does not fit the
    // other.
    tree.WriteFile(u"platform/a/sub/b_c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.WriteFile(u"platform/a_b/sub/c/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "dry"));
    tree.MakeFolder(u"projects"_s);
    const TCapturedRun all = Run(Folders() << u"--all"_s);
    EXPECT_EQ(all.Status, kExitSuccess) << all.Out.data();
    EXPECT_EQ(all.ErrText().count(u"make one project file name, \"a_b_c.prj\""_s), 1)
        << all.Err.data();

    // The report after --all is the reference. Two dumps compete for one file, so an update could
    // swap it back and forth; comparing after each of two rounds shows that the reported state
    // stays the same.
    const QStringList report = Run(Folders()).OutLines();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const TCapturedRun update = Run(Folders() << u"--update"_s);
        EXPECT_EQ(update.Status, kExitSuccess) << update.Out.data();
        EXPECT_EQ(update.OutLines().last(), u"Files ERROR: 0"_s);
        EXPECT_EQ(Run(Folders()).OutLines(), report);
    }
    EXPECT_EQ(ProjectFiles(), QStringList{u"a_b_c.prj"_s});
}

// One command line that must be refused, with the reason the message has to give.
struct TRefusedCase
{
    // GoogleTest finds this through argument-dependent lookup and shows the case by its name;
    // without it, a failure would print the raw bytes of the struct.
    friend void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.Name; }
    // Also becomes the end of the test's name, so it must be unique among the cases and hold just
    // letters, digits and underscores.
    const char* Name;
    // "%T" stands for the fixture's folder.
    QStringList Arguments;
    // A part of the message, searched for after "%T" is filled in and the separators are made the
    // system's own.
    QString Reason;
};

// Joins the fixture with a case parameter, so that one test body has both Run and GetParam.
class RefusedBatch : public Companion, public testing::WithParamInterface<TRefusedCase>
{};

TEST_P(RefusedBatch, ExplainsWhyAndWritesNothing)
{
    // The tree could be processed in full, so a refusal comes from the arguments of the case and
    // not from a lack of dumps to write for.
    WriteSamplePlatform(tree);
    tree.MakeFolder(u"empty"_s);
    // The text is taken by value because replace changes the string it is called on; the case
    // itself stays as it is.
    const auto expand = [this](QString text) { return text.replace(u"%T"_s, tree.Root()); };
    QStringList arguments;
    for (const QString& argument : GetParam().Arguments)
        arguments.append(expand(argument));

    const TCapturedRun run = Run(arguments);
    EXPECT_EQ(run.Status, kExitUsage);
    // The folders given with "/" are told in the system's own spelling.
    EXPECT_TRUE(run.ErrText().contains(NativePath(expand(GetParam().Reason)))) << run.Err.data();
    EXPECT_TRUE(run.ErrText().contains(u"Nothing was written."_s)) << run.Err.data();
    // A refused batch still prints the start table, so the output is not empty. What must be
    // absent is the batch that would follow.
    EXPECT_EQ(run.OutLines().mid(0, BuiltInTableLines().size()), BuiltInTableLines());
    EXPECT_FALSE(run.OutLines().contains(u"Process Projectfiles ..."_s));
    EXPECT_EQ(ProjectFiles(), QStringList());
    // Two cases name this folder, and the refusal must not create it.
    EXPECT_FALSE(tree.Exists(u"missing"_s));
}

// The reasons end in a slash where the arguments have none: %T/missing is told as %T/missing/, the
// form in which a folder from the command line is kept. In the last two cases the platform root is
// good, so that the refusal is about the project folder. The function at the end makes each case's
// name part of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBatch,
    testing::Values(
        TRefusedCase{"no_platform_root", {u"--all"_s}, u"no platform root is set"_s},
        TRefusedCase{"platform_root_missing",
                     {u"--platform=%T/missing"_s, u"--projects=%T/projects"_s, u"--all"_s},
                     u"\"%T/missing/\" is not a folder"_s},
        TRefusedCase{"platform_root_without_firmware",
                     {u"--platform=%T/empty"_s, u"--projects=%T/projects"_s, u"--update"_s},
                     u"\"%T/empty/\" holds no firmware"_s},
        TRefusedCase{"no_project_folder",
                     {u"--platform=%T/platform"_s, u"--all"_s},
                     u"no project folder is set"_s},
        TRefusedCase{"project_folder_missing",
                     {u"--platform=%T/platform"_s, u"--projects=%T/missing"_s, u"--update"_s},
                     u"\"%T/missing/\" is not a folder"_s}),
    [](const testing::TestParamInfo<TRefusedCase>& info) { return std::string(info.param.Name); });

TEST_F(Companion, PlatformRootWithoutFirmwareIsToldAsAFolderPickWould)
{
    tree.MakeFolder(u"empty"_s);
    const TCapturedRun run = Run({u"--platform"_s, tree.Path(u"empty"_s)});
    // Without --all or --update the run is a report, and one with no firmware still succeeds. With
    // --update, the same empty folder is a usage error, as the refused cases show.
    EXPECT_EQ(run.Status, kExitSuccess);
    EXPECT_EQ(run.ErrText(), u"Error: This is not a valid Platform Folder!\n"_s);
    EXPECT_TRUE(run.OutLines().contains(u"Count Firms: 0"_s));
}

TEST_F(Companion, StoredSettingsAreUsedUnchangedAndNeverWritten)
{
    WriteSamplePlatform(tree);
    // Stored without the trailing separator, as a hand-edited file might hold it.
    const QByteArray settings = "[FMain]\nPlatformPath=" + tree.Path(u"platform"_s).toUtf8() +
                                "\nProjectPath=" + tree.Path(u"projects/"_s).toUtf8() +
                                "\n[FW_START]\nFF810000=\nFF000000=CAM\n";
    tree.WriteFile(u"plexu.ini"_s, settings);

    const TCapturedRun run = Run({u"--all"_s});
    ASSERT_EQ(run.Status, kExitSuccess) << run.Err.data();
    const QStringList lines = run.OutLines();
    // Two stored entries give four lines of output. The system stored as CAM is expected in lower
    // case.
    EXPECT_EQ(lines.mid(0, 4), FwStartTableLines({u"FF810000="_s, u"FF000000=cam"_s}, true));
    // The list must hold this exact line, without a separator at its end: a stored path is shown
    // as it was written, while one from the command line gets the separator.
    EXPECT_TRUE(lines.contains(u"Platform Root: "_s + tree.Path(u"platform"_s)));
    // The built-in table places this dump at 0xFF810000, as the first test shows. The other start
    // proves that the stored table replaces it.
    EXPECT_TRUE(lines.contains(u"Write Projectfile: cam1_101b.prj [os: vx; start: 0xFF000000]"_s));
    EXPECT_EQ(tree.ReadFile(u"plexu.ini"_s), settings);
}

TEST_F(Companion, FoldersFromTheCommandLineAreStoredAsAPickStoresThem)
{
    WriteSamplePlatform(tree);
    const QString previous = QDir::currentPath();
    // The relative arguments start from the projects folder: "../platform/./" has to come out as
    // platform/ and "." as projects/, both absolute.
    ASSERT_TRUE(QDir::setCurrent(tree.Path(u"projects"_s)));
    const TCapturedRun run = Run({u"--platform"_s, u"../platform/./"_s, u"--projects=."_s});
    // The current folder belongs to the whole process, so it is put back before the checks;
    // otherwise later tests would begin inside this tree.
    QDir::setCurrent(previous);

    EXPECT_TRUE(run.OutLines().contains(u"Platform Root: "_s + tree.Path(u"platform/"_s)));
    EXPECT_TRUE(run.OutLines().contains(u"Plexu Projects: "_s + tree.Path(u"projects/"_s)));
}

TEST_F(Companion, DefaultSettingsAreTheWindowProgramsBesideTheCompanion)
{
    // Nothing was created under opt: the answer comes from the program's path, with the "-cli"
    // ending dropped and ".ini" added in the same folder.
    EXPECT_EQ(DefaultCompanionSettingsFile(tree.Path(u"opt/bin/plexu-projects-cli"_s)),
              tree.Path(u"opt/bin/plexu-projects.ini"_s));

    WriteSamplePlatform(tree);
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   "[FMain]\nPlatformPath=" + tree.Path(u"platform/"_s).toUtf8() + "\n");
    // The Run helper would add --settings and so hide the default. No folder is given here either,
    // so the three firms can come only from the file in bin.
    const TCapturedRun run = RunCaptured({}, tree.Path(u"bin/plexu-projects-cli"_s), fs);
    EXPECT_TRUE(run.OutLines().contains(u"Count Firms: 3"_s)) << run.Out.data();
}

// A camera folder that cannot be listed, as a disk error or a lock would cause.
class TLockedCameraFileSystem : public TDefaultFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        // The folder arrives with the system's separators, so the part to look for is converted as
        // well. The separators on both sides keep a name such as cam10 from matching.
        if (folder.contains(NativePath(u"/cam1/"_s)))
            throw TFolderError(u"Cannot list folder \"%1\": Locked."_s.arg(folder));
        return TDefaultFileSystem::ListFolder(folder, includeHidden);
    }
};

// A dump that cannot be opened, as a disk error or a lock would cause.
class TLockedDumpFileSystem : public TDefaultFileSystem
{
public:
    // Both the size query and the read fail, so the result does not depend on which of them the
    // companion tries first.
    qint64 SizeIfFile(QStringView path) const override
    {
        if (path.contains(NativePath(u"/cam1/"_s)))
            throw TFileOpenError(u"Cannot open file \"%1\". Locked."_s.arg(path));
        return TDefaultFileSystem::SizeIfFile(path);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (path.contains(NativePath(u"/cam1/"_s)))
            throw TFileOpenError(u"Cannot open file \"%1\". Locked."_s.arg(path));
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
};

TEST_F(Companion, RaisedErrorEndsTheRunWithItsMessageAfterThePrintedLines)
{
    WriteSamplePlatform(tree);
    TLockedCameraFileSystem locked;
    // The Run helper uses the fixture's own file system. This test passes another one, so it has
    // to write the settings file itself.
    tree.WriteFile(u"plexu.ini"_s, QByteArray());
    const TCapturedRun run = RunCaptured({u"--settings="_s + tree.Path(u"plexu.ini"_s),
                                          u"--platform"_s, tree.Path(u"platform"_s),
                                          u"--projects"_s, tree.Path(u"projects"_s), u"--all"_s},
                                         tree.Path(u"bin/plexu-projects-cli"_s), locked);
    EXPECT_EQ(run.Status, kExitFailure);
    EXPECT_EQ(run.ErrText(), u"plexu-projects-cli: Cannot list folder \"%1\": Locked.\n"_s.arg(
                                 tree.Path(u"platform/cam1/"_s)));
    // The table is printed before the folders are scanned, so it stands even though the scan then
    // fails and no batch follows.
    EXPECT_EQ(run.OutLines().mid(0, BuiltInTableLines().size()), BuiltInTableLines());
    EXPECT_FALSE(run.OutLines().contains(u"Summary Process Projectfiles"_s));
}

// A dump that cannot be read is that dump's fault alone: told once, its project file left as
// it is with an error line in the batch, and the run ends with 1.
TEST_F(Companion, AnUnreadableDumpIsToldOnceAndTheRestIsWritten)
{
    WriteSamplePlatform(tree);
    TLockedDumpFileSystem locked;
    tree.WriteFile(u"plexu.ini"_s, QByteArray());
    const QStringList args{u"--settings="_s + tree.Path(u"plexu.ini"_s), u"--platform"_s,
                           tree.Path(u"platform"_s), u"--projects"_s, tree.Path(u"projects"_s)};
    const QString binary = tree.Path(u"bin/plexu-projects-cli"_s);
    // Compared with the whole error stream of both runs, so a second telling, once for the scan
    // and once for the batch, would fail the test.
    const QString told =
        u"plexu-projects-cli: Cannot open file \"%1\". Locked. Its project file "
        u"is left as it is.\n"_s.arg(tree.Path(u"platform/cam1/sub/101b/PRIMARY.BIN"_s));
    const TCapturedRun scan = RunCaptured(args, binary, locked);
    // An unreadable dump makes even a plain report end with a failure, unlike a platform root
    // without firmware.
    EXPECT_EQ(scan.Status, kExitFailure);
    EXPECT_EQ(scan.ErrText(), told);

    const TCapturedRun all = RunCaptured(args + QStringList{u"--all"_s}, binary, locked);
    EXPECT_EQ(all.Status, kExitFailure);
    EXPECT_EQ(all.ErrText(), told);
    EXPECT_TRUE(
        all.OutLines().contains(u"ERROR Projectfile: cam1_101b.prj [dump cannot be read]"_s));
    // There was no project file for this dump before, so leaving it as it is means that none
    // appears.
    EXPECT_FALSE(tree.Exists(u"projects/cam1_101b.prj"_s));
    EXPECT_TRUE(all.OutLines().contains(u"Files ERROR: 1"_s));
}

// A project file far larger than any the tool writes is not read: told, left as it is with an
// error line in the batch, and the run ends with 1. Sparse, so that it costs no disk.
TEST_F(Companion, AProjectFileFarLargerThanAnyOfOursIsToldAndLeftAsItIs)
{
    WriteSamplePlatform(tree);
    const QString large = tree.Path(u"projects/cam1_101b.prj"_s);
    tree.WriteFile(u"projects/cam1_101b.prj"_s, "WORKDIR,/old/\r\n");
    // 1 GiB, 256 times the 4 MiB that the message names.
    ASSERT_TRUE(QFile::resize(large, qint64(1) << 30));
    const QString told =
        u"plexu-projects-cli: Cannot read file \"%1\". It is larger than 4 MiB. It "
        u"is left as it is.\n"_s.arg(large);
    const TCapturedRun scan = Run(Folders());
    EXPECT_EQ(scan.Status, kExitFailure);
    EXPECT_EQ(scan.ErrText(), told);

    const TCapturedRun update = Run(Folders() << u"--update"_s);
    EXPECT_EQ(update.Status, kExitFailure);
    EXPECT_EQ(update.ErrText(), told);
    EXPECT_TRUE(
        update.OutLines().contains(u"ERROR Projectfile: cam1_101b.prj [too large to be read]"_s))
        << update.Out.data();
    // Of the three dumps, the other two still get their files.
    EXPECT_TRUE(update.OutLines().contains(u"Files OK       : 2"_s));
    // The unchanged size shows that the file was neither deleted nor written anew.
    EXPECT_EQ(QFileInfo(large).size(), qint64(1) << 30);
}

TEST_F(Companion, SettingsThatCannotBeUsedAreToldBeforeAnythingRuns)
{
    WriteSamplePlatform(tree);
    const QString missing = tree.Path(u"missing.ini"_s);
    // Calls RunCaptured directly because the Run helper would put a --settings of its own in
    // front.
    const TCapturedRun mistyped = RunCaptured({u"--settings"_s, missing, u"--all"_s},
                                              tree.Path(u"bin/plexu-projects-cli"_s), fs);
    EXPECT_EQ(mistyped.Status, kExitUsage);
    EXPECT_EQ(mistyped.ErrText(),
              u"plexu-projects-cli: the settings file \"%1\" does not exist\nTry "
              u"'plexu-projects-cli --help' for more information.\n"_s.arg(missing));
    // Not even the start table is printed, unlike for a refused batch.
    EXPECT_EQ(mistyped.Out, QByteArray());

    // A folder in the file's place cannot be read as a file by root either, whom a removed read
    // permission would not stop.
    tree.MakeFolder(u"plexu.ini"_s);
    const TCapturedRun unreadable = Run(Folders() << u"--all"_s);
    // Settings that are there but cannot be read count as a failure; a path that does not exist,
    // as above, counts as a usage error.
    EXPECT_EQ(unreadable.Status, kExitFailure);
    EXPECT_EQ(unreadable.ErrText(),
              u"plexu-projects-cli: Cannot read the settings file \"%1\". It "
              u"is a folder. Nothing was run.\n"_s.arg(tree.Path(u"plexu.ini"_s)));
    EXPECT_EQ(unreadable.Out, QByteArray()) << "no batch runs on a table it could not read";
    EXPECT_EQ(ProjectFiles(), QStringList());
}

TEST_F(Companion, UndecodableSettingsAreToldAndTheBuiltInTableIsUsed)
{
    WriteSamplePlatform(tree);
    // Seven bytes: a UTF-16 byte-order mark, two whole units and one byte over, which is the
    // literal's closing null. The length is given because the first zero byte would otherwise end
    // the string.
    const QByteArray odd("\xFF\xFE[\0F\0", 7);
    tree.WriteFile(u"plexu.ini"_s, odd);
    const TCapturedRun run = Run(Folders());
    EXPECT_EQ(run.Status, kExitSuccess);
    EXPECT_EQ(run.ErrText(), u"plexu-projects-cli: The settings file \"%1\" is not text in a known "
                             u"encoding (UTF-8, or UTF-16 with a byte-order mark). The built-in "
                             u"start-address table is used.\n"_s.arg(tree.Path(u"plexu.ini"_s)));
    EXPECT_EQ(run.OutLines().mid(0, BuiltInTableLines().size()), BuiltInTableLines());
    EXPECT_EQ(tree.ReadFile(u"plexu.ini"_s), odd);
}

// The user added the key to change the depth: a value that changes nothing is told, with
// the depth the run uses, which --io-depth gives when it is there.
TEST_F(Companion, AnIoDepthInTheSettingsThatIsNoDepthIsTold)
{
    WriteSamplePlatform(tree);
    tree.WriteFile(u"plexu.ini"_s, "[FMain]\nIoDepth=lots\n");
    // %1 takes the settings path and %2 the depth in use. One call of arg fills both, so a percent
    // sign in the path cannot be taken for a place marker.
    const QString told = u"plexu-projects-cli: The settings file \"%1\" gives IoDepth=lots, which "
                         u"is not a whole number from 1 to 256: %2 is used instead.\n"_s;
    const TCapturedRun run = Run(Folders());
    EXPECT_EQ(run.Status, kExitSuccess);
    EXPECT_EQ(run.ErrText(), told.arg(tree.Path(u"plexu.ini"_s), u"16"_s));

    const TCapturedRun given = Run(Folders() << u"--io-depth"_s << u"4"_s);
    EXPECT_EQ(given.Status, kExitSuccess);
    EXPECT_EQ(given.ErrText(), told.arg(tree.Path(u"plexu.ini"_s), u"4"_s));
}

#ifndef Q_OS_WIN
// A name from disk never splits a line of the log: a line break in it shows as "\n". The
// files keep the names as they are. Windows has no such names.
TEST_F(Companion, ALineBreakInAFolderNameIsShownEscapedInItsLines)
{
    tree.WriteFile(u"platform/ca\nm/sub/v\r1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    // Has the very name the dump above would give its project file. Its content is checked at the
    // end, to show that the batch did not write over it.
    tree.WriteFile(u"projects/ca\nm_v\r1.prj"_s, "kept");
    // Belongs to no dump, so the batch deletes it. The tab shows that the escaping covers more
    // than line breaks.
    tree.WriteFile(u"projects/old\tone.prj"_s, "orphan");
    const TCapturedRun run = Run(Folders() << u"--all"_s);
    const QStringList lines = run.OutLines();
    // The doubled backslash stands for one in the output, followed by a plain "t".
    EXPECT_TRUE(lines.contains(u"   [1]: old\\tone [Delete]"_s)) << run.Out.constData();
    EXPECT_TRUE(
        lines.contains(u"ERROR Projectfile: ca\\nm_v\\r1.prj [line break in folder name]"_s))
        << run.Out.constData();
    EXPECT_TRUE(lines.contains(u"Delete Projectfile: old\\tone.prj"_s)) << run.Out.constData();
    // The refused name is the single error; the deletion of the other file counts as done.
    EXPECT_EQ(lines.constLast(), u"Files ERROR: 1"_s);
    EXPECT_EQ(tree.ReadFile(u"projects/ca\nm_v\r1.prj"_s), QByteArray("kept"));
    EXPECT_FALSE(tree.Exists(u"projects/old\tone.prj"_s));
}
#endif

TEST_F(Companion, UsageErrorsHelpAndVersion)
{
    const TCapturedRun wrong = Run({u"--all"_s, u"--update"_s});
    EXPECT_EQ(wrong.Status, kExitUsage);
    EXPECT_EQ(wrong.Out, QByteArray()) << "nothing ran";
    EXPECT_TRUE(wrong.ErrText().contains(u"--help"_s));

    const TCapturedRun version = Run({u"--version"_s});
    EXPECT_EQ(version.Status, kExitSuccess);
    EXPECT_EQ(version.Out, QByteArray("plexu-projects-cli 1.3\n"));

    const TCapturedRun help = Run({u"--help"_s});
    EXPECT_EQ(help.Status, kExitSuccess);
    EXPECT_EQ(help.ErrText(), QString());
    EXPECT_TRUE(help.Out.startsWith("Usage: plexu-projects-cli"));
    // The Run helper passes --settings, so the help names the file given there and not the
    // default.
    EXPECT_TRUE(help.Out.endsWith("\nSettings file: " + tree.Path(u"plexu.ini"_s).toUtf8() + "\n"))
        << "the file it would read";
    const TCapturedRun defaultHelp =
        RunCaptured({u"--help"_s}, tree.Path(u"bin/plexu-projects-cli"_s), fs);
    EXPECT_TRUE(
        defaultHelp.Out.contains("\nThis copy reads the window program's settings file beside it"));
    EXPECT_TRUE(defaultHelp.Out.endsWith(
        "\nSettings file: " + tree.Path(u"bin/plexu-projects.ini"_s).toUtf8() + "\n"));
#ifndef Q_OS_WIN

    // Installed, it names the user's file and says why, and nothing else in the help says
    // otherwise.
    tree.MakeFolder(u"bin"_s);
    // This empty file makes the program in bin count as installed. It has to come after the help
    // run above, which expects the settings file beside the program.
    tree.WriteFile(u"share/plexu-projects/installed"_s, QByteArray());
    const TCapturedRun installedHelp =
        RunCaptured({u"--help"_s}, tree.Path(u"bin/plexu-projects-cli"_s), fs);
    // Asked of Qt instead of written out, since the folder depends on the user and the environment
    // of the test run.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(installedHelp.Out.endsWith(
        "\nSettings file: " + (config + u"/plexu-projects/plexu-projects.ini\n"_s).toUtf8()))
        << installedHelp.Out.toStdString();
    EXPECT_TRUE(installedHelp.Out.contains("This copy is installed, so it reads the settings file "
                                           "in your configuration folder"));
    EXPECT_FALSE(installedHelp.Out.contains("beside this program"));
#endif
}

} // namespace
