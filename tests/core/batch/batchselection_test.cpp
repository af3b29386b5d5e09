// A batch on a selection of the catalogue's entries, and what each entry's state is before
// and after it.
#include "base/errors.h"
#include "entrystatus.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "startcheck/startcheckrun.h"
#include "starttable/fwstarttable.h"
#include "work/stoprequest.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Requests a stop at the batch's chosen item.
class TStoppingFrontEnd : public TRecordingFrontEnd
{
public:
    void ShowProgress(TWork work, int done, int, QStringView) override
    {
        if (work == TWork::Batch && done == StopAt)
            Stop.Request(1);
    }
    int StopAt = -1;
    TStopRequest Stop;
};

using TOutcomes = std::map<QString, std::pair<TBatchOutcome, QString>>;

class BatchSelection : public testing::Test
{
protected:
    BatchSelection()
    {
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"fw/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        core.Context().SetStopRequest(&frontEnd.Stop);
        tree.MakeFolder(u"prj"_s);
        for (const QString& camera : {u"cam1"_s, u"cam2"_s, u"cam3"_s, u"cam4"_s})
            tree.WriteFile(u"fw/%1/sub/v1/PRIMARY.BIN"_s.arg(camera), TFixtureTree::Dump(64, "vx"));
        // Every file up to date first; then cam1's and cam4's gone, cam2's dump grown, and
        // two orphans.
        Refresh();
        core.Batch().CreateAll();
        QFile::remove(tree.Path(u"prj/cam1_v1.prj"_s));
        QFile::remove(tree.Path(u"prj/cam4_v1.prj"_s));
        tree.WriteFile(u"fw/cam2/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "vx"));
        tree.WriteFile(u"prj/gone_v1.prj"_s, "XREF\r\n");
        tree.WriteFile(u"prj/gone_v2.prj"_s, "XREF\r\n");
        Refresh();
    }

    void Refresh()
    {
        core.Catalogue().TestFolders();
        frontEnd.Log.clear();
        ASSERT_TRUE(core.Catalogue().CanProcess().Allowed());
    }

    int IndexOf(const QString& prjFN) const
    {
        const TPlatformList& list = core.Catalogue().PlatformList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].PrjFN == prjFN)
                return int(i);
        ADD_FAILURE() << prjFN.toStdString() << " is not in the catalogue";
        return -1;
    }

    // A scope of these entries whose outcomes land in outcomes, by file name.
    TBatchScope Scope(const QStringList& names)
    {
        std::vector<int> indices;
        for (const QString& name : names)
            indices.push_back(IndexOf(name));
        TBatchScope scope{TEntrySelection(indices), {}};
        scope.Outcome = [this](int index, TBatchOutcome outcome, const QString& reason) {
            outcomes[core.Catalogue().PlatformList()[size_t(index)].PrjFN] = {outcome, reason};
        };
        return scope;
    }

    static QStringList Summary(int total, int ok, int errors)
    {
        return {QString(), u"Summary Process Projectfiles"_s, u"Files Total    : %1"_s.arg(total),
                u"Files OK       : %1"_s.arg(ok), u"Files ERROR: %1"_s.arg(errors)};
    }

    TFixtureTree tree;
    TStoppingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
    TOutcomes outcomes;
};

const QStringList kHeader{QString(), u"Process Projectfiles ..."_s};

TEST_F(BatchSelection, TheScanTellsEachEntrysState)
{
    const TPlatformList& list = core.Catalogue().PlatformList();
    std::map<QString, std::pair<TEntryState, QString>> states;
    for (const TPlatformRecord& rec : list)
        states[rec.PrjFN] = {ScannedState(rec), ScannedReason(rec)};
    const std::map<QString, std::pair<TEntryState, QString>> expected{
        {u"cam1_v1.prj"_s, {TEntryState::Missing, {}}},
        {u"cam2_v1.prj"_s, {TEntryState::Outdated, u"Firm Size"_s}},
        {u"cam3_v1.prj"_s, {TEntryState::UpToDate, {}}},
        {u"cam4_v1.prj"_s, {TEntryState::Missing, {}}},
        {u"gone_v1.prj"_s, {TEntryState::Orphan, {}}},
        {u"gone_v2.prj"_s, {TEntryState::Orphan, {}}},
    };
    EXPECT_EQ(states, expected);
    const TEntryName dump = EntryName(list[size_t(IndexOf(u"cam2_v1.prj"_s))]);
    EXPECT_EQ(dump.Camera, u"cam2");
    EXPECT_EQ(dump.Version, u"v1");
    const TEntryName orphan = EntryName(list[size_t(IndexOf(u"gone_v2.prj"_s))]);
    EXPECT_EQ(orphan.Camera, u"gone");
    EXPECT_EQ(orphan.Version, u"v2");
}

