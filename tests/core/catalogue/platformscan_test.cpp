/*
 * Checks how dumps on disk become catalogue entries. A tree of camera folders is built, the
 * platform path is set and scanned, and the resulting records are compared with the folders by
 * name, size and order. Only a PRIMARY.BIN in camera/sub/version counts. One test replaces the
 * file system to make a single dump refuse to open, and expects the scan to hold that entry and go
 * on.
 */
#include "base/errors.h"
#include "catalogue/platformscan.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PlatformScan : public testing::Test
{
protected:
    // The scan fills the catalogue of the shared core, so after this call a test can look at the
    // records themselves as well as at the names returned.
    QStringList Scan(const QString& root)
    {
        core.Catalogue().SetPlatformPath(root);
        core.Catalogue().ScanPlatforms();
        QStringList names;
        for (const TPlatformRecord& r : core.Catalogue().PlatformList())
            names.append(r.PrjFN);
        return names;
    }

    // The order matters: core is built from frontEnd and fs, so both must be declared before it.
    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

// The names of one folder are listed together before the walk goes down into the first of them,
// which is why B stands before A/sub. At the second level each folder is listed, but only "sub" is
// entered, so A/x appears without A/x/9.
TEST_F(PlatformScan, FolderListingWalksThreeLevelsBreadthFirstPerFolder)
{
    for (const char* folder : {"A/sub/1", "A/sub/2", "A/x/9", "B/sub/3", "B/Sub/4"})
        tree.MakeFolder(QString::fromLatin1(folder));
    QStringList list;
    FindPlatformFolders(fs, tree.Root(), list, 0);
    QStringList expected;
    // Windows names B/Sub and B/sub one folder, which holds both 3 and 4.
    const bool oneCase = kPathSep == u'\\';
    for (const char* folder :
         {"A", "B", "A/sub", "A/x", "A/sub/1", "A/sub/2", "B/Sub", "B/sub", "B/sub/3", "B/sub/4"}) {
        const QString relative = QString::fromLatin1(folder);
        // Where case counts, B/Sub is listed but not entered, so B/sub/4 is left out of the
        // expectation. Where both are one folder, B/Sub is left out and 4 is expected under B/sub.
        if (oneCase ? relative != u"B/Sub"_s : relative != u"B/sub/4"_s)
            expected.append(tree.Path(relative));
    }
    EXPECT_EQ(list, expected);
}

TEST_F(PlatformScan, MakesOneEntryPerDumpOfTheRightShape)
{
    tree.WriteFile(u"A/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"A/Sub/2/PRIMARY.BIN"_s, TFixtureTree::Dump(8));   // Sub is not entered
    tree.WriteFile(u"A/mysub/3/PRIMARY.BIN"_s, TFixtureTree::Dump(8)); // no "/sub/"
    // A camera may itself be called "sub"; the position in the path decides, and the entry is
    // sub_x1.prj.
    tree.WriteFile(u"sub/sub/x1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"C/sub/1.00f/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.MakeFolder(u"C/sub/nodump"_s);
    tree.MakeFolder(u"C/sub/dirdump/PRIMARY.BIN"_s); // a folder, not a dump
    tree.WriteFile(u"C/sub/deep/more/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"C/sub/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u".hidden/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    tree.WriteFile(u"D/sub/.v/PRIMARY.BIN"_s, TFixtureTree::Dump(8));

    // Windows names A/Sub and A/sub one folder: its dump 2 is found there.
    const QStringList expected =
        kPathSep == u'\\'
            ? QStringList{u"A_1.prj"_s, u"A_2.prj"_s, u"C_1.00f.prj"_s, u"sub_x1.prj"_s}
            : QStringList{u"A_1.prj"_s, u"C_1.00f.prj"_s, u"sub_x1.prj"_s};
    EXPECT_EQ(Scan(tree.Root()), expected);
    const TPlatformRecord& first = core.Catalogue().PlatformList().front();
    EXPECT_EQ(first.WorkDir, tree.Path(u"A/sub/1/"_s));
    EXPECT_FALSE(first.ExistPrjFN);
    // The start stays at -1 because this scan reads no project file and no start table. The size
    // is the last offset, 7 for 8 bytes.
    EXPECT_EQ(first.FirmStart, -1);
    EXPECT_EQ(first.FirmSize, 7);
    EXPECT_FALSE(first.UpdateWorkDir || first.UpdateFirmSize || first.UpdateFirmStart);
}

TEST_F(PlatformScan, SizeIsRoundedDownToWholeWords)
{
    // A size is cut to a multiple of four and then reduced by one: 7 bytes become 4 and give 3,
    // while 3 bytes become 0 and give -1. The one-digit version names sort in the order of this
    // table, so the records can be compared by index.
    const std::pair<int, qint64> sizes[] = {{0, -1}, {1, -1}, {3, -1}, {4, 3}, {7, 3}, {8, 7}};
    for (const auto& [bytes, expected] : sizes)
        tree.WriteFile(u"cam/sub/v%1/PRIMARY.BIN"_s.arg(bytes), TFixtureTree::Dump(bytes));
    Scan(tree.Root());
    ASSERT_EQ(core.Catalogue().PlatformList().size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(core.Catalogue().PlatformList()[i].FirmSize, sizes[i].second)
            << sizes[i].first << " bytes";
    EXPECT_EQ(TCatalogue::AlignFirmSize(0x1000000), 0xFFFFFF);
}

// Camera "A_B" with version "C" and camera "A" with version "B_C" make the same name. Neither
// entry may be dropped, and the first is the one of camera "A", which the walk meets first.
TEST_F(PlatformScan, DuplicateNamesAreBothKeptAndTrailingSeparatorMakesNoDifference)
{
    tree.WriteFile(u"A_B/sub/C/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    tree.WriteFile(u"A/sub/B_C/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    const QStringList withoutSep = Scan(tree.Root());
    EXPECT_EQ(withoutSep, (QStringList{u"A_B_C.prj"_s, u"A_B_C.prj"_s}));
    EXPECT_EQ(Scan(tree.Root() + kPathSep), withoutSep);
    EXPECT_EQ(core.Catalogue().PlatformList()[0].WorkDir, tree.Path(u"A/sub/B_C/"_s));
}

TEST_F(PlatformScan, StartsFromAnEmptyCatalogue)
{
    tree.WriteFile(u"A/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(4));
    core.Catalogue().SetPlatformList({TPlatformRecord{u"x/"_s, u"old.prj"_s}});
    EXPECT_EQ(Scan(tree.Root()), QStringList{u"A_1.prj"_s});
}

// The file system as it is, but one dump refuses to open.
class TLockedDumpFileSystem : public TDefaultFileSystem
{
public:
    qint64 SizeIfFile(QStringView path) const override
    {
        if (path.endsWith(NativePath(u"/B/sub/1/PRIMARY.BIN"_s)))
            throw TFileOpenError(u"Cannot open file \"%1\". Permission denied"_s.arg(path));
        return TDefaultFileSystem::SizeIfFile(path);
    }
};

TEST_F(PlatformScan, AnUnopenableDumpIsHeldNamedOnceAndTheScanGoesOn)
{
    // A core keeps the file system it is built with, so the refusing one needs a core of its own.
    // The front end is the fixture's.
    TLockedDumpFileSystem lockedFs;
    TFMainCore lockedCore(frontEnd, lockedFs);
    for (const char* cam : {"A", "B", "C"})
        tree.WriteFile(QString::fromLatin1(cam) + u"/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(8));
    lockedCore.Catalogue().SetPlatformPath(tree.Root());
    EXPECT_TRUE(lockedCore.Catalogue().ScanPlatforms());
    ASSERT_EQ(lockedCore.Catalogue().PlatformList().size(), 3u);
    // B lies between two readable cameras, so the third record shows that the scan went on after
    // the refusal. The entry keeps its name, while its size stays at -1 and Hold tells why.
    const TPlatformRecord& locked = lockedCore.Catalogue().PlatformList()[1];
    EXPECT_EQ(locked.PrjFN, u"B_1.prj"_s);
    EXPECT_EQ(locked.FirmSize, -1);
    EXPECT_EQ(locked.Hold, THold::UnreadableDump);
    EXPECT_EQ(lockedCore.Catalogue().PlatformList()[2].Hold, THold::None);
    ASSERT_EQ(frontEnd.Warnings.size(), 1);
    EXPECT_TRUE(frontEnd.Warnings[0].contains(NativePath(u"B/sub/1/PRIMARY.BIN"_s) +
                                              u"\". Permission denied"_s))
        << frontEnd.Warnings[0].toStdString();
}

} // namespace
