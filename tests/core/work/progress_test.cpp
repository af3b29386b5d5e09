// The long loops of the core: the progress they report per item and a stop request between
// items, in the refresh and in the batch.
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "work/stoprequest.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TStep = std::tuple<TWork, int, int, QString>;

// Records every progress call and requests a stop at the chosen one.
class TProgressFrontEnd : public TRecordingFrontEnd
{
public:
    void ShowProgress(TWork work, int done, int total, QStringView camera) override
    {
        Steps.emplace_back(work, done, total, camera.toString());
        if (StopAt == int(Steps.size()) - 1)
            Stop.Request(1);
    }
    std::vector<TStep> Steps;
    int StopAt = -1;
    TStopRequest Stop;
};

class CoreProgress : public testing::Test
{
protected:
    CoreProgress()
    {
        tree.WriteFile(u"plat/camA/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(0x100));
        tree.WriteFile(u"plat/camB/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(0x100));
        tree.WriteFile(u"prj/camA_v1.prj"_s, "XREF\r\n");
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        core.Context().SetStopRequest(&frontEnd.Stop);
    }

    TFixtureTree tree;
    TProgressFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_F(CoreProgress, EachLoopReportsItsItemsWithTheirCamera)
{
    core.Catalogue().TestFolders();
    ASSERT_TRUE(core.Catalogue().CanProcess().Allowed());
    // The folders below camA and camB: the camera folders, their "sub" and the versions.
    const std::vector<TStep> refresh{
        {TWork::PlatformScan, 2, 0, u"camA"_s}, {TWork::PlatformScan, 4, 0, u"camB"_s},
        {TWork::PlatformScan, 0, 6, u"camA"_s}, {TWork::PlatformScan, 1, 6, u"camB"_s},
        {TWork::PlatformScan, 2, 6, u"camA"_s}, {TWork::PlatformScan, 3, 6, u"camA"_s},
        {TWork::PlatformScan, 4, 6, u"camB"_s}, {TWork::PlatformScan, 5, 6, u"camB"_s},
        {TWork::ProjectScan, 0, 2, u"camA"_s},  {TWork::ProjectScan, 1, 2, u"camB"_s}};
    EXPECT_EQ(frontEnd.Steps, refresh);

    frontEnd.Steps.clear();
    core.Batch().Update();
    EXPECT_EQ(frontEnd.Steps, (std::vector<TStep>{{TWork::Batch, 0, 2, u"camA"_s},
                                                  {TWork::Batch, 1, 2, u"camB"_s}}));
}

TEST_F(CoreProgress, AStoppedRefreshWritesOneLineAndAllowsNoBatch)
{
    // While listing, while opening the dumps, while comparing the project files.
    for (const int stopAt : {0, 3, 8}) {
        SCOPED_TRACE(stopAt);
        frontEnd.Stop.Clear();
        frontEnd.Steps.clear();
        frontEnd.Log.clear();
        frontEnd.StopAt = stopAt;
        core.Catalogue().TestFolders();
        EXPECT_EQ(int(frontEnd.Steps.size()), stopAt + 1) << "nothing after the stop";
        EXPECT_EQ(frontEnd.Log, QStringList{RefreshStoppedLine(frontEnd)});
        EXPECT_EQ(core.Catalogue().CanProcess().Refusal, TRefusal::NotScanned);
        EXPECT_FALSE(frontEnd.Buttons.value(TButton::CreateAll));
        EXPECT_FALSE(frontEnd.Buttons.value(TButton::Update));
    }
    frontEnd.Stop.Clear();
    frontEnd.StopAt = -1;
    core.Catalogue().TestFolders();
    EXPECT_TRUE(core.Catalogue().CanProcess().Allowed());
}

} // namespace
