#include "capturedrun.h"
#include "companion.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "syntheticfirmware.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CompanionStartCheck : public testing::Test
{
protected:
    // Callers pass only what differs. The settings file is made on the first call and then kept.
    TCapturedRun Run(const QStringList& extra)
    {
        if (!tree.Exists(u"plexu.ini"_s))
            tree.WriteFile(u"plexu.ini"_s, QByteArray());
        QStringList arguments{u"--settings"_s,  tree.Path(u"plexu.ini"_s),
                              u"--platform"_s,  tree.Path(u"platform"_s),
                              u"--cache-dir"_s, tree.Path(u"cache"_s)};
        // The parser refuses a folder given twice, so the default is left out when the caller
        // names its own.
        if (!extra.contains(u"--projects"_s))
            arguments << u"--projects"_s << tree.Path(u"projects"_s);
        arguments += extra;
        return RunCaptured(arguments, tree.Path(u"bin/plexu-projects-cli"_s), fs);
    }

    // A dump with the "dry" marker that a start check can judge.
    static QByteArray Firmware(quint32 start)
    {
        QByteArray bytes = SyntheticFirmware(128 << 10, start);
        // Eight bytes replace eight, so the dump keeps its size and the rest stays where the start
        // address expects it.
        bytes.replace(4, 8, "gaonisoy");
        return bytes;
    }

    TFixtureTree tree;
    TDefaultFileSystem fs;
};

// The built-in table gives 0xFF810000 for all of these. cam1 is linked there and fits; the newest
// of cam2, 101a, is linked at 0xE0000000 and does not; cam3 holds nothing but 0xFF, so no string
// can settle it.
TEST_F(CompanionStartCheck, LinesFollowTheReportAndAMisfitExitsWithThree)
{
    tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s, Firmware(0xFF810000));
    tree.WriteFile(u"platform/cam2/sub/100a/PRIMARY.BIN"_s, Firmware(0xFF810000));
    tree.WriteFile(u"platform/cam2/sub/101a/PRIMARY.BIN"_s, Firmware(0xE0000000));
    tree.WriteFile(u"platform/cam3/sub/1/PRIMARY.BIN"_s, QByteArray(4096, '\xFF'));
    tree.MakeFolder(u"projects"_s);

    // The same run without the check gives the text that must stand unchanged before the new
    // lines.
    const TCapturedRun plain = Run({});
    // The lines must keep the cameras' order though two jobs share the work.
    const TCapturedRun checked = Run({u"--check-starts"_s, u"--jobs"_s, u"2"_s});
    EXPECT_EQ(plain.Status, kExitSuccess);
    EXPECT_EQ(checked.Status, kExitMisfit) << checked.ErrText().toStdString();
    ASSERT_TRUE(checked.Out.startsWith(plain.Out)) << "the report stays as it is";
    const QStringList added =
        QString::fromUtf8(checked.Out.mid(plain.Out.size())).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected{
        u"Start Address Check (newest dump per camera):"_s,
        u"cam1_100a 0xFF810000 fits"_s,
        u"cam2_101a 0xFF810000 does not fit"_s,
        u"cam3_1 0xFF810000 cannot tell (0 strings)"_s,
        u"Start addresses: 3 checked, 1 fits, 1 does not fit, 1 cannot tell"_s,
        u"The table is the built-in one: put its lines into FW_START too, FF810000= first."_s,
    };
    // Has to stop the test on a difference, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(added.size(), expected.size()) << checked.Out.toStdString();
    for (qsizetype i = 0; i < added.size(); ++i)
        EXPECT_TRUE(added[i].startsWith(expected[i])) << added[i].toStdString();
    // A misfit names the address that suits best and ends in the entry to put into FW_START.
    EXPECT_TRUE(added[2].contains(u"best 0xE0000000"_s));
    EXPECT_TRUE(added[2].endsWith(u", FW_START: E0000000=cam2"_s)) << added[2].toStdString();

    // Every dump, and the same lines again from the cache.
    const TCapturedRun all = Run({u"--check-starts=all"_s});
    EXPECT_EQ(all.Status, kExitMisfit);
    EXPECT_TRUE(all.Out.contains("\ncam2_100a 0xFF810000 fits"));
    // Must match to the byte, so a result from the cache may not read differently from a fresh
    // one.
    EXPECT_EQ(Run({u"--check-starts=all"_s}).Out, all.Out);
}

// One tree shows the ranking: the misfit of cam2 gives kExitMisfit alone, a failed file in a batch
// turns that into kExitFailure, and a missing project folder into kExitUsage.
TEST_F(CompanionStartCheck, ErrorsAndWrongUsageOutrankAMisfit)
{
    tree.WriteFile(u"platform/cam2/sub/101a/PRIMARY.BIN"_s, Firmware(0xE0000000));
    tree.WriteFile(u"platform/nomark/sub/1/PRIMARY.BIN"_s, QByteArray(64, '\0'));
    tree.MakeFolder(u"projects"_s);
    EXPECT_EQ(Run({u"--check-starts"_s}).Status, kExitMisfit);
    // The batch counts the dump without a marker as an error.
    EXPECT_EQ(Run({u"--check-starts"_s, u"--all"_s}).Status, kExitFailure);
    // A batch the window would refuse: no project folder.
    EXPECT_EQ(Run({u"--check-starts"_s, u"--all"_s, u"--projects"_s, tree.Path(u"none"_s)}).Status,
              kExitUsage);
    for (const QStringList& wrong :
         {QStringList{u"--check-starts=some"_s}, QStringList{u"--jobs"_s, u"0"_s},
          QStringList{u"--check-step"_s, u"0x300"_s},
          QStringList{u"--check-starts"_s, u"--check-starts"_s}}) {
        // Refused before any report: standard output stays empty, so a script never takes a part
        // of one for a result.
        const TCapturedRun run = Run(wrong);
        EXPECT_EQ(run.Status, kExitUsage) << wrong.join(u' ').toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

} // namespace
