// Long work in the window: the progress it shows, the Stop button, the commands it holds back
// while it runs, and closing the window in the middle of it.
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "hookedfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"
#include "windowthread.h"
#include "workprogress.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The last line of the log after a batch was stopped, whether by the button or by closing the
// window.
const QString kStoppedLine = u"Stopped: the remaining project files were left as they were."_s;

class WindowAtWork : public testing::Test
{
protected:
    void SetUp() override
    {
        TMessageBox::SetRecordOnly(true);
        TMessageBox::Recorded().clear();
        TMessageBox::SetAnswer(true);
        // Three dumps and an empty project folder: a refresh finds three files to create, and a
        // batch has something left to skip when it is stopped after the first.
        for (const char* camera : {"cam1", "cam2", "cam3"})
            tree.WriteFile(u"fw/%1/sub/v1/PRIMARY.BIN"_s.arg(QLatin1StringView(camera)),
                           TFixtureTree::Dump(64, "vx"));
        tree.MakeFolder(u"prj"_s);
        tree.WriteFile(u"bin/plexu-projects.ini"_s,
                       u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                           .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                           .toUtf8());
        window = std::make_unique<TFMain>(tree.Path(u"bin/plexu-projects"_s), fs);
        // No minimum time between two progress updates; the first test expects an exact bar value
        // for each file and could miss some otherwise.
        window->ProgressInterval = 0;
    }
    void TearDown() override
    {
        // The hooks refer to locals of a finished test body, and the window is still alive here,
        // so they must go before it can touch a file again.
        fs.AfterSave = nullptr;
        fs.BeforeOpen = nullptr;
        TMessageBox::Recorded().clear();
        TMessageBox::SetAnswer(true);
        TMessageBox::SetRecordOnly(false);
    }

    // Sorted by name for a stable comparison, and with hidden files, so that leftovers of a
    // stopped write are seen.
    QStringList ProjectFiles() const
    {
        return QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The lines of the log from the first one equal to first.
    QStringList LogFrom(const QString& first) const
    {
        const QStringList log = window->LogLines();
        const qsizetype at = log.indexOf(first);
        // A missing line gives an empty list, which then fails the comparison in the test.
        return at < 0 ? QStringList() : log.mid(at);
    }

    TFixtureTree tree;
    THookedFileSystem fs;
    // Declared last and so destroyed first, while the file system and the tree it uses are still
    // there.
    std::unique_ptr<TFMain> window;
};

TEST_F(WindowAtWork, ShowsHowFarTheBatchGotAndTakesNoOtherCommand)
{
    ASSERT_TRUE(window->BCreateAll->isEnabled());
    TWorkProgress& progress = window->WorkProgress();
    EXPECT_TRUE(progress.Bar->isHidden());
    struct TSeen
    {
        int Value, Maximum;
        bool Shown, AnyCommand;
        QString Text;
    };
    std::vector<TSeen> seen;
    // Runs in the middle of the batch, once for each file saved. Widgets may be touched only on
    // the window's own thread, so the reading is handed over to it.
    fs.AfterSave = [&] {
        OnWindowThread(*window, [&] {
            // One enabled button among the five is enough to make this true, and the test expects
            // none.
            const bool anyCommand = window->BPlatformFolder->isEnabled() ||
                                    window->BProjectFolder->isEnabled() ||
                                    window->BTestFolder->isEnabled() ||
                                    window->BCreateAll->isEnabled() || window->BUpdate->isEnabled();
            seen.push_back({progress.Bar->value(), progress.Bar->maximum(),
                            !progress.Bar->isHidden() && !progress.Stop->isHidden(), anyCommand,
                            progress.Text->text()});
        });
    };
    window->BCreateAllClick();
    window->WaitForWork();

    // The indexes below rely on the three records, one for each camera.
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each file is written after the bar told that the ones before it were done.
        EXPECT_EQ(seen[size_t(i)].Value, i);
        EXPECT_EQ(seen[size_t(i)].Maximum, 3);
        EXPECT_TRUE(seen[size_t(i)].Shown);
        EXPECT_FALSE(seen[size_t(i)].AnyCommand);
        // The count tells the files done, the name the one in hand: the first record reads "0 of 3
        // (cam1)", the last "2 of 3 (cam3)".
        EXPECT_EQ(seen[size_t(i)].Text,
                  u"Processing project files: %1 of 3 (cam%2)"_s.arg(i).arg(i + 1));
    }
    EXPECT_TRUE(progress.Bar->isHidden());
    EXPECT_TRUE(progress.Stop->isHidden());
    EXPECT_TRUE(window->BTestFolder->isEnabled());
    EXPECT_TRUE(window->BPlatformFolder->isEnabled());
    EXPECT_TRUE(window->BProjectFolder->isEnabled());
    // As ever, a batch leaves both batch commands to the next refresh.
    EXPECT_FALSE(window->BCreateAll->isEnabled());
    EXPECT_FALSE(window->BUpdate->isEnabled());
}

