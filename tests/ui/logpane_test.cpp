/*
 * Checks that a log whose text blocks hold many lines each behaves like one with a block per line.
 * AppendLogLines adds lines and returns the position of the first new one, from which
 * ForEachLogLine can then list them. The text, copying, accessibility and scrolling tests use line
 * counts around kLogLinesPerBlock, where a block fills up and the next begins. Where the behaviour
 * comes from Qt, a second pane filled with one block per line gives the expected result.
 */
#include "logpane.h"

#include "qtprinters.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Numbered(2, "x") gives "x 0" and "x 1"; the number in each line shows up a lost or swapped one.
QStringList Numbered(int count, const QString& prefix = u"line"_s)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(prefix + u' ' + QString::number(i));
    return lines;
}

// The pane as it was when every line had a block of its own: what users saw and copied then
// is what they must see and copy now.
void AppendOneBlockPerLine(QPlainTextEdit& log, const QStringList& lines)
{
    // appendPlainText starts a new block at each line break, so joining the lines first still
    // gives one block per line.
    log.appendPlainText(lines.join(u'\n'));
}

// As the window sets up its log: a scroll bar that comes and goes would lay the text out anew.
void Prepare(QPlainTextEdit& log)
{
    log.setUndoRedoEnabled(false);
    log.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed size makes two prepared panes wrap and scroll alike, so that their positions can be
    // compared.
    log.resize(600, 300);
}

