/*
 * Runs the batch over catalogue entries made by hand and checks the log, the summary counts and
 * the files on disk. No scan takes place: AddDump and AddOrphan write files and the matching
 * records, a test sets flags on the records where it needs them, and BatchOnEntries hands them to
 * the catalogue and gives back the batch to start. Since no scan ties the records to the disk, a
 * test can make the two disagree, for instance by removing a dump after its entry was made.
 */
#include "defaultfilesystem.h"
#include "errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "recordingfrontend.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records the order in which buttons are switched.
class TButtonOrderFrontEnd : public TRecordingFrontEnd
{
public:
    // Calls the base class first, so that its own recording goes on, then notes the call, repeats
    // included.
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
        // The last offset in the 64-byte dump: 64 - 1.
        rec.FirmSize = 63;
        entries.push_back(rec);
        // The reference points into entries. Set flags through it before the next entry is added,
        // since push_back may move the records.
        return entries.back();
    }

    // A project file whose firmware folder is gone.
    void AddOrphan(const QString& prjFN, bool onDisk = true)
    {
        if (onDisk)
            tree.WriteFile(u"prj/"_s + prjFN, "XREF\r\n");
        // WorkDir stays empty, which is what marks a record as an orphan.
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
    // With FirmSize 63 this gives the end FF81003F that replaces FF81FFFF.
    outdated.FirmStart = 0xFF810000;
    outdated.UpdateFirmSize = true;
    tree.WriteFile(u"prj/cam3_fw1.prj"_s, "SEARCH,FF810000,FF81FFFF,U,N\r\n");
    AddDump(u"cam4"_s, "");
    AddOrphan(u"cam5_fw1.prj"_s);
    AddOrphan(u"cam6_fw1.prj"_s, false);

    BatchOnEntries().BUpdateClick();

    const QStringList lines{
        u"Write Projectfile: cam1_fw1.prj [os: dry; start: 0xFF810000]"_s,
        u"Update Projectfile: cam3_fw1.prj [Firm Size]"_s,
        u"ERROR Projectfile: cam4_fw1.prj [Unknown OS]"_s,
        u"Delete Projectfile: cam5_fw1.prj"_s,
        // Gone before the batch came to it (another batch at work in the folder): as wanted.
        u"Delete Projectfile: cam6_fw1.prj"_s,
    };
    // Six entries give a total of 5, since cam2 is current and is neither logged nor counted. OK
    // are cam1, cam3, cam5 and cam6; the error is cam4, whose empty marker yields no OS.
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
    // On Unix the right to delete depends on the folder and not on the file, so the refusal has to
    // come from the program itself.
    QFile::setPermissions(tree.Path(u"prj/cam3_fw1.prj"_s), QFile::ReadOwner);

    BatchOnEntries().BCreateAllClick();

    EXPECT_EQ(frontEnd.Log.mid(2, 2),
              (QStringList{u"Write Projectfile: cam1_fw1.prj [os: vx; start: 0xFF810000]"_s,
                           u"Write Projectfile: cam2_fw1.prj [os: vx; start: 0xFF810000]"_s}));
    // The summary follows the two writes directly: the orphan that could not be deleted shows only
    // in the error count.
    EXPECT_EQ(frontEnd.Log.mid(4), Summary(3, 2, 1));
    EXPECT_TRUE(tree.ReadFile(u"prj/cam2_fw1.prj"_s).startsWith("WORKDIR,"));
    EXPECT_TRUE(tree.Exists(u"prj/cam3_fw1.prj"_s));
}

TEST_F(Batch, CommandsDisableBothButtonsBeforeTheBatchEvenWhenItStops)
{
    using TSwitch = std::pair<TButton, bool>;
    const std::vector<TSwitch> expected{{TButton::CreateAll, false}, {TButton::Update, false}};
    BatchOnEntries().BCreateAllClick();
    EXPECT_EQ(frontEnd.Switches, expected);

    frontEnd.Switches.clear();
    // No number follows the equals sign, so the batch throws once it needs a start address for
    // cam1.
    core.FwStart().SetFwStart({u"default="_s});
    AddDump(u"cam1"_s);
    EXPECT_THROW(BatchOnEntries().BUpdateClick(), TNumberConversionError);
    // No switch back to true follows, neither after the batch that ended nor after the one that
    // threw.
    EXPECT_EQ(frontEnd.Switches, expected);
}

TEST_F(Batch, DumpThatCannotBeOpenedStopsTheBatchThere)
{
    AddDump(u"cam1"_s);
    const QString gone = AddDump(u"cam2"_s).WorkDir + u"PRIMARY.BIN"_s;
    AddDump(u"cam3"_s);
    AddOrphan(u"cam4_fw1.prj"_s);
    QFile::remove(gone);

    // Unlike an unknown OS, which is counted and passed over, a dump that cannot be opened ends
    // the batch with an exception: cam1 is already written, cam3 and cam4 are not reached, and no
    // summary appears.
    EXPECT_THROW(BatchOnEntries().ProcessProjectFiles(false), TFileOpenError);

    EXPECT_EQ(frontEnd.Log,
              kHeader +
                  QStringList{u"Write Projectfile: cam1_fw1.prj [os: vx; start: 0xFF810000]"_s});
    EXPECT_TRUE(tree.Exists(u"prj/cam1_fw1.prj"_s));
    EXPECT_FALSE(tree.Exists(u"prj/cam3_fw1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/cam4_fw1.prj"_s));
}

} // namespace
