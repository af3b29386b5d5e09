#include "base/errors.h"
#include "fixturetree.h"
#include "folderpicker.h"
#include "fs/defaultfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The empty string at the end is the blank line that closes the table. With no folders stored this
// is the whole log; with folders stored it is the first five lines.
const QStringList kBuiltInPrintOut{u"Firmware Start Addresses (Built-in):"_s,
                                   u"0xFFC00000 = a, sx120is"_s, u"0xFF000000 = sx220, sx230"_s,
                                   u"0xFF810000 = All Other"_s, QString()};

// The first camera's folder as it stands inside a path of this system.
const QString kCam1Folder = QDir::separator() + u"cam1"_s + QDir::separator();

// A file system whose dumps can be made to refuse opening, as a locked file would.
class TLockableFileSystem : public TDefaultFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        if (Locked && folder.contains(kCam1Folder))
            throw TFolderError(u"Cannot list folder \"%1\": Permission denied"_s.arg(folder));
        return TDefaultFileSystem::ListFolder(folder, includeHidden);
    }
    bool Locked = false;
};

// The window is a local of each test, so it is gone before the fixture's tree and file system,
// which it works on.
class MainWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // A real box would wait for a click that never comes. Recording keeps its text instead,
        // and the list is cleared because it outlives a single test.
        TMessageBox::SetRecordOnly(true);
        TMessageBox::Recorded().clear();
    }

    // The switch holds for the whole process, and tests elsewhere need real boxes.
    void TearDown() override { TMessageBox::SetRecordOnly(false); }

    // Nothing here creates this file. The window only takes the path, and its settings lie beside
    // it under the same name with .ini added.
    QString ExePath() const { return tree.Path(u"bin/plexu-projects"_s); }
    QString IniPath() const { return tree.Path(u"bin/plexu-projects.ini"_s); }

    // Writes no [FW_START] section, so the built-in table stays in use. Call it before Open, as
    // the settings are read when the window is built.
    void StoreSettings(const QString& platform, const QString& projects)
    {
        tree.WriteFile(
            u"bin/plexu-projects.ini"_s,
            u"[FMain]\r\nPlatformPath=%1\r\nProjectPath=%2\r\n"_s.arg(platform, projects).toUtf8());
    }

    // Two dumps with a marker each and one project folder holding an orphan.
    void MakeSampleTree()
    {
        // A project is named after the camera and version folders: this dump belongs to
        // cam1_v1.prj and the next to cam2_v2.prj. No dump matches old_1, which makes it the
        // orphan.
        tree.WriteFile(u"fw/cam1/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
        tree.WriteFile(u"fw/cam2/sub/v2/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.WriteFile(u"prj/old_1.prj"_s, "WORKDIR,/gone/\r\n");
    }

    std::unique_ptr<TFMain> Open() { return std::make_unique<TFMain>(ExePath(), fs); }

    static bool Enabled(const QPushButton* button) { return button->isEnabled(); }

    TFixtureTree tree;
    TLockableFileSystem fs;
};

TEST_F(MainWindow, FirstStartWithoutSettingsShowsTheBuiltInTableOnly)
{
    tree.MakeFolder(u"bin"_s);
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), u"Generate Plexu-Projects for Tessamo [V1.3]"_s);
    EXPECT_EQ(window->LogLines(), kBuiltInPrintOut);
    EXPECT_EQ(window->LPlatformFolder->text(), QString());
    EXPECT_EQ(window->LProjectFolder->text(), QString());
    EXPECT_TRUE(Enabled(window->BPlatformFolder));
    EXPECT_TRUE(Enabled(window->BTestFolder));
    // Picking a project folder and running a batch stay off as long as no platform folder is
    // known.
    EXPECT_FALSE(Enabled(window->BProjectFolder));
    EXPECT_FALSE(Enabled(window->BCreateAll));
    EXPECT_FALSE(Enabled(window->BUpdate));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
}

