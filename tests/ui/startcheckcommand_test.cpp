/*
 * Runs the start check from the window's menu and follows its verdicts into the log, its marked
 * lines and the settings file. The fixture supplies two dumps; each test writes its own settings
 * before it opens a window, because the table of start addresses comes from them. Actions are
 * looked up by object name and triggered, and the log is read only after WaitForWork. The second
 * test carries on from the check to applying its suggestions, and compares the settings file byte
 * for byte once the window has been closed.
 */
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "syntheticfirmware.h"
#include "tfmain.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Holds one dump that fits the default start and one that does not. The window is left to the
// tests, since its settings have to be on disk first.
class StartCheckCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        TMessageBox::SetRecordOnly(true);
        // cam1 lies where the built-in table's default puts it, cam2 elsewhere.
        tree.WriteFile(u"platform/cam1/sub/100a/PRIMARY.BIN"_s,
                       SyntheticFirmware(128 << 10, 0xFF810000));
        tree.WriteFile(u"platform/cam2/sub/100a/PRIMARY.BIN"_s,
                       SyntheticFirmware(128 << 10, 0xE0000000));
    }
    void TearDown() override { TMessageBox::SetRecordOnly(false); }

    TFixtureTree tree;
    TDefaultFileSystem fs;
};

TEST_F(StartCheckCommand, AppendsTheCheckAfterTheLogAndMarksMisfits)
{
    tree.WriteFile(u"bin/plexu-projects.ini"_s,
                   u"[FMain]\r\nPlatformPath=%1/\r\n"_s.arg(tree.Path(u"platform"_s)).toUtf8());
    TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
    window.Core().StartChecker().SetCacheFolder(tree.Path(u"cache"_s));
    // Taken before the check, to prove that the check only appends and to find where its own lines
    // begin.
    const QStringList before = window.LogLines();

    auto* action = window.findChild<QAction*>(u"MCCheckStarts"_s);
    ASSERT_NE(action, nullptr);
    action->trigger();
    window.WaitForWork();

    const QStringList log = window.LogLines();
    ASSERT_EQ(log.mid(0, before.size()), before);
    const QStringList added = log.mid(before.size());
    // Fatal, because the lines are picked by index below.
    ASSERT_EQ(added.size(), 6) << added.join(u'\n').toStdString();
    EXPECT_EQ(added[0], QString());
    EXPECT_EQ(added[1], u"Start Address Check (newest dump per camera):"_s);
    EXPECT_TRUE(added[2].startsWith(u"cam1_100a 0xFF810000 fits"_s));
    EXPECT_TRUE(added[3].startsWith(u"cam2_100a 0xFF810000 does not fit"_s));
    // The line names the table's start first and ends with the entry that would correct it, in the
    // form the settings file uses.
    EXPECT_TRUE(added[3].endsWith(u"FW_START: E0000000=cam2"_s));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty());

    // Exactly the misfit line is marked, from its first character to its last.
    const QString text = window.MDebug->toPlainText();
    QTextCursor cursor(window.MDebug->document());
    qsizetype position = 0;
    for (qsizetype line = 0; line < log.size(); ++line) {
        // The misfit is the fourth added line, added[3], hence the offset of 3.
        const bool misfit = line == before.size() + 3;
        for (qsizetype at : {position, position + log[line].size() - 1}) {
            if (log[line].isEmpty())
                break;
            // A cursor reports the format of the character before it, so it has to stand one past
            // the character being looked at.
            cursor.setPosition(int(at) + 1);
            EXPECT_EQ(cursor.charFormat().fontWeight() == QFont::Bold, misfit)
                << "line " << line << ": " << log[line].toStdString();
        }
        // The extra 1 is the line break between two lines of the document.
        position += log[line].size() + 1;
    }
    // The last line has no break after it, so the sum ends one past the text: "ab" and "c" give 3
    // + 2 = 5 for a text of 4. If this holds, the positions above met the right lines.
    EXPECT_EQ(position, text.size() + 1);
}

// The settings file of a porter who keeps notes in it, with a typo and spacing of their own
// in the table: applying the suggestions adds their lines and changes no other byte.
TEST_F(StartCheckCommand, AppliesTheSuggestionsAndWritesTheirLinesAtClose)
{
    // The table gives it the entry that claims it, but it lies where the default lies.
    tree.WriteFile(u"platform/sx220/sub/101b/PRIMARY.BIN"_s,
                   SyntheticFirmware(128 << 10, 0xFF810000));
    // Used for both the input and the expected file, so a change to the notes or to the [FMain]
    // lines would show up.
    const QByteArray head =
        "; the porter's notes\r\n[FMain]\r\nPlatformPath=" + tree.Path(u"platform"_s).toUtf8() +
        "/\r\nProjectPath=\r\n";
    tree.WriteFile(u"bin/plexu-projects.ini"_s, head + "[FW_START]\r\n"
                                                       "FF810000=\r\n"
                                                       "FFC0000O=typo\r\n"
                                                       "FF000000=  SX220 , sx230\r\n");
    TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
    window.Core().StartChecker().SetCacheFolder(tree.Path(u"cache"_s));
    auto* menu = window.findChild<QMenu*>(u"MCheck"_s);
    auto* apply = window.findChild<QAction*>(u"MCApplyStarts"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(apply, nullptr);
    // Stands in for the user opening the menu, which is when the action's enabled state is brought
    // up to date. It is repeated before each look at that state.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(apply->isEnabled()) << "nothing to apply before a check";

    window.findChild<QAction*>(u"MCCheckStarts"_s)->trigger();
    window.WaitForWork();
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(apply->isEnabled());
    apply->trigger();
    window.WaitForWork();

    const QStringList log = window.LogLines();
    EXPECT_EQ(log.mid(0, 5), (QStringList{u"Firmware Start Addresses (INI-File):"_s,
                                          u"00FF810000 = sx220"_s, u"0xFF000000 = sx220, sx230"_s,
                                          u"0xE0000000 = cam2"_s, u"0xFF810000 = All Other"_s}));
    // The three are cam1, cam2 and sx220.
    EXPECT_TRUE(log.contains(u"Count Firms: 3"_s)) << "the refresh follows";
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(apply->isEnabled()) << "applied once";

    window.MFCloseClick();
    // FF810000 is already a key here, so the entry for sx220 spells the same number with a leading
    // zero. It goes above the FF000000 line, which still names SX220, while cam2 is added at the
    // end.
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), head + "[FW_START]\r\n"
                                                                 "FF810000=\r\n"
                                                                 "FFC0000O=typo\r\n"
                                                                 "0FF810000=sx220\r\n"
                                                                 "FF000000=  SX220 , sx230\r\n"
                                                                 "E0000000=cam2\r\n");
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty())
        << TMessageBox::Recorded().join(u'\n').toStdString();
}

} // namespace
