#include "base/errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A platform root "plat" and a project folder "prj"; the camera "cam" takes the default start
// FF810000, and its 0x100-byte dumps give FirmSize 0xFF.
class RefreshBase
{
protected:
    RefreshBase()
    {
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    }

    void AddDump(const QString& version)
    {
        tree.WriteFile(u"plat/cam/sub/%1/PRIMARY.BIN"_s.arg(version), TFixtureTree::Dump(0x100));
    }
    // A project file for cam/sub/<version> as the writer makes it, with the given end.
    void AddProject(const QString& version, const char* end = "FF8100FF")
    {
        const QByteArray workDir = tree.Path(u"plat/cam/sub/%1/"_s.arg(version)).toUtf8();
        tree.WriteFile(u"prj/cam_%1.prj"_s.arg(version),
                       "WORKDIR," + workDir + "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n" +
                           "SEARCH,FF810000," + end + ",U,N\r\nXREF\r\n");
    }
    // "PBU": which of BProjectFolder, BCreateAll and BUpdate are enabled.
    std::string Buttons() const
    {
        std::string enabled;
        enabled += frontEnd.Buttons.value(TButton::ProjectFolder) ? "P" : "";
        enabled += frontEnd.Buttons.value(TButton::CreateAll) ? "B" : "";
        enabled += frontEnd.Buttons.value(TButton::Update) ? "U" : "";
        return enabled;
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

class Refresh : public RefreshBase, public testing::Test
{};

TEST_F(Refresh, ReportListsCountsAbsentFilesAndPendingChanges)
{
    for (const char* version : {"1", "2", "3"})
        AddDump(QString::fromLatin1(version));
    AddProject(u"1"_s);
    AddProject(u"2"_s, "FF8101FF");
    tree.WriteFile(u"prj/old.v1.prj"_s, "XREF\r\n");
    frontEnd.Log = QStringList{u"table line"_s, QString()};

    core.Catalogue().TestFolders();
    const QString plat = tree.Path(u"plat/"_s);
    const QString prj = tree.Path(u"prj/"_s);
    EXPECT_EQ(frontEnd.Log,
              (QStringList{u"table line"_s, QString(), u"Platform Root: "_s + plat,
                           u"Count Firms: 3"_s, u"Absent Firms: 1"_s, u"   [1]: old.v1"_s,
                           QString(), u"Plexu Projects: "_s + prj, u"Count Projectfiles: 3"_s,
                           u"Absent Projectfiles: 1"_s, u"   [1]: cam_3"_s, QString(),
                           u"Projectfiles For Update: 3"_s, u"   [1]: cam_2 [Firm Size]"_s,
                           u"   [2]: cam_3 [Create]"_s, u"   [3]: old.v1 [Delete]"_s}));
    EXPECT_EQ(frontEnd.Labels.value(TPathLabel::PlatformFolder), plat);
    EXPECT_EQ(frontEnd.Labels.value(TPathLabel::ProjectFolder), prj);
    EXPECT_EQ(Buttons(), "PBU");
    EXPECT_EQ(int(core.Catalogue().GetUpdateList().size()), 3);
}

TEST_F(Refresh, NumbersRunPastNineWithoutPadding)
{
    for (int v = 1; v <= 10; ++v)
        AddDump(u"v%1"_s.arg(v, 2, 10, QChar(u'0')));
    core.Catalogue().TestFolders();
    EXPECT_EQ(frontEnd.Log.value(15), u"   [9]: cam_v09"_s);
    EXPECT_EQ(frontEnd.Log.value(16), u"   [10]: cam_v10"_s);
}

TEST_F(Refresh, EmptyRootAfterAFullOneLeavesNoCountBehind)
{
    AddDump(u"1"_s);
    tree.MakeFolder(u"prj"_s);
    core.Catalogue().TestFolders();
    ASSERT_EQ(Buttons(), "PBU");

    tree.MakeFolder(u"empty"_s);
    core.Catalogue().SetPlatformPath(tree.Path(u"empty/"_s));
    frontEnd.Log.clear();
    core.Catalogue().TestFolders();
    EXPECT_EQ(frontEnd.Log, (QStringList{u"Platform Root: "_s + tree.Path(u"empty/"_s),
                                         u"Count Firms: 0"_s, u"Absent Firms: 0"_s, QString(),
                                         u"Plexu Projects: "_s + tree.Path(u"prj/"_s),
                                         u"Count Projectfiles: 0"_s, u"Absent Projectfiles: 0"_s,
                                         QString(), u"Projectfiles For Update: 0"_s}));
    EXPECT_EQ(Buttons(), "");
}

TEST_F(Refresh, OrphansWithoutFirmwareAreReportedButCannotBeDeleted)
{
    tree.MakeFolder(u"plat"_s);
    tree.WriteFile(u"prj/a_1.prj"_s, "XREF\r\n");
    tree.WriteFile(u"prj/b_1.prj"_s, "XREF\r\n");
    core.Catalogue().TestFolders();
    EXPECT_EQ(frontEnd.Log.mid(1, 5), (QStringList{u"Count Firms: 0"_s, u"Absent Firms: 2"_s,
                                                   u"   [1]: a_1"_s, u"   [2]: b_1"_s, QString()}));
    EXPECT_EQ(frontEnd.Log.mid(10),
              (QStringList{u"Projectfiles For Update: 2"_s, u"   [1]: a_1 [Delete]"_s,
                           u"   [2]: b_1 [Delete]"_s}));
    EXPECT_EQ(Buttons(), "");
}

TEST_F(Refresh, MissingRootWritesNoReportAndKeepsTheCatalogue)
{
    AddDump(u"1"_s);
    core.Catalogue().TestFolders();
    ASSERT_EQ(core.Catalogue().PlatformList().size(), 1u);
    tree.WriteFile(u"afile"_s, "x");
    for (const QString& root : {QString(), tree.Path(u"nowhere/"_s), tree.Path(u"afile"_s)}) {
        core.Catalogue().SetPlatformPath(root);
        frontEnd.Log.clear();
        core.Catalogue().TestFolders();
        EXPECT_TRUE(frontEnd.Log.isEmpty()) << root.toStdString();
        EXPECT_EQ(frontEnd.Labels.value(TPathLabel::PlatformFolder), root);
        EXPECT_EQ(Buttons(), "") << root.toStdString();
        EXPECT_EQ(core.Catalogue().PlatformList().size(), 1u);
        EXPECT_EQ(int(core.Catalogue().GetUpdateList().size()), 1);
    }
}

TEST_F(Refresh, LabelsAreShortenedToTheirWidth)
{
    AddDump(u"1"_s);
    core.Catalogue().SetProjectPath(QString());
    frontEnd.LabelWidthPixels = 10; // one pixel per character
    core.Catalogue().TestFolders();
    // The fixture's folder on Windows begins with a drive, which stays to the last.
    const QString shown = kPathSep == u'/' ? u"/.../plat/"_s : u"C:\\...\\"_s;
    EXPECT_EQ(frontEnd.Labels.value(TPathLabel::PlatformFolder), shown);
    EXPECT_EQ(frontEnd.Labels.value(TPathLabel::ProjectFolder, u"unset"_s), QString());
    EXPECT_TRUE(frontEnd.Log.contains(u"Plexu Projects: "_s));
}

TEST_F(Refresh, ScanErrorEndsTheRefreshBeforeAnyOutput)
{
    AddDump(u"1"_s);
    AddProject(u"1"_s);
    core.Catalogue().TestFolders();
    ASSERT_EQ(Buttons(), "PB");
    frontEnd.Labels.clear();
    tree.WriteFile(u"prj/cam_1.prj"_s, "XREF\r\n\r\n");
    frontEnd.Log.clear();

    EXPECT_THROW(core.Catalogue().TestFolders(), TListIndexError);
    EXPECT_TRUE(frontEnd.Log.isEmpty());
    EXPECT_TRUE(frontEnd.Labels.isEmpty());
    EXPECT_EQ(Buttons(), "P") << "no batch may run on a catalogue the failed scan left half-made";
}

enum class TProjectFolder
{
    Unset,
    Missing,
    Empty,
    Current, // holds the current project file of every dump
};

struct TButtonCase
{
    friend void PrintTo(const TButtonCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    bool Firmware;
    TProjectFolder Folder;
    const char* Enabled;
};

class RefreshButtons : public RefreshBase, public testing::TestWithParam<TButtonCase>
{};

TEST_P(RefreshButtons, EnableExactlyTheCommandsThatMayRun)
{
    const TButtonCase& c = GetParam();
    tree.MakeFolder(u"plat"_s);
    if (c.Firmware)
        AddDump(u"1"_s);
    if (c.Folder == TProjectFolder::Unset)
        core.Catalogue().SetProjectPath(QString());
    if (c.Folder == TProjectFolder::Empty)
        tree.MakeFolder(u"prj"_s);
    if (c.Folder == TProjectFolder::Current)
        AddProject(u"1"_s);
    // Every button starts enabled, so a rule that forgets to disable shows.
    for (TButton b : {TButton::ProjectFolder, TButton::CreateAll, TButton::Update})
        frontEnd.SetButtonEnabled(b, true);
    core.Catalogue().TestFolders();
    EXPECT_EQ(Buttons(), c.Enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshButtons,
    testing::Values(TButtonCase{"unset_project_folder", true, TProjectFolder::Unset, "P"},
                    TButtonCase{"missing_project_folder", true, TProjectFolder::Missing, "P"},
                    TButtonCase{"empty_project_folder_has_files_to_create", true,
                                TProjectFolder::Empty, "PBU"},
                    TButtonCase{"nothing_pending", true, TProjectFolder::Current, "PB"},
                    TButtonCase{"no_firmware", false, TProjectFolder::Empty, ""}),
    [](const testing::TestParamInfo<TButtonCase>& info) { return std::string(info.param.Name); });

} // namespace