struct TAppendCase
{
    // The suite below passes no name generator, so its tests are numbered and this is what shows
    // the case's name.
    friend void PrintTo(const TAppendCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    // Each inner list is one call of AppendLogLines, made in this order on the same pane.
    std::vector<QStringList> Appends;
};

class AppendLogLinesText : public testing::TestWithParam<TAppendCase>
{};

TEST_P(AppendLogLinesText, GivesBackEveryLineInOrderWithItsPosition)
{
    QPlainTextEdit log;
    Prepare(log);
    QStringList all;
    for (const QStringList& lines : GetParam().Appends) {
        const QString before = log.toPlainText();
        const int first = AppendLogLines(log, lines);
        // A line break joins new text to old: after "a", of size 1, the next line starts at 2. The
        // question is whether all is empty, not before, since a log of one empty line has no text
        // either but still needs the break.
        EXPECT_EQ(first, all.isEmpty() ? 0 : before.size() + 1);
        all += lines;
    }
    EXPECT_EQ(log.toPlainText(), all.join(u'\n'));

    QStringList seen;
    const QString text = log.toPlainText();
    ForEachLogLine(*log.document(), 0, [&](int position, QStringView line) {
        EXPECT_EQ(QStringView(text).sliced(position, line.size()), line);
        EXPECT_TRUE(position == 0 || text[position - 1] == u'\n') << position;
        seen.append(line.toString());
    });
    // Joined and split again because a line with a break of its own is listed as two: "a\nb" and
    // "c" are seen as a, b and c.
    EXPECT_EQ(seen, all.join(u'\n').split(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendLogLinesText,
    testing::Values(
        TAppendCase{"one_line", {{u"Found 3 Platform Folders"_s}}},
        TAppendCase{"empty_lines_inside_and_at_the_end",
                    {{u"a"_s, QString(), u"b"_s, QString(), QString()}, {QString(), u"c"_s}}},
        TAppendCase{"one_block_full", {Numbered(kLogLinesPerBlock)}},
        TAppendCase{"one_line_over_a_block", {Numbered(kLogLinesPerBlock + 1)}},
        TAppendCase{"empty_line_at_a_block_boundary",
                    {Numbered(kLogLinesPerBlock - 1) + QStringList{QString(), QString()}}},
        TAppendCase{"many_appends_of_several_blocks",
                    {Numbered(3),
                     Numbered(2 * kLogLinesPerBlock + 7, u"x"_s),
                     {QString()},
                     Numbered(kLogLinesPerBlock, u"y"_s)}},
        TAppendCase{"line_with_a_line_break_of_its_own", {{u"a\nb"_s, u"c"_s}}}));

TEST(AppendLogLines, ListsOnlyTheLinesFromAPositionOn)
{
    QPlainTextEdit log;
    // Three lines more than a full block, so the next append meets a last block that is only
    // partly filled.
    AppendLogLines(log, Numbered(kLogLinesPerBlock + 3, u"old"_s));
    // The empty line comes first to show that a listing which starts right on an empty line still
    // includes it.
    const QStringList added{QString(), u"new 0"_s, u"new 1"_s};
    const int first = AppendLogLines(log, added);
    QStringList seen;
    ForEachLogLine(*log.document(), first,
                   [&](int, QStringView line) { seen.append(line.toString()); });
    EXPECT_EQ(seen, added);
}

TEST(AppendLogLines, NewLinesDoNotTakeTheFormatOfAMarkedLastLine)
{
    QPlainTextEdit log;
    AppendLogLines(log, {u"a"_s, u"ERROR b"_s});
    QTextCursor cursor(log.document());
    // The text is "a\nERROR b", so position 2 is the E, and the mark runs to the very end of the
    // document, where new text would take over its format.
    cursor.setPosition(2);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);

    const int first = AppendLogLines(log, {u"c"_s});
    // charFormat describes the character before the cursor, so the cursor has to stand behind the
    // "c"; at first it would report on the line break.
    cursor.setPosition(first + 1);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

// Lines around block boundaries, an empty one among them.
QStringList AcrossBlocks()
{
    QStringList lines = Numbered(2 * kLogLinesPerBlock + 10);
    // Index kLogLinesPerBlock - 1 is the last line of the first block, so the empty line lies
    // right at the boundary.
    lines[kLogLinesPerBlock - 1] = QString();
    return lines;
}

TEST(AppendLogLines, CopyGivesLineBreaksAsBefore)
{
    const QStringList lines = AcrossBlocks();
    QPlainTextEdit log;
    QPlainTextEdit before;
    AppendLogLines(log, lines);
    AppendOneBlockPerLine(before, lines);
    const QString text = before.toPlainText();
    // Where the second block's first line starts. The two characters before it are the breaks
    // around the empty line, so boundary - 9 falls in the line ahead of that one.
    const int boundary = int(text.indexOf(u"line "_s + QString::number(kLogLinesPerBlock)));
    // From inside a line before a boundary to inside one two blocks on; then one that ends
    // just at a boundary.
    for (const auto& [from, to] : {std::pair{boundary - 9, boundary + 3 + int(text.size()) / 2},
                                   std::pair{boundary - 20, boundary}}) {
        // The first entry comes from the pane under test, the second from the one with a block per
        // line.
        QString copied[2];
        int i = 0;
        for (QPlainTextEdit* edit : {&log, &before}) {
            QTextCursor cursor(edit->document());
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            edit->setTextCursor(cursor);
            edit->copy();
            copied[i++] = QApplication::clipboard()->text();
        }
        // Comparing with the plain text as well makes sure that breaks inside a block are copied
        // as "\n", not as some other separator.
        EXPECT_EQ(copied[0], text.mid(from, to - from));
        EXPECT_EQ(copied[0], copied[1]);
    }
}

TEST(AppendLogLines, AssistiveToolsReadLineByLineAsBefore)
{
    const QStringList lines = AcrossBlocks();
    QPlainTextEdit log;
    QPlainTextEdit before;
    for (QPlainTextEdit* edit : {&log, &before})
        Prepare(*edit);
    AppendLogLines(log, lines);
    AppendOneBlockPerLine(before, lines);
    // Qt owns the accessible interfaces, so they are not deleted here.
    QAccessibleTextInterface* now = QAccessible::queryAccessibleInterface(&log)->textInterface();
    QAccessibleTextInterface* then =
        QAccessible::queryAccessibleInterface(&before)->textInterface();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(then, nullptr);
    EXPECT_EQ(now->characterCount(), then->characterCount());

    for (int index : {0, kLogLinesPerBlock - 2, kLogLinesPerBlock - 1, kLogLinesPerBlock,
                      kLogLinesPerBlock + 1, int(lines.size()) - 1}) {
        const int position = int(lines.mid(0, index).join(u'\n').size()) + (index > 0 ? 1 : 0);
        for (int offset : {position, position + int(lines[index].size()) / 2}) {
            int start[2] = {-1, -1};
            int end[2] = {-1, -1};
            const QString read =
                now->textAtOffset(offset, QAccessible::LineBoundary, &start[0], &end[0]);
            EXPECT_EQ(read,
                      then->textAtOffset(offset, QAccessible::LineBoundary, &start[1], &end[1]))
                << "line " << index;
            // Compared as a beginning because the text read may also hold the line's break.
            EXPECT_TRUE(read.startsWith(lines[index])) << "line " << index;
            EXPECT_EQ(start[0], start[1]);
            EXPECT_EQ(end[0], end[1]);
        }
    }
}

TEST(AppendLogLines, AShownLogThatWasAtTheEndStaysThere)
{
    QPlainTextEdit log;
    QPlainTextEdit before;
    for (QPlainTextEdit* edit : {&log, &before}) {
        Prepare(*edit);
        edit->show();
    }
    // Lets the shown panes settle their layout before the first lines arrive.
    QApplication::processEvents();
    // The first round fills an empty pane; the second appends to one already scrolled to its end,
    // whose last block is only partly filled.
    for (int round = 0; round < 2; ++round) {
        const QStringList lines = Numbered(3 * kLogLinesPerBlock + 5, QString::number(round));
        AppendLogLines(log, lines);
        AppendOneBlockPerLine(before, lines);
        QApplication::processEvents();
        // The scroll bar spans every line at once, as it did with a block per line.
        EXPECT_EQ(log.verticalScrollBar()->maximum(), before.verticalScrollBar()->maximum());
        EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
        QTextCursor lastLine(log.document());
        lastLine.movePosition(QTextCursor::End);
        // The scroll value alone does not prove that the end can be seen, so the last line's
        // cursor must lie wholly within the viewport.
        EXPECT_TRUE(log.viewport()->rect().contains(log.cursorRect(lastLine))) << "round " << round;
    }
}

} // namespace
