/*
 * Checks how the catalogue derives its counts, the lists of absent files and the update list from
 * its entries alone. Firmware and Orphan build records without touching the disk, and
 * SetPlatformList puts them in place without a scan. The counts come from a summary kept between
 * calls, so replacing the list does not by itself bring new counts.
 */
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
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

// The empty WorkDir is what sets this record apart from Firmware(name, true).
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
    TCatalogue& catalogue = core.Catalogue();
};

TEST_F(CatalogueSummary, CountsAndAbsentListsFollowTheKindsOfEntry)
{
    catalogue.SetPlatformList({Firmware(u"a_1.prj"_s, true), Firmware(u"b_1.prj"_s, false),
                               Firmware(u"b_1.prj"_s, false), Orphan(u"z_9.prj"_s)});
    EXPECT_EQ(catalogue.GetPlatformCount(), 3);
    // a_1 and the orphan z_9 have a project file; b_1, entered twice, has none and is listed twice
    // as absent.
    EXPECT_EQ(catalogue.GetProjectCount(), 2);
    EXPECT_EQ(catalogue.GetAbsentPlatformList(), QStringList{u"z_9.prj"_s});
    const QStringList absentProjects = catalogue.GetAbsentProjectList();
    EXPECT_EQ(absentProjects.size(), 2);
    EXPECT_EQ(absentProjects, (QStringList{u"b_1.prj"_s, u"b_1.prj"_s}));
}

TEST_F(CatalogueSummary, RecountOnlyWhenTheLengthChangesOrTheCatalogueIsEmpty)
{
    catalogue.SetPlatformList({Firmware(u"a_1.prj"_s, false)});
    EXPECT_EQ(catalogue.GetPlatformCount(), 1);
    TPlatformList changed = catalogue.PlatformList();
    changed[0].WorkDir.clear(); // same length: the summary stands
    catalogue.SetPlatformList(changed);
    // A recount would give 0, as the only entry has become an orphan; 1 shows that the earlier
    // summary is still used.
    EXPECT_EQ(catalogue.GetPlatformCount(), 1);
    catalogue.SetPlatformList({});
    EXPECT_EQ(catalogue.GetPlatformCount(), 0);
    EXPECT_EQ(catalogue.GetAbsentProjectList().size(), 0) << "nothing of an earlier scan survives";
}

TEST_F(CatalogueSummary, UpdateListNamesTheReasons)
{
    TPlatformRecord all = Firmware(u"a_b.prj"_s, true);
    all.UpdateWorkDir = all.UpdateFirmSize = all.UpdateFirmStart = true;
    TPlatformRecord sizeStart = Firmware(u"c_1.00f.prj"_s, true);
    sizeStart.UpdateFirmSize = sizeStart.UpdateFirmStart = true;
    catalogue.SetPlatformList({all, Firmware(u"ok_1.prj"_s, true), sizeStart,
                               Firmware(u"new_1.prj"_s, false), Orphan(u"gone_1.prj"_s)});
    const QStringList list = catalogue.GetUpdateList();
    EXPECT_EQ(list.size(), 4);
    // The list keeps the order of the entries, leaves out the current ok_1 and cuts off only
    // ".prj", so c_1.00f keeps its dot.
    EXPECT_EQ(list, (QStringList{u"a_b [Work Dir, Firm Size, Firm Start]"_s,
                                 u"c_1.00f [Firm Size, Firm Start]"_s, u"new_1 [Create]"_s,
                                 u"gone_1 [Delete]"_s}));
    catalogue.SetPlatformList({Firmware(u"ok_1.prj"_s, true)});
    EXPECT_EQ(catalogue.GetUpdateList().size(), 0);
}

} // namespace
