// The window's catalogue tab: the table after a refresh, a batch and a start check, its
// filters and counts, and the commands on a selection of its rows.
#include "cataloguemodel.h"
#include "cataloguepane.h"
#include "fixturetree.h"
#include "hookedfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "syntheticfirmware.h"
#include "tfmain.h"
#include "windowthread.h"
#include "workprogress.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using TModel = TCatalogueModel;

// Each test starts from the same refreshed catalogue of six entries, in a window that works on a
// temporary tree. Tests press the window's own controls, wait for the work to end and then compare
// the rows, the log and the files on disk.
class CatalogueTable : public testing::Test
{
protected:
    // cam1 up to date, cam2 outdated (its dump grew), cam3 missing, cam4 missing with a dump
    // of no known system whose start the table places wrongly, old_1 and old_2 orphans.
    void SetUp() override
    {
        // Boxes are recorded instead of shown, and the record outlives a test, so it is emptied
        // here for the tests that count its entries.
        TMessageBox::SetRecordOnly(true);
        TMessageBox::Recorded().clear();
        for (const QString& camera : {u"cam1"_s, u"cam2"_s, u"cam3"_s})
            tree.WriteFile(u"fw/%1/sub/v1/PRIMARY.BIN"_s.arg(camera), TFixtureTree::Dump(64, "vx"));
        // 128 << 10 is 131072 bytes, linked at 0xE0000000. The table assigns 0xFF810000, which is
        // what makes the start check report a misfit with 0xE0000000 as its suggestion.
        tree.WriteFile(u"fw/cam4/sub/v1/PRIMARY.BIN"_s, SyntheticFirmware(128 << 10, 0xE0000000));
        tree.MakeFolder(u"prj"_s);
        // The settings have to be on disk before the window is constructed, because they tell it
        // which platform and project folders to use.
        tree.WriteFile(u"bin/plexu-projects.ini"_s,
                       u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                           .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                           .toUtf8());
        window = std::make_unique<TFMain>(tree.Path(u"bin/plexu-projects"_s), fs);
        // Keeps the checker's cache inside this test's tree, so verdicts cannot come from another
        // test or from the user's own cache. It has to be set before the first start check.
        window->Core().StartChecker().SetCacheFolder(tree.Path(u"cache"_s));
        // Creating everything first gives the cameras genuine project files. The steps below then
        // spoil some of them to reach the mixed states the tests need.
        window->BCreateAllClick();
        window->WaitForWork();
        QFile::remove(tree.Path(u"prj/cam3_v1.prj"_s));
        QFile::remove(tree.Path(u"prj/cam4_v1.prj"_s));
        // The project file was written for a dump of 64 bytes. With 128 bytes in its place the
        // entry becomes outdated for the reason "Firm Size".
        tree.WriteFile(u"fw/cam2/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "vx"));
        tree.WriteFile(u"prj/old_1.prj"_s, "XREF\r\n");
        tree.WriteFile(u"prj/old_2.prj"_s, "XREF\r\n");
        // The catalogue still describes the tree as it was before these edits, and after a batch
        // the update commands stay disabled until a refresh.
        Refresh();
    }

    void TearDown() override
    {
        // The window goes first, while the file system and the tree it uses still exist and while
        // a box raised on its way out would still be recorded.
        window.reset();
        TMessageBox::SetRecordOnly(false);
    }

    // The click only starts the work. Rows, counts and buttons may be read once WaitForWork has
    // returned.
    void Refresh()
    {
        window->BTestFolderClick();
        window->WaitForWork();
    }

    TCataloguePane& Pane() { return *window->CataloguePane; }
    TModel& Model() { return Pane().Model(); }

    // Filtering and sorting change which entry a row shows, so the row is first mapped to its
    // index in the catalogue's list.
    QString Name(int row) const
    {
        const int entry = window->CataloguePane->Model().EntryAt(row);
        return window->Core().Catalogue().PlatformList()[size_t(entry)].PrjFN;
    }

    // The rows shown, by project file name, as the given column shows them.
    QStringList Column(int column)
    {
        // Each text carries its project file name, so a comparison also catches rows in the wrong
        // order and a failure tells which entry is meant.
        QStringList texts;
        for (int row = 0; row < Model().rowCount(); ++row)
            texts << Name(row) + u": "_s + Model().index(row, column).data().toString();
        return texts;
    }

    QStringList Shown()
    {
        QStringList names;
        for (int row = 0; row < Model().rowCount(); ++row)
            names << Name(row);
        return names;
    }

    // Searches the shown rows only, so a name hidden by a filter counts as not found. That marks
    // the test as failed but does not end it, and the caller goes on with -1.
    int RowOf(const QString& prjFN)
    {
        for (int row = 0; row < Model().rowCount(); ++row)
            if (Name(row) == prjFN)
                return row;
        ADD_FAILURE() << prjFN.toStdString() << " is not shown";
        return -1;
    }

    // Replaces the selection with whole rows, looked up by name so that it works under any sort
    // order. The list must not be empty, as its first name becomes the current row.
    void Select(const QStringList& names)
    {
        QItemSelectionModel& selection = *Pane().Table->selectionModel();
        selection.clearSelection();
        // NoUpdate moves the current index without selecting anything; the loop below then adds
        // the rows one by one.
        selection.setCurrentIndex(Model().index(RowOf(names.constFirst()), 0),
                                  QItemSelectionModel::NoUpdate);
        for (const QString& name : names)
            selection.select(Model().index(RowOf(name), 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // With fewer lines in the log than asked for, the start is negative and mid returns the whole
    // log, so the failing comparison prints all there is.
    QStringList LogTail(qsizetype lines)
    {
        const QStringList log = window->LogLines();
        return log.mid(log.size() - lines);
    }

    TFixtureTree tree;
    THookedFileSystem fs;
    // Declared last, so that even without TearDown it would be destroyed before the tree and the
    // file system it was given.
    std::unique_ptr<TFMain> window;
};

TEST_F(CatalogueTable, ARefreshFillsTheTableBesideTheLogWhichStaysTheViewShown)
{
    EXPECT_EQ(window->Tabs->currentWidget(), static_cast<QWidget*>(window->MDebug));
    EXPECT_EQ(window->Tabs->tabText(1), u"Catalogue"_s);
    EXPECT_EQ(Column(TModel::ProjectFile),
              (QStringList{u"cam1_v1.prj: up to date"_s, u"cam2_v1.prj: outdated (Firm Size)"_s,
                           u"cam3_v1.prj: missing"_s, u"cam4_v1.prj: missing"_s,
                           u"old_1.prj: orphan"_s, u"old_2.prj: orphan"_s}));
    EXPECT_EQ(Model().index(1, TModel::Camera).data().toString(), u"cam2"_s);
    EXPECT_EQ(Model().index(1, TModel::Version).data().toString(), u"v1"_s);
    // The expected text is made with QLocale as well, so the check does not depend on how the
    // machine's locale writes numbers.
    EXPECT_EQ(Model().index(1, TModel::DumpSize).data().toString(), QLocale().toString(128));
    EXPECT_EQ(Model().index(1, TModel::Start).data().toString(), u"0xFF810000"_s);
    EXPECT_EQ(Model().index(4, TModel::Camera).data().toString(), u"old"_s);
    // Row 4 is old_1, an orphan without a dump, hence the empty start address.
    EXPECT_EQ(Model().index(4, TModel::Start).data().toString(), QString());
    EXPECT_EQ(Model().index(0, TModel::StartCheck).data().toString(), u"not checked"_s);
    // Readable without colour, through the accessibility tree too.
    EXPECT_EQ(Model().index(1, TModel::ProjectFile).data(Qt::AccessibleTextRole).toString(),
              u"outdated (Firm Size)"_s);
    EXPECT_EQ(Model().headerData(TModel::StartCheck, Qt::Horizontal).toString(), u"Start Check"_s);
    EXPECT_EQ(Pane().Counts->text(),
              u"6 entries: 1 up to date, 2 missing, 1 outdated, 2 orphans"_s);
}

TEST_F(CatalogueTable, UpdateSelectedWorksOnTheSelectedRowsOnlyAndTheTableTellsWhatItDid)
{
    Select({u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"old_1.prj"_s});
    ASSERT_TRUE(Pane().BUpdateSelected->isEnabled());
    Pane().BUpdateSelected->click();
    window->WaitForWork();

    // Four rows are selected but the total is 3: cam1 is up to date, so it is neither written nor
    // counted. The others are one update, one write and one deletion.
    EXPECT_EQ(LogTail(9),
              (QStringList{
                  u"Process Projectfiles ..."_s, u"Update Projectfile: cam2_v1.prj [Firm Size]"_s,
                  u"Write Projectfile: cam3_v1.prj [os: vx; start: 0xFF810000]"_s,
                  u"Delete Projectfile: old_1.prj"_s, QString(), u"Summary Process Projectfiles"_s,
                  u"Files Total    : 3"_s, u"Files OK       : 3"_s, u"Files ERROR: 0"_s}));
    EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files, QDir::Name),
              (QStringList{u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"old_2.prj"_s}));
    EXPECT_EQ(Column(TModel::ProjectFile),
              (QStringList{u"cam1_v1.prj: up to date"_s, u"cam2_v1.prj: patched"_s,
                           u"cam3_v1.prj: written"_s, u"cam4_v1.prj: missing"_s,
                           u"old_1.prj: deleted"_s, u"old_2.prj: orphan"_s}));
    // As after "Update": the next batch waits for a refresh.
    EXPECT_FALSE(Pane().BUpdateSelected->isEnabled());
    EXPECT_FALSE(window->BUpdate->isEnabled());
    Refresh();
    // The deleted old_1 loses its row, leaving five: cam1 to cam3 up to date, cam4 still missing
    // and old_2 still an orphan.
    EXPECT_EQ(Pane().Counts->text(), u"5 entries: 3 up to date, 1 missing, 1 orphan"_s);
}

TEST_F(CatalogueTable, AllShowsEveryOutcomeAndTheErrorsChoiceItsErrors)
{
    window->BCreateAllClick();
    window->WaitForWork();
    // Unlike the update of a selection, this batch also rewrites cam1, which was up to date. The
    // unknown system of cam4 does not end it either, since the orphans listed after it are
    // deleted.
    EXPECT_EQ(Column(TModel::ProjectFile),
              (QStringList{u"cam1_v1.prj: written"_s, u"cam2_v1.prj: written"_s,
                           u"cam3_v1.prj: written"_s, u"cam4_v1.prj: error (Unknown OS)"_s,
                           u"old_1.prj: deleted"_s, u"old_2.prj: deleted"_s}));
    EXPECT_EQ(Pane().Counts->text(), u"6 entries: 3 written, 2 deleted, 1 error"_s);
    Pane().States->setCurrentIndex(int(TModel::TStateFilter::Errors));
    EXPECT_EQ(Shown(), QStringList{u"cam4_v1.prj"_s});
    // The counts go on covering all six entries under a filter; only the number in brackets
    // follows the rows shown.
    EXPECT_EQ(Pane().Counts->text(), u"6 entries: 3 written, 2 deleted, 1 error (1 shown)"_s);
}

TEST_F(CatalogueTable, AStartCheckGivesEachCheckedDumpItsVerdict)
{
    window->MCheckStartsClick(true);
    window->WaitForWork();
    const QStringList verdicts = Column(TModel::StartCheck);
    // The rows are indexed below, so a wrong number of them has to end the test here.
    ASSERT_EQ(verdicts.size(), 6);
    // A dump of 64 bytes gives the check too little to decide on. The reason in the brackets is
    // left open.
    EXPECT_TRUE(verdicts[0].startsWith(u"cam1_v1.prj: cannot tell ("_s))
        << verdicts[0].toStdString();
    EXPECT_EQ(verdicts[3], u"cam4_v1.prj: does not fit (suggested 0xE0000000)"_s);
    EXPECT_EQ(verdicts[4], u"old_1.prj: not checked"_s);

    Pane().States->setCurrentIndex(int(TModel::TStateFilter::Misfits));
    EXPECT_EQ(Shown(), QStringList{u"cam4_v1.prj"_s});
}

TEST_F(CatalogueTable, CheckSelectedChecksTheSelectedDumpsOnly)
{
    // Two rows are selected, but the orphan has no dump, so the summary below counts one check.
    Select({u"cam4_v1.prj"_s, u"old_1.prj"_s});
    ASSERT_TRUE(Pane().BCheckSelected->isEnabled());
    Pane().BCheckSelected->click();
    window->WaitForWork();
    const QStringList log = window->LogLines();
    EXPECT_TRUE(
        log.contains(u"Start addresses: 1 checked, 0 fits, 1 does not fit, 0 cannot tell"_s))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(Column(TModel::StartCheck)[0], u"cam1_v1.prj: not checked"_s);
    EXPECT_EQ(Column(TModel::StartCheck)[3], u"cam4_v1.prj: does not fit (suggested 0xE0000000)"_s);
}

TEST_F(CatalogueTable, TheFilterFieldAndTheStateChoiceNarrowTheRowsAndSortingReordersThem)
{
    // Capitals on purpose: the filter has to match old_1 and old_2 regardless of case.
    Pane().Filter->setText(u"OLD"_s);
    EXPECT_EQ(Shown(), (QStringList{u"old_1.prj"_s, u"old_2.prj"_s}));
    Pane().Filter->setText(u"cam"_s);
    Pane().States->setCurrentIndex(int(TModel::TStateFilter::Pending));
    // Pending covers the outdated cam2 and the missing cam3 and cam4. Once the text is cleared the
    // two orphans join them, which makes five and leaves out only cam1.
    EXPECT_EQ(Shown(), (QStringList{u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"cam4_v1.prj"_s}));
    Pane().Filter->clear();
    EXPECT_EQ(Shown().size(), 5);
    Pane().States->setCurrentIndex(int(TModel::TStateFilter::Orphans));
    EXPECT_EQ(Shown(), (QStringList{u"old_1.prj"_s, u"old_2.prj"_s}));
    EXPECT_EQ(Pane().Counts->text(),
              u"6 entries: 1 up to date, 2 missing, 1 outdated, 2 orphans (2 shown)"_s);

    Pane().States->setCurrentIndex(int(TModel::TStateFilter::All));
    Pane().Table->sortByColumn(TModel::DumpSize, Qt::DescendingOrder);
    // Shows that sizes are compared as numbers: 131072 comes before 128, while a descending order
    // of texts would begin with the dumps of 64.
    EXPECT_EQ(Shown().mid(0, 2), (QStringList{u"cam4_v1.prj"_s, u"cam2_v1.prj"_s}));
    Pane().Table->sortByColumn(TModel::Camera, Qt::DescendingOrder);
    // Equal keys keep the catalogue's order.
    EXPECT_EQ(Shown(), (QStringList{u"old_1.prj"_s, u"old_2.prj"_s, u"cam4_v1.prj"_s,
                                    u"cam3_v1.prj"_s, u"cam2_v1.prj"_s, u"cam1_v1.prj"_s}));
    Pane().Table->sortByColumn(TModel::ProjectFile, Qt::AscendingOrder);
    EXPECT_EQ(Shown().constFirst(), u"cam1_v1.prj"_s);
    EXPECT_EQ(Shown().constLast(), u"old_2.prj"_s);
}

TEST_F(CatalogueTable, ASelectedBatchEndsAtAStopAfterTheFileInHand)
{
    Select({u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"old_1.prj"_s});
    // Atomic because the hook may run on another thread than the test. The exchange returns false
    // just once, so Stop is clicked after the first save only.
    std::atomic<bool> stopped{false};
    fs.AfterSave = [&] {
        if (!stopped.exchange(true))
            OnWindowThread(*window, [&] { window->WorkProgress().Stop->click(); });
    };
    Pane().BUpdateSelected->click();
    window->WaitForWork();
    // The hook refers to local variables of this test and must not outlive them in the file
    // system.
    fs.AfterSave = nullptr;

    // The stop comes while cam2 is being saved. That file is still finished and counted, so the
    // total is 1 of the 3 selected.
    EXPECT_EQ(LogTail(7),
              (QStringList{u"Update Projectfile: cam2_v1.prj [Firm Size]"_s, QString(),
                           u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 1"_s, u"Files ERROR: 0"_s,
                           u"Stopped: the remaining project files were left as they were."_s}));
    EXPECT_FALSE(tree.Exists(u"prj/cam3_v1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/old_1.prj"_s));
    EXPECT_EQ(Column(TModel::ProjectFile).mid(1, 2),
              (QStringList{u"cam2_v1.prj: patched"_s, u"cam3_v1.prj: missing"_s}));
}

TEST_F(CatalogueTable, ASelectedBatchStopsAtTheFirstErrorAndTheTableShowsWhatWasDone)
{
    Select({u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"old_1.prj"_s});
    // Removed after the refresh, so the catalogue still believes in the dump and the batch meets
    // the error only when it gets to cam3.
    QFile::remove(tree.Path(u"fw/cam3/sub/v1/PRIMARY.BIN"_s));
    Pane().BUpdateSelected->click();
    window->WaitForWork();

    // One box in all, so the unknown system of cam4 during SetUp raised none.
    ASSERT_EQ(TMessageBox::Recorded().size(), 1);
    EXPECT_TRUE(TMessageBox::Recorded()[0].contains(tree.Path(u"fw/cam3/sub/v1/PRIMARY.BIN"_s)))
        << TMessageBox::Recorded()[0].toStdString();
    // The log ends with the last file that was done; after an error no summary follows.
    EXPECT_EQ(LogTail(1), QStringList{u"Update Projectfile: cam2_v1.prj [Firm Size]"_s});
    EXPECT_TRUE(tree.Exists(u"prj/old_1.prj"_s));
    EXPECT_EQ(Column(TModel::ProjectFile).mid(1, 4),
              (QStringList{u"cam2_v1.prj: patched"_s, u"cam3_v1.prj: missing"_s,
                           u"cam4_v1.prj: missing"_s, u"old_1.prj: orphan"_s}));
}

TEST_F(CatalogueTable, ARowOpensItsFoldersAndCopiesItsPaths)
{
    QList<QUrl> opened;
    // Takes the place of opening a file manager: it notes the address and reports success.
    Pane().OpenUrl = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    Select({u"cam2_v1.prj"_s});
    Pane().OpenDumpFolder->trigger();
    Pane().OpenProjectFolder->trigger();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(tree.Path(u"fw/cam2/sub/v1"_s)),
                                   QUrl::fromLocalFile(tree.Path(u"prj/"_s))}));
    Pane().CopyDumpPath->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), tree.Path(u"fw/cam2/sub/v1/PRIMARY.BIN"_s));
    Pane().CopyProjectPath->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), tree.Path(u"prj/cam2_v1.prj"_s));

    // An orphan has no dump to show.
    Select({u"old_1.prj"_s});
    EXPECT_FALSE(Pane().OpenDumpFolder->isEnabled());
    EXPECT_TRUE(Pane().CopyProjectPath->isEnabled());
    // Every command of the row has its keys, and the table is in the window's focus chain.
    for (const QAction* action : Pane().Table->actions())
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    // The focus chain is a ring, so the walk needs an end: it goes from the button after
    // BProjectFolder round to BTestFolder and has to pass the table on the way.
    bool reached = false;
    for (QWidget* w = window->BProjectFolder->nextInFocusChain(); w != window->BTestFolder;
         w = w->nextInFocusChain())
        reached = reached || w == Pane().Table;
    EXPECT_TRUE(reached);
}

} // namespace
