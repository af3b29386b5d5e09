/*
 * Checks the counts and name lists that the core derives from its catalogue. The entries are made
 * in memory and no file is touched, so the paths need not exist. Two builders supply the kinds of
 * entry: firmware with or without a project file, and a project file without firmware. The tests
 * assign PlatformList directly and then ask the core, which keeps its counts until it sees a
 * reason to count again.
 */
#include "defaultfilesystem.h"
#include "fmaincore.h"
#include "recordingfrontend.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TPlatformRecord Firmware(const QString& name, bool hasProject)
{
    TPlatformRecord r;
    r.WorkDir = u"/fw/"_s + name + u'/';
    r.PrjFN = name;
    r.ExistPrjFN = hasProject;
    return r;
}

// WorkDir stays empty, and that is what tells an orphan from firmware; ExistPrjFN is true because
// the project file is all there is.
TPlatformRecord Orphan(const QString& name)
{
    TPlatformRecord r;
    r.PrjFN = name;
    r.ExistPrjFN = true;
    return r;
}

class CatalogueSummary : public testing::Test
{
protected:
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_F(CatalogueSummary, CountsAndAbsentListsFollowTheKindsOfEntry)
{
    // Three entries have a WorkDir and two have a project file. The repeated b_1.prj is
    // deliberate: duplicates are counted and listed twice.
    core.PlatformList = {Firmware(u"a_1.prj"_s, true), Firmware(u"b_1.prj"_s, false),
                         Firmware(u"b_1.prj"_s, false), Orphan(u"z_9.prj"_s)};
    EXPECT_EQ(core.GetPlatformCount(), 3);
    EXPECT_EQ(core.GetProjectCount(), 2);
    // The old content shows that the list is replaced, not extended.
    QStringList list{u"stale"_s};
    EXPECT_EQ(core.GetAbsentPlatformList(&list), 1);
    EXPECT_EQ(list, QStringList{u"z_9.prj"_s});
    EXPECT_EQ(core.GetAbsentProjectList(&list), 2);
    EXPECT_EQ(list, (QStringList{u"b_1.prj"_s, u"b_1.prj"_s}));
    // A null list is allowed when only the count is wanted.
    EXPECT_EQ(core.GetAbsentProjectList(nullptr), 2);
}

TEST_F(CatalogueSummary, RecountOnlyWhenTheLengthChangesOrTheCatalogueIsEmpty)
{
    core.PlatformList = {Firmware(u"a_1.prj"_s, false)};
    EXPECT_EQ(core.GetPlatformCount(), 1);
    // Clearing WorkDir turns the entry into something that is no firmware, yet the count stays 1
    // because the length is still 1.
    core.PlatformList[0].WorkDir.clear(); // same length: the summary stands
    EXPECT_EQ(core.GetPlatformCount(), 1);
    core.PlatformList.clear();
    EXPECT_EQ(core.GetPlatformCount(), 0);
    EXPECT_EQ(core.GetAbsentProjectList(nullptr), 0) << "nothing of an earlier scan survives";
}

TEST_F(CatalogueSummary, UpdateListNamesTheReasons)
{
    TPlatformRecord all = Firmware(u"a_b.prj"_s, true);
    // Whatever order the flags are set in, the reasons come out as Work Dir, Firm Size, Firm
    // Start.
    all.UpdateWorkDir = all.UpdateFirmSize = all.UpdateFirmStart = true;
    TPlatformRecord sizeStart = Firmware(u"c_1.00f.prj"_s, true);
    sizeStart.UpdateFirmSize = sizeStart.UpdateFirmStart = true;
    core.PlatformList = {all, Firmware(u"ok_1.prj"_s, true), sizeStart,
                         Firmware(u"new_1.prj"_s, false), Orphan(u"gone_1.prj"_s)};
    QStringList list{u"stale"_s};
    // Five entries give four lines, as ok_1 needs nothing. Only the .prj ending is cut from a
    // name, so c_1.00f.prj becomes c_1.00f.
    EXPECT_EQ(core.GetUpdateList(list), 4);
    EXPECT_EQ(list, (QStringList{u"a_b [Work Dir, Firm Size, Firm Start]"_s,
                                 u"c_1.00f [Firm Size, Firm Start]"_s, u"new_1 [Create]"_s,
                                 u"gone_1 [Delete]"_s}));
    EXPECT_EQ(core.PlatformInfo.UpdateCount, 4);
    core.PlatformList = {Firmware(u"ok_1.prj"_s, true)};
    EXPECT_EQ(core.GetUpdateList(list), 0);
    EXPECT_EQ(core.PlatformInfo.UpdateCount, 0);
}

} // namespace