TEST_F(BatchSelection, UpdateWorksOnTheSelectedEntriesOnlyAndTellsWhatItDidWithEach)
{
    const TBatchSummary summary = core.Batch().Update(
        Scope({u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"cam3_v1.prj"_s, u"gone_v1.prj"_s}));

    const QStringList lines{
        u"Write Projectfile: cam1_v1.prj [os: vx; start: 0xFF810000]"_s,
        u"Update Projectfile: cam2_v1.prj [Firm Size]"_s,
        u"Delete Projectfile: gone_v1.prj"_s,
    };
    EXPECT_EQ(frontEnd.Log, kHeader + lines + Summary(3, 3, 0));
    EXPECT_EQ(summary.Total, 3);
    const TOutcomes expected{{u"cam1_v1.prj"_s, {TBatchOutcome::Written, {}}},
                             {u"cam2_v1.prj"_s, {TBatchOutcome::Patched, {}}},
                             {u"gone_v1.prj"_s, {TBatchOutcome::Deleted, {}}}};
    EXPECT_EQ(outcomes, expected);
    EXPECT_FALSE(tree.Exists(u"prj/cam4_v1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/gone_v2.prj"_s));
    // The scan's evidence holds for the part as for the whole: one more batch waits.
    EXPECT_FALSE(core.Catalogue().CanProcess().Allowed());
}

