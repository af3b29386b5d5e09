#include "defaultfilesystem.h"
#include "errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "platformscan.h"
#include "recordingfrontend.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PlatformScan : public testing::Test
{
protected:
    // Returns the names in catalogue order. It can be called again on the same core, since a scan
    // replaces the earlier list.
    QStringList Scan(const QString& root)
    {
        core.PlatformInfo.PlatformPath = root;
        core.ScanPlatforms();
        QStringList names;
        for (const TPlatformRecord& r : core.PlatformList)
            names.append(r.PrjFN);
        return names;
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    // Must stay below frontEnd and fs: members are built in order of declaration, and the core
    // takes both in its constructor.
    TFMainCore core{frontEnd, fs};
};

TEST_F(PlatformScan, FolderListingWalksThreeLevelsBreadthFirstPerFolder)
{
    for (const char* folder : {"A/sub/1", "A/sub/2", "A/x/9", "B/sub/3", "B/Sub/4"})
        tree.MakeFolder(QString::fromLatin1(folder));
    QStringList list;
    FindPlatformFolders(fs, tree.Root(), list, 0);
    const QString r = tree.Root();
    EXPECT_EQ(list, (QStringList{r + u"/A"_s, r + u"/B"_s, r + u"/A/sub"_s, r + u"/A/x"_s,
                                 r + u"/A/sub/1"_s, r + u"/A/sub/2"_s, r + u"/B/Sub"_s,
                                 r + u"/B/sub"_s, r + u"/B/sub/3"_s}));
}

TEST_F(PlatformScan, MakesOneEntryPerDumpOfTheRightShape)
{
    tree.WriteFile(u"A/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"A/Sub/2/PRIMARY.BIN"_s, TFixtureTree::Dump(8));   // Sub is not entered
    tree.WriteFile(u"A/mysub/3/PRIMARY.BIN"_s, TFixtureTree::Dump(8)); // no "/sub/"
    tree.WriteFile(u"sub/sub/x1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"C/sub/1.00f/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.MakeFolder(u"C/sub/nodump"_s);
    tree.MakeFolder(u"C/sub/dirdump/PRIMARY.BIN"_s); // a folder, not a dump
    tree.WriteFile(u"C/sub/deep/more/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"C/sub/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u".hidden/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"D/sub/.v/PRIMARY.BIN"_s, TFixtureTree::Dump(8));

    EXPECT_EQ(Scan(tree.Root()), (QStringList{u"A_1.prj"_s, u"C_1.00f.prj"_s, u"sub_x1.prj"_s}));
    const TPlatformRecord& first = core.PlatformList.front();
    EXPECT_EQ(first.WorkDir, tree.Root() + u"/A/sub/1/"_s);
    EXPECT_FALSE(first.ExistPrjFN);
    EXPECT_EQ(first.FirmStart, -1);
    EXPECT_EQ(first.FirmSize, 7);
    EXPECT_FALSE(first.UpdateWorkDir || first.UpdateFirmSize || first.UpdateFirmStart);
}

TEST_F(PlatformScan, SizeIsRoundedDownToWholeWords)
{
    // The byte count is cut to a multiple of 4 and then reduced by one: 7 becomes 4 and gives 3,
    // while 3 becomes 0 and gives -1.
    const std::pair<int, qint64> sizes[] = {{0, -1}, {1, -1}, {3, -1}, {4, 3}, {7, 3}, {8, 7}};
    for (const auto& [bytes, expected] : sizes)
        tree.WriteFile(u"cam/sub/v%1/PRIMARY.BIN"_s.arg(bytes), TFixtureTree::Dump(bytes));
    Scan(tree.Root());
    ASSERT_EQ(core.PlatformList.size(), std::size(sizes));
    // Entry i belongs to sizes[i] because the one-digit folder names v0 to v8 sort in the order of
    // the array.
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(core.PlatformList[i].FirmSize, sizes[i].second) << sizes[i].first << " bytes";
    EXPECT_EQ(TFMainCore::AlignFirmSize(0x1000000), 0xFFFFFF);
}

TEST_F(PlatformScan, DuplicateNamesAreBothKeptAndTrailingSeparatorMakesNoDifference)
{
    tree.WriteFile(u"A_B/sub/C/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    tree.WriteFile(u"A/sub/B_C/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    const QStringList withoutSep = Scan(tree.Root());
    EXPECT_EQ(withoutSep, (QStringList{u"A_B_C.prj"_s, u"A_B_C.prj"_s}));
    EXPECT_EQ(Scan(tree.Root() + u'/'), withoutSep);
    EXPECT_EQ(core.PlatformList[0].WorkDir, tree.Root() + u"/A/sub/B_C/"_s);
}

TEST_F(PlatformScan, StartsFromAnEmptyCatalogue)
{
    tree.WriteFile(u"A/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    // A record left from earlier would show up as a second name in the result.
    core.PlatformList.push_back(TPlatformRecord{u"x/"_s, u"old.prj"_s});
    EXPECT_EQ(Scan(tree.Root()), QStringList{u"A_1.prj"_s});
}

// The file system as it is, but one dump refuses to open.
class TLockedDumpFileSystem : public TDefaultFileSystem
{
public:
    TReadFile OpenIfFile(const QString& path) const override
    {
        if (path.endsWith(u"/B/sub/1/PRIMARY.BIN"_s))
            throw TFileOpenError(u"Cannot open file \"%1\". Permission denied"_s.arg(path));
        return TDefaultFileSystem::OpenIfFile(path);
    }
};

TEST_F(PlatformScan, AnUnopenableDumpIsHeldNamedOnceAndTheScanGoesOn)
{
    TLockedDumpFileSystem lockedFs;
    TFMainCore lockedCore(frontEnd, lockedFs);
    for (const char* cam : {"A", "B", "C"})
        tree.WriteFile(QString::fromLatin1(cam) + u"/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    lockedCore.PlatformInfo.PlatformPath = tree.Root();
    EXPECT_TRUE(lockedCore.ScanPlatforms());
    ASSERT_EQ(lockedCore.PlatformList.size(), 3u);
    const TPlatformRecord& locked = lockedCore.PlatformList[1];
    EXPECT_EQ(locked.PrjFN, u"B_1.prj"_s);
    EXPECT_EQ(locked.FirmSize, -1);
    EXPECT_EQ(locked.Hold, THold::UnreadableDump);
    EXPECT_EQ(lockedCore.PlatformList[2].Hold, THold::None);
    ASSERT_EQ(frontEnd.Warnings.size(), 1);
    EXPECT_TRUE(frontEnd.Warnings[0].contains(u"B/sub/1/PRIMARY.BIN\". Permission denied"_s))
        << frontEnd.Warnings[0].toStdString();
}

} // namespace
