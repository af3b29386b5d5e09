#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "startcheck/startchecker.h"
#include "starttable/fwstarttable.h"
#include "syntheticfirmware.h"
#include "work/stoprequest.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Hears the check's progress, and asks the core's stop once the first dump is done.
class TStoppingFrontEnd : public TRecordingFrontEnd
{
public:
    void ShowProgress(TWork work, int done, int total, QStringView camera) override
    {
        Progress.append(u"%1 %2/%3 %4"_s.arg(int(work)).arg(done).arg(total).arg(camera));
        if (Stop)
            Stop->Request(15);
    }
    QStringList Progress;
    TStopRequest* Stop = nullptr;
};

class StartChecker : public testing::Test
{
protected:
    void SetUp() override
    {
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"platform/"_s));
        core.StartChecker().SetCacheFolder(tree.Path(u"cache"_s));
        core.StartChecker().SetJobs(1);
    }

    TFixtureTree tree;
    TDefaultFileSystem fs;
    TStoppingFrontEnd frontEnd;
    TFMainCore core{frontEnd, fs};
};

// The stop the front end sets for all work reaches the check: it ends after the dump in
// hand and tells only the dumps checked by then.
TEST_F(StartChecker, TheContextsStopEndsTheCheckAfterTheDumpInHand)
{
    for (int camera = 1; camera <= 3; ++camera)
        tree.WriteFile(u"platform/cam%1/sub/1/PRIMARY.BIN"_s.arg(camera),
                       SyntheticFirmware(64 << 10, 0xFF810000));
    core.Catalogue().ScanPlatforms();
    TStopRequest stop;
    core.Context().SetStopRequest(&stop);
    frontEnd.Stop = &stop;
    frontEnd.Log.clear();
    frontEnd.Progress.clear();

    const std::vector<TStartCheckItem> items = core.StartChecker().Check(true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, u"cam1_1"_s);
    EXPECT_EQ(frontEnd.Progress, QStringList{u"%1 1/3 cam1"_s.arg(int(TWork::StartCheck))})
        << "told after each dump, in the tree's order";
    ASSERT_EQ(frontEnd.Log.size(), 4) << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_EQ(frontEnd.Log[1], u"Start Address Check (every dump):"_s);
    EXPECT_TRUE(frontEnd.Log[2].startsWith(u"cam1_1 0xFF810000 fits"_s));
    EXPECT_EQ(frontEnd.Log[3],
              u"Start addresses: 1 checked, 1 fits, 0 does not fit, 0 cannot tell"_s);
}

// What a check suggests is what the table takes: applied once, the next check finds every
// start fitting and nothing more to suggest.
TEST_F(StartChecker, SuggestionsGoIntoTheTableOnceAndThenEveryStartFits)
{
    tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(128 << 10, 0xFF810000));
    tree.WriteFile(u"platform/cam2/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(128 << 10, 0xE0000000));
    core.Catalogue().ScanPlatforms();
    TStartChecker& checker = core.StartChecker();
    checker.Check(false);
    ASSERT_EQ(checker.Suggestions().size(), 1u);
    EXPECT_EQ(checker.Suggestions()[0].Camera, u"cam2"_s);
    EXPECT_FALSE(core.FwStart().FwStartChanged());

    checker.ApplySuggestions();
    EXPECT_TRUE(checker.Suggestions().empty());
    EXPECT_TRUE(core.FwStart().FwStartChanged()) << "shut-down writes the new lines";
    EXPECT_TRUE(core.FwStart().sFwStart().contains(u"E0000000=cam2"_s))
        << core.FwStart().sFwStart().join(u' ').toStdString();

    for (const TStartCheckItem& item : checker.Check(false))
        EXPECT_EQ(item.Check.Verdict, TStartVerdict::Fits) << item.Name.toStdString();
    EXPECT_TRUE(checker.Suggestions().empty());
}

} // namespace