TEST_F(BatchSelection, AnEntryThatFailsIsToldWithItsReason)
{
    tree.WriteFile(u"fw/cam4/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, ""));
    core.Batch().CreateAll(Scope({u"cam4_v1.prj"_s}));
    EXPECT_EQ(frontEnd.Log, kHeader +
                                QStringList{u"ERROR Projectfile: cam4_v1.prj [Unknown OS]"_s} +
                                Summary(1, 0, 1));
    EXPECT_EQ(outcomes, (TOutcomes{{u"cam4_v1.prj"_s, {TBatchOutcome::Failed, u"Unknown OS"_s}}}));
}

TEST_F(BatchSelection, ASelectedBatchStopsAtTheFirstErrorAsTheWholeOneDoes)
{
    QFile::remove(tree.Path(u"fw/cam2/sub/v1/PRIMARY.BIN"_s));
    EXPECT_THROW(core.Batch().Update(Scope({u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"cam4_v1.prj"_s})),
                 TFileOpenError);
    EXPECT_EQ(frontEnd.Log,
              kHeader +
                  QStringList{u"Write Projectfile: cam1_v1.prj [os: vx; start: 0xFF810000]"_s});
    // Nothing is put in place after the error, however far the batch had staged ahead.
    EXPECT_FALSE(tree.Exists(u"prj/cam4_v1.prj"_s));
    EXPECT_EQ(outcomes, (TOutcomes{{u"cam1_v1.prj"_s, {TBatchOutcome::Written, {}}}}));
}

TEST_F(BatchSelection, ASelectedBatchEndsAtAStopAfterTheEntryInHand)
{
    frontEnd.StopAt = 1;
    const TBatchSummary summary =
        core.Batch().Update(Scope({u"cam1_v1.prj"_s, u"cam4_v1.prj"_s, u"gone_v2.prj"_s}));
    EXPECT_TRUE(summary.Stopped);
    EXPECT_EQ(frontEnd.Log,
              kHeader +
                  QStringList{u"Write Projectfile: cam1_v1.prj [os: vx; start: 0xFF810000]"_s} +
                  Summary(1, 1, 0) +
                  QStringList{u"Stopped: the remaining project files were left as they were."_s});
    EXPECT_FALSE(tree.Exists(u"prj/cam4_v1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/gone_v2.prj"_s));
}

TEST_F(BatchSelection, EntryStatusLaysTheBatchAndTheCheckOverTheScan)
{
    const TPlatformList& list = core.Catalogue().PlatformList();
    TEntryStatus status;
    status.Reset(list.size());
    const int cam1 = IndexOf(u"cam1_v1.prj"_s);
    const int cam2 = IndexOf(u"cam2_v1.prj"_s);
    const int cam3 = IndexOf(u"cam3_v1.prj"_s);
    status.SetOutcome(cam1, TBatchOutcome::Failed, u"Unknown OS"_s);
    EXPECT_EQ(status.State(list[size_t(cam1)], cam1), TEntryState::Failed);
    EXPECT_EQ(status.Reason(list[size_t(cam1)], cam1), u"Unknown OS"_s);
    EXPECT_EQ(status.State(list[size_t(cam2)], cam2), TEntryState::Outdated);
    EXPECT_EQ(status.Reason(list[size_t(cam2)], cam2), u"Firm Size"_s);

    std::vector<TStartCheckItem> items(3);
    items[0].Index = cam1;
    items[0].Check.Verdict = TStartVerdict::DoesNotFit;
    items[0].Check.Confident = true;
    items[0].Check.Search.Best.Start = 0xFF000000;
    items[1].Index = cam2;
    items[1].Check.Verdict = TStartVerdict::CannotTell;
    items[1].Check.Doubt = TStartDoubt::NoStandOut;
    items[2].Index = cam3;
    items[2].Error = u"Cannot open"_s;
    status.SetVerdicts(items);
    EXPECT_EQ(VerdictDescription(status.VerdictDetail(cam1)),
              u"does not fit (suggested 0xFF000000)"_s);
    EXPECT_EQ(VerdictDescription(status.VerdictDetail(cam2)),
              u"cannot tell (no start stands out)"_s);
    EXPECT_EQ(VerdictDescription(status.VerdictDetail(cam3)), u"error (Cannot open)"_s);
    EXPECT_EQ(status.Verdict(IndexOf(u"cam4_v1.prj"_s)), TVerdict::NotChecked);

    // A later check that fits keeps no detail, and one that leaves an entry out keeps its own.
    items.resize(1);
    items[0].Check = {};
    items[0].Check.Verdict = TStartVerdict::Fits;
    status.SetVerdicts(items);
    EXPECT_EQ(VerdictDescription(status.VerdictDetail(cam1)), u"fits"_s);
    EXPECT_EQ(status.Verdict(cam2), TVerdict::CannotTell);
}

TEST_F(BatchSelection, AStartCheckOfASelectionTakesItsDumpsOnlyAndNamesTheirEntries)
{
    tree.WriteFile(u"fw/cam1/sub/v2/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    Refresh();
    const TPlatformList& list = core.Catalogue().PlatformList();
    const TEntrySelection selection({IndexOf(u"cam1_v1.prj"_s), IndexOf(u"cam1_v2.prj"_s),
                                     IndexOf(u"cam3_v1.prj"_s), IndexOf(u"gone_v1.prj"_s)});
    const auto names = [&list](const std::vector<TStartCheckItem>& items) {
        QStringList found;
        for (const TStartCheckItem& item : items)
            found << list[size_t(item.Index)].PrjFN;
        return found;
    };
    const QStringList every{u"cam1_v1.prj"_s, u"cam1_v2.prj"_s, u"cam3_v1.prj"_s};
    EXPECT_EQ(names(SelectStartChecks(list, core.FwStart().sFwStart(), true, selection)), every);
    EXPECT_EQ(names(SelectStartChecks(list, core.FwStart().sFwStart(), false, selection)),
              (QStringList{u"cam1_v2.prj"_s, u"cam3_v1.prj"_s}));
}

TEST(EntryState, EveryStateHasItsWordsAndABatchOutcomeOverridesTheScan)
{
    QStringList texts;
    QStringList keys;
    for (int s = 0; s < kEntryStateCount; ++s) {
        texts << EntryStateText(TEntryState(s));
        keys << EntryStateKey(TEntryState(s));
    }
    EXPECT_EQ(texts, (QStringList{u"up to date"_s, u"missing"_s, u"outdated"_s, u"orphan"_s,
                                  u"held"_s, u"dump unreadable"_s, u"written"_s, u"patched"_s,
                                  u"deleted"_s, u"error"_s}));
    EXPECT_EQ(keys[0], u"up_to_date"_s);
    EXPECT_EQ(keys[5], u"dump_unreadable"_s);
    EXPECT_EQ(StateAfter(TEntryState::Orphan, TBatchOutcome::Deleted), TEntryState::Deleted);
    EXPECT_EQ(StateAfter(TEntryState::Missing, TBatchOutcome::None), TEntryState::Missing);

    TPlatformRecord held;
    held.PrjFN = u"x_1.prj"_s;
    held.Hold = THold::UnknownEntry;
    EXPECT_EQ(ScannedState(held), TEntryState::Held);
    // Each way of holding a file tells its own reason.
    for (const auto& [hold, reason] :
         {std::pair{THold::UnknownEntry, u"the type of an entry it pairs with cannot be told"_s},
          std::pair{THold::CaseTwin, u"its name is a matched file's in other letters"_s},
          std::pair{THold::LargeProjectFile, u"too large to be read"_s}}) {
        held.Hold = hold;
        EXPECT_EQ(ScannedReason(held), reason);
    }
    held.WorkDir = u"/fw/x/sub/1/"_s;
    held.Hold = THold::UnreadableDump;
    EXPECT_EQ(ScannedState(held), TEntryState::DumpUnreadable);
    TPlatformRecord bare;
    bare.PrjFN = u"nounderscore.prj"_s;
    EXPECT_EQ(EntryName(bare).Camera, u"nounderscore");
    EXPECT_TRUE(EntryName(bare).Version.isEmpty());
}

} // namespace