TEST_F(MainWindow, StoredFoldersAreReportedAndTheBatchesRunOncePerRefresh)
{
    MakeSampleTree();
    const QString platform = tree.Path(u"fw/"_s);
    const QString projects = tree.Path(u"prj/"_s);
    StoreSettings(platform, projects);
    auto window = Open();

    QStringList log = window->LogLines();
    // Stops the test here if the log is too short, since the index used below, 5, must exist.
    ASSERT_GT(log.size(), kBuiltInPrintOut.size());
    EXPECT_EQ(log.mid(0, kBuiltInPrintOut.size()), kBuiltInPrintOut);
    EXPECT_EQ(log[kBuiltInPrintOut.size()], u"Platform Root: "_s + platform);
    // Entry 3 follows the two dumps that have no project file yet; the orphan is listed for
    // deletion.
    EXPECT_EQ(log.constLast(), u"   [3]: old_1 [Delete]"_s);
    EXPECT_TRUE(Enabled(window->BProjectFolder));
    EXPECT_TRUE(Enabled(window->BCreateAll));
    EXPECT_TRUE(Enabled(window->BUpdate));
    EXPECT_FALSE(window->LPlatformFolder->text().isEmpty());

    window->BUpdateClick();
    window->WaitForWork();
    log = window->LogLines();
    // The last four lines. The total of 3 is two files created and one deleted, so a deletion
    // counts as a processed file.
    EXPECT_EQ(log.mid(log.size() - 4),
              (QStringList{u"Summary Process Projectfiles"_s, u"Files Total    : 3"_s,
                           u"Files OK       : 3"_s, u"Files ERROR: 0"_s}));
    EXPECT_TRUE(tree.Exists(u"prj/cam1_v1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/cam2_v2.prj"_s));
    EXPECT_FALSE(tree.Exists(u"prj/old_1.prj"_s));
    // A finished batch turns both buttons off until the next refresh.
    EXPECT_FALSE(Enabled(window->BCreateAll));
    EXPECT_FALSE(Enabled(window->BUpdate));

    window->BTestFolderClick();
    window->WaitForWork();
    log = window->LogLines();
    EXPECT_EQ(log.constFirst(), u"Platform Root: "_s + platform) << "Test Folder clears the log";
    EXPECT_EQ(log.constLast(), u"Projectfiles For Update: 0"_s);
    // The update left nothing to do, so only Create All, which does not depend on pending changes,
    // comes back.
    EXPECT_TRUE(Enabled(window->BCreateAll));
    EXPECT_FALSE(Enabled(window->BUpdate));

    window->BCreateAllClick();
    window->WaitForWork();
    EXPECT_EQ(window->LogLines().constLast(), u"Files ERROR: 0"_s);
    EXPECT_FALSE(Enabled(window->BCreateAll));
}

TEST_F(MainWindow, AnErrorEndsTheCommandInAMessageBoxAndTheWindowStaysUsable)
{
    MakeSampleTree();
    StoreSettings(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s));
    fs.Locked = true;
    auto window = Open();
    ASSERT_EQ(TMessageBox::Recorded().size(), 1);
    EXPECT_TRUE(TMessageBox::Recorded()[0].contains(kCam1Folder))
        << TMessageBox::Recorded()[0].toStdString();
    EXPECT_EQ(window->LPlatformFolder->text(), u"Platform Root FolderName"_s)
        << "the start-up refresh ended before the labels were set";
    EXPECT_FALSE(Enabled(window->BCreateAll));

    fs.Locked = false;
    window->BTestFolderClick();
    window->WaitForWork();
    EXPECT_TRUE(Enabled(window->BCreateAll));
    EXPECT_EQ(TMessageBox::Recorded().size(), 1);
}

TEST_F(MainWindow, FolderPicksStoreTheFolderAndANonPlatformBringsTheErrorBox)
{
    tree.MakeFolder(u"bin"_s);
    tree.MakeFolder(u"empty"_s);
    auto window = Open();

    TFolderPickerSeam::SetNextAnswer(std::nullopt);
    window->BPlatformFolderClick();
    window->WaitForWork();
    EXPECT_EQ(window->LogLines(), kBuiltInPrintOut) << "a cancel changes nothing";
    EXPECT_FALSE(TFolderPickerSeam::LastAllowNewFolder());

    TFolderPickerSeam::SetNextAnswer(tree.Path(u"empty"_s));
    window->BPlatformFolderClick();
    window->WaitForWork();
    EXPECT_EQ(window->Core().Catalogue().PlatformPath(), tree.Path(u"empty/"_s));
    EXPECT_EQ(window->LogLines().value(1), u"Count Firms: 0"_s);
    EXPECT_EQ(TMessageBox::Recorded(),
              QStringList{u"Error: This is not a valid Platform Folder!"_s});
}

TEST_F(MainWindow, SettingsSavedAsUnicodeByNotepadAreReadAndStayUnicode)
{
    const auto utf16 = [](const QString& text) {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   utf16(u"[FMain]\r\nPlatformPath=\r\n[FW_START]\r\nFF810000=\r\n"
                         u"FF000000=kamera\r\n"_s));
    auto window = Open();
    EXPECT_EQ(window->LogLines().mid(0, 3),
              (QStringList{u"Firmware Start Addresses (INI-File):"_s, u"0xFF000000 = kamera"_s,
                           u"0xFF810000 = All Other"_s}));
    window->Core().Catalogue().SetPlatformPath(u"/Kameras ä/"_s);
    window->MFCloseClick();
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s),
              utf16(u"[FMain]\r\nPlatformPath=/Kameras ä/\r\nProjectPath=\r\n[FW_START]\r\n"
                    u"FF810000=\r\nFF000000=kamera\r\n"_s));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
}