TEST_F(WindowAtWork, StopEndsTheBatchAfterTheFileInHandAndTheNextRefreshShowsTheRest)
{
    // Clicks Stop as soon as a file is saved, so the first file is finished and the second is not
    // begun.
    fs.AfterSave = [this] {
        OnWindowThread(*window, [this] { window->WorkProgress().Stop->click(); });
    };
    window->BCreateAllClick();
    window->WaitForWork();
    fs.AfterSave = nullptr;

    EXPECT_EQ(ProjectFiles(), QStringList{u"cam1_v1.prj"_s});
    EXPECT_FALSE(tree.ReadFile(u"prj/cam1_v1.prj"_s).isEmpty());
    // The total counts the files the batch got to, 1 and not 3, and being stopped is not an error.
    EXPECT_EQ(LogFrom(u"Summary Process Projectfiles"_s),
              (QStringList{u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 1"_s, u"Files ERROR: 0"_s, kStoppedLine}));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty())
        << TMessageBox::Recorded().join(u'\n').toStdString();

    window->BTestFolderClick();
    window->WaitForWork();
    // The finished cam1 is gone from the list, and the other two are offered again.
    EXPECT_EQ(LogFrom(u"Projectfiles For Update: 2"_s),
              (QStringList{u"Projectfiles For Update: 2"_s, u"   [1]: cam2_v1 [Create]"_s,
                           u"   [2]: cam3_v1 [Create]"_s}));
    EXPECT_TRUE(window->BUpdate->isEnabled());
}

TEST_F(WindowAtWork, AStoppedRefreshSaysSoAndHoldsTheBatchesBack)
{
    // The hook stands in for a click on Stop while the first dump is opened; one call at a
    // time, so that no dump is opened ahead of it.
    window->Core().Context().SetIoDepth(1);
    fs.BeforeOpen = [this] { OnWindowThread(*window, [this] { window->StopWork(); }); };
    window->BTestFolderClick();
    window->WaitForWork();
    fs.BeforeOpen = nullptr;

    EXPECT_EQ(window->LogLines(),
              QStringList{u"Stopped: the folders were not scanned to the end, so there is no "
                          u"report; press \"Test Folder\" to scan them again."_s});
    EXPECT_FALSE(window->BCreateAll->isEnabled());
    EXPECT_FALSE(window->BUpdate->isEnabled());
    EXPECT_FALSE(window->Core().Catalogue().CanProcess().Allowed());
    EXPECT_TRUE(window->BTestFolder->isEnabled());

    window->BTestFolderClick();
    window->WaitForWork();
    EXPECT_TRUE(window->BCreateAll->isEnabled());
    EXPECT_EQ(window->LogLines().constLast(), u"   [3]: cam3_v1 [Create]"_s);
}

TEST_F(WindowAtWork, ClosingDuringABatchAsksThenStopsAndShutsDown)
{
    window->show();
    // The window has read its settings by now. With the file out of the way, finding it again
    // later proves that the shut-down wrote it.
    QFile::remove(tree.Path(u"bin/plexu-projects.ini"_s));

    // "No" lets the batch run on, and the window stays.
    TMessageBox::SetAnswer(false);
    // The hook runs after each file, but the first question is recorded, so later calls see a
    // filled list and do not close the window a second time.
    fs.AfterSave = [this] {
        OnWindowThread(*window, [this] {
            if (TMessageBox::Recorded().isEmpty())
                window->close();
        });
    };
    window->BCreateAllClick();
    window->WaitForWork();
    EXPECT_EQ(TMessageBox::Recorded().size(), 1);
    // All three files were written, so the refused close did not cut the batch short.
    EXPECT_EQ(ProjectFiles().size(), 3);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(tree.Exists(u"bin/plexu-projects.ini"_s));

    // "Yes" ends it after the file in hand, then the window closes as ever.
    for (const QString& name : ProjectFiles())
        QFile::remove(tree.Path(u"prj/"_s + name));
    // The finished batch left its commands disabled; with the project files deleted, this refresh
    // finds three to create and enables them again.
    window->BTestFolderClick();
    window->WaitForWork();
    // The hook closes the window only while the list is empty, so the box from the first half has
    // to go.
    TMessageBox::Recorded().clear();
    TMessageBox::SetAnswer(true);
    fs.AfterSave = [this] {
        OnWindowThread(*window, [this] {
            if (TMessageBox::Recorded().isEmpty())
                window->close();
        });
    };
    window->BCreateAllClick();
    window->WaitForWork();
    fs.AfterSave = nullptr;
    ASSERT_EQ(TMessageBox::Recorded().size(), 1);
    EXPECT_TRUE(TMessageBox::Recorded().front().contains(u"Stop it"_s));
    // The file in hand was completed and none after it was begun.
    EXPECT_EQ(ProjectFiles(), QStringList{u"cam1_v1.prj"_s});
    EXPECT_EQ(window->LogLines().constLast(), kStoppedLine);
    // The close that was asked for during the batch has taken effect by the time the work is done,
    // without a second call.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(tree.ReadFile(u"bin/plexu-projects.ini"_s).contains("ProjectPath="))
        << "the shut-down ran";
}

} // namespace
