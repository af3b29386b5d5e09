/*
 * Plays a press of either folder button against a front end that answers with NextPick, then
 * checks the stored path, the report and the message boxes. A pick goes in two steps: a free
 * function asks for the folder and tells whether there is one, and ApplyPickedFolders stores it
 * and refreshes the catalogue. The error box depends on what that refresh finds, so the tree or a
 * stop request has to be in place before the pick.
 */
#include "catalogue/folderselection.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "work/stoprequest.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kNotValid = u"Error: This is not a valid Platform Folder!"_s;

class FolderSelection : public testing::Test
{
protected:
    FolderSelection()
    {
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        tree.WriteFile(u"plat/cam/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(0x100));
        tree.MakeFolder(u"empty"_s);
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};

    // What the window does on a press of either "Select Folder".
    void PickPlatformFolder()
    {
        QString folder;
        // The leading :: is needed, since the member of the same name hides the free function. The
        // other folder is passed as QString() and keeps its earlier value.
        if (::PickPlatformFolder(frontEnd, core.Catalogue(), folder))
            core.Catalogue().ApplyPickedFolders(folder, QString());
    }
    void PickProjectFolder()
    {
        QString folder;
        if (::PickProjectFolder(frontEnd, core.Catalogue(), folder))
            core.Catalogue().ApplyPickedFolders(QString(), folder);
    }
};

TEST_F(FolderSelection, CancelChangesNothing)
{
    core.Catalogue().SetPlatformPath(u"/old/root/"_s);
    core.Catalogue().SetProjectPath(u"/old/prj/"_s);
    frontEnd.Log = QStringList{u"kept"_s};
    // NextPick has not been set, which stands for a cancelled dialog.
    PickPlatformFolder();
    PickProjectFolder();

    EXPECT_EQ(frontEnd.PickTitles,
              (QStringList{u"Select Platform Root Folder"_s,
                           u"Selelect or Create Folder for Plexu Projectfiles"_s}));
    // Each dialog opens at the folder now set, and only the one for projects allows a new folder.
    EXPECT_EQ(frontEnd.PickStartFolders, (QStringList{u"/old/root/"_s, u"/old/prj/"_s}));
    EXPECT_EQ(frontEnd.PickAllowNewFolder, (QList<bool>{false, true}));
    EXPECT_EQ(core.Catalogue().PlatformPath(), u"/old/root/"_s);
    EXPECT_EQ(core.Catalogue().ProjectPath(), u"/old/prj/"_s);
    EXPECT_EQ(frontEnd.Log, QStringList{u"kept"_s});
    EXPECT_EQ(frontEnd.ClearCount, 0);
    EXPECT_TRUE(frontEnd.Labels.isEmpty()) << "no refresh";
    EXPECT_TRUE(frontEnd.Messages.isEmpty());
}

TEST_F(FolderSelection, ChosenFoldersAreStoredWithSeparatorAndRefreshed)
{
    frontEnd.Log = QStringList{u"old report"_s};
    frontEnd.NextPick = tree.Path(u"plat"_s);
    PickPlatformFolder();
    EXPECT_EQ(core.Catalogue().PlatformPath(), tree.Path(u"plat/"_s));
    EXPECT_EQ(frontEnd.Log.value(0), u"Platform Root: "_s + tree.Path(u"plat/"_s));
    EXPECT_TRUE(frontEnd.Messages.isEmpty());

    // A fresh folder for the projects: every dump is to be created.
    frontEnd.NextPick = tree.Path(u"empty/"_s);
    PickProjectFolder();
    EXPECT_EQ(core.Catalogue().ProjectPath(), tree.Path(u"empty/"_s)) << "separator not doubled";
    EXPECT_EQ(frontEnd.ClearCount, 2);
    // Position 6 is this line's place in the report, so a line added before it would break the
    // check. The count of 1 also shows that the root picked first is still in use.
    EXPECT_EQ(frontEnd.Log.value(6), u"Absent Projectfiles: 1"_s);
    EXPECT_TRUE(frontEnd.Buttons.value(TButton::CreateAll));
    EXPECT_TRUE(frontEnd.Buttons.value(TButton::Update));
}

TEST_F(FolderSelection, RootWithoutFirmwareIsKeptWithAnErrorBox)
{
    frontEnd.NextPick = tree.Path(u"plat"_s);
    PickPlatformFolder();
    ASSERT_TRUE(frontEnd.Messages.isEmpty());

    frontEnd.NextPick = tree.Path(u"empty"_s);
    PickPlatformFolder();
    EXPECT_EQ(frontEnd.Messages, QStringList{kNotValid});
    // The unfit root replaces the good one picked before; it is not rolled back after the error
    // box.
    EXPECT_EQ(core.Catalogue().PlatformPath(), tree.Path(u"empty/"_s));
    EXPECT_EQ(frontEnd.Log.value(1), u"Count Firms: 0"_s);
    EXPECT_FALSE(frontEnd.Buttons.value(TButton::ProjectFolder));
}

// The stop came before the scan had found anything: that says nothing of the folder.
TEST_F(FolderSelection, AStoppedScanOfAPickedRootBringsNoErrorBox)
{
    TStopRequest stop;
    stop.Request(1);
    // The request is already made when the scan begins, so no firmware is found, just as with an
    // unfit root; only the stop tells the two cases apart.
    core.Context().SetStopRequest(&stop);
    frontEnd.NextPick = tree.Path(u"plat"_s);
    PickPlatformFolder();
    EXPECT_EQ(frontEnd.Log, QStringList{RefreshStoppedLine(frontEnd)});
    EXPECT_TRUE(frontEnd.Messages.isEmpty());
    EXPECT_EQ(core.Catalogue().PlatformPath(), tree.Path(u"plat/"_s));
}

TEST_F(FolderSelection, ProjectFolderNeverBringsTheErrorBox)
{
    // No platform root is set, so the refresh has no firmware to find here either, yet a pick of
    // the project folder is not answered with the box.
    frontEnd.NextPick = tree.Path(u"empty"_s);
    PickProjectFolder();
    EXPECT_EQ(core.Catalogue().ProjectPath(), tree.Path(u"empty/"_s));
    EXPECT_TRUE(frontEnd.Messages.isEmpty());
}

} // namespace