TEST_F(MainWindow, ClosingKeepsTheUsersTableLineForLine)
{
    // A typo in a name, a later key with no names, and spacing of the user's own.
    const QByteArray table = "[FW_START]\r\n"
                             "FF810000=\r\n"
                             "FFC0000O=a\r\n"
                             "FF800000=\r\n"
                             "FF700000=  Demo5 , DEMO6\r\n";
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   "[FMain]\r\nPlatformPath=\r\nProjectPath=\r\n" + table);
    auto window = Open();
    EXPECT_EQ(window->LogLines(), (QStringList{u"Firmware Start Addresses (INI-File):"_s,
                                               u"0xFF700000 = demo5, demo6"_s,
                                               u"0xFF810000 = All Other"_s, QString()}));
    window->Core().Catalogue().SetProjectPath(u"/projects/"_s);
    window->MFCloseClick();
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s),
              "[FMain]\r\nPlatformPath=\r\nProjectPath=/projects/\r\n" + table);
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
}

TEST_F(MainWindow, SettingsThatCannotBeUsedAreToldAndLeftAsTheyAre)
{
    // Not text: read as absent, told and left as it is at shut-down.
    const QByteArray odd("\xFF\xFE[\0F\0", 7);
    // The length is given because the literal holds zero bytes. Seven takes in its terminator too,
    // which leaves five bytes after the two-byte mark: an odd number, so not whole UTF-16 units.
    tree.WriteFile(u"bin/plexu-projects.ini"_s, odd);
    auto window = Open();
    EXPECT_EQ(window->LogLines(), kBuiltInPrintOut);
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());
    window->MFCloseClick();
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), odd);
    EXPECT_EQ(TMessageBox::Recorded(),
              QStringList{window->windowTitle() +
                          u": The settings file \"%1\" is not text in a "
                          u"known encoding (UTF-8, or UTF-16 with a "
                          u"byte-order mark). It was left as it is, and "
                          u"the chosen folders were not saved."_s.arg(IniPath())});

    // There but unreadable: told once at start-up, and shut-down says nothing more.
    TMessageBox::Recorded().clear();
    ASSERT_TRUE(QFile::remove(IniPath()));
    // A folder under the ini file's name exists but cannot be read as a file, whatever rights the
    // tests run with.
    tree.MakeFolder(u"bin/plexu-projects.ini"_s);
    auto second = Open();
    EXPECT_EQ(TMessageBox::Recorded(),
              QStringList{second->windowTitle() +
                          u": Cannot read the settings file \"%1\". It is a folder. The built-in "
                          u"start-address table is used, and the file is not written when the "
                          u"program ends."_s.arg(IniPath())});
    second->MFCloseClick();
    EXPECT_EQ(TMessageBox::Recorded().size(), 1);
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(MainWindow, ABadIoDepthIsToldInTheStatusBarAndANameNeverSplitsALogLine)
{
    MakeSampleTree();
#ifndef Q_OS_WIN
    tree.WriteFile(u"fw/ca\nm/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
#endif
    StoreSettings(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s));
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   tree.ReadFile(u"bin/plexu-projects.ini"_s) + "IoDepth=0\r\n");
    auto window = Open();
    EXPECT_EQ(window->SB->currentMessage(),
              u"The settings file \"%1\" gives IoDepth=0, which is not a whole number from 1 to "
              u"256: 16 is used instead."_s.arg(IniPath()));
#ifndef Q_OS_WIN
    EXPECT_TRUE(window->LogLines().contains(u"   [1]: ca\\nm_v1"_s))
        << window->LogLines().join(u'|').toStdString();
#endif
}

TEST_F(MainWindow, ClosingWritesTheSettings)
{
    MakeSampleTree();
    tree.MakeFolder(u"bin"_s);
    auto window = Open();
    TFolderPickerSeam::SetNextAnswer(tree.Path(u"fw"_s));
    window->BPlatformFolderClick();
    window->WaitForWork();
    window->MFCloseClick();
    const QString ini = QString::fromUtf8(tree.ReadFile(u"bin/plexu-projects.ini"_s));
    EXPECT_TRUE(ini.contains(u"PlatformPath="_s + tree.Path(u"fw/"_s))) << ini.toStdString();
    // The built-in table is written out with the folders. Names are joined by a bare comma here,
    // while the log puts a space after it.
    EXPECT_TRUE(ini.contains(u"FFC00000=a,sx120is"_s)) << ini.toStdString();
}

} // namespace
