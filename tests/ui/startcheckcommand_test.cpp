#include "defaultfilesystem.h"
#include "filesystem.h"
#include "fixturetree.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "syntheticfirmware.h"
#include "tfmain.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StartCheckCommand, AppendsTheCheckAfterTheLogAndMarksMisfits)
{
    TMessageBox::SetRecordOnly(true);
    TFixtureTree tree;
    tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(128 << 10, 0xFF810000));
    tree.WriteFile(u"platform/cam2/sub/100a/PRIMARY.BIN"_s,
                   SyntheticFirmware(128 << 10, 0xE0000000));
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   u"[FMain]\r\nPlatformPath=%1/\r\n"_s.arg(tree.Path(u"platform"_s)).toUtf8());
    TDefaultFileSystem fs;
    TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
    window.StartCheckCacheFolder = tree.Path(u"cache"_s);
    const QStringList before = window.LogLines();

    auto* action = window.findChild<QAction*>(u"MCCheckStarts"_s);
    ASSERT_NE(action, nullptr);
    action->trigger();

    const QStringList log = window.LogLines();
    ASSERT_EQ(log.mid(0, before.size()), before);
    const QStringList added = log.mid(before.size());
    ASSERT_EQ(added.size(), 6) << added.join(u'\n').toStdString();
    EXPECT_EQ(added[0], QString());
    EXPECT_EQ(added[1], u"Start Address Check (newest dump per camera):"_s);
    EXPECT_TRUE(added[2].startsWith(u"cam1_100a 0xFF810000 fits"_s));
    EXPECT_TRUE(added[3].startsWith(u"cam2_100a 0xFF810000 does not fit"_s));
    EXPECT_TRUE(added[3].endsWith(u"FW_START: E0000000=cam2"_s));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());

    const QTextDocument* document = window.MDebug->document();
    const auto bold = [document](int line) {
        return document->findBlockByNumber(line).charFormat().fontWeight() == QFont::Bold ||
               document->findBlockByNumber(line).begin().fragment().charFormat().fontWeight() ==
                   QFont::Bold;
    };
    EXPECT_FALSE(bold(int(before.size()) + 2));
    EXPECT_TRUE(bold(int(before.size()) + 3));
    TMessageBox::SetRecordOnly(false);
}

} // namespace
