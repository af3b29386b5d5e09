/*
 * Feeds the same lines to a log pane and to a plain text edit, repeats one mouse or key action in
 * both, and expects the same cursor, selection or copied text from each. The fixture fills both
 * panes alike and gives them the same size and wrapping, so a line and an offset name the same
 * document position in either. A test turns such a position into a point in the viewport, acts
 * there and stores its results by pane number, 0 for the log and 1 for the plain edit. The results
 * are then compared with each other, and in places with the source lines, since two panes could
 * also agree on something wrong.
 */
#include "logpane.h"
#include "logview.h"

#include "qtprinters.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Lines across two block boundaries, with an empty one and a long one that wraps.
QStringList Lines()
{
    QStringList lines;
    // Two full blocks and a third holding only five lines, so the last block is a partly filled
    // one.
    for (int i = 0; i < 2 * kLogLinesPerBlock + 5; ++i)
        lines.append(u"line "_s + QString::number(i));
    // The empty line and the wrapping one both lie in the second block, with ordinary lines
    // before, between and after them.
    lines[kLogLinesPerBlock + 1] = QString();
    // Six characters forty times make 240, so the offset 150 used below is still inside this line.
    lines[kLogLinesPerBlock + 3] = u"wraps "_s.repeated(40);
    return lines;
}

// The log as the window shows it, beside a pane with a block per line as it was before lines
// shared blocks: what the user did in that one must do the same in this one.
class LogView : public testing::Test
{
protected:
    void SetUp() override
    {
        // Same width, wrap mode and a scroll bar that never comes or goes: without these the panes
        // could wrap the long line at different places, and a point in one would mean another
        // character in the other.
        for (QPlainTextEdit* edit : Edits()) {
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->resize(600, 300);
            edit->show();
        }
        AppendLogLines(m_log, m_lines);
        m_before.appendPlainText(m_lines.join(u'\n'));
        // Lets the pending show and resize events through before a test asks where a character is
        // drawn.
        QApplication::processEvents();
    }

    // The order counts: tests index their result arrays by it, so 0 is the log and 1 the edit it
    // is measured against.
    std::array<QPlainTextEdit*, 2> Edits() { return {&m_log, &m_before}; }

    // Where the character at position is drawn in edit, scrolled into view.
    static QPoint PointOf(QPlainTextEdit& edit, int position)
    {
        // A fresh cursor has no selection, so setting it also drops whatever the previous action
        // left selected.
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
        edit.ensureCursorVisible();
        QApplication::processEvents();
        // The caret stands on the character's left edge; one pixel to the right puts the point
        // inside the character. It is in viewport coordinates and holds only until the view
        // scrolls.
        return edit.cursorRect().center() + QPoint(1, 0);
    }

    int PositionOf(int index, int offset) const
    {
        return int(m_lines.mid(0, index).join(u'\n').size()) + (index > 0 ? 1 : 0) + offset;
    }

    // Goes through the application's one clipboard, which both panes share. A plain edit's copy()
    // leaves it untouched when nothing is selected, so call this only after an action that
    // selects.
    static QString Copied(QPlainTextEdit& edit)
    {
        edit.copy();
        return QApplication::clipboard()->text();
    }

    const QStringList m_lines = Lines();
    TLogView m_log;
    QPlainTextEdit m_before;
};

struct TClickCase
{
    // GoogleTest finds this by argument lookup and prints a failing case by its name instead of
    // its bytes.
    friend void PrintTo(const TClickCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    // Index is a line of m_lines, Offset a character within that line.
    int Index;
    int Offset;
};

// LogView is already a testing::Test, so only the parameter interface is added here.
class LogViewTripleClick : public LogView, public testing::WithParamInterface<TClickCase>
{};

TEST_P(LogViewTripleClick, SelectsAndCopiesTheLineUnderThePointerAsBefore)
{
    const TClickCase& c = GetParam();
    QString copied[2];
    int anchor[2];
    int position[2];
    for (int i = 0; i < 2; ++i) {
        QPlainTextEdit& edit = *Edits()[i];
        const QPoint at = PointOf(edit, PositionOf(c.Index, c.Offset));
        // Read after PointOf, which may itself scroll; from here on only the clicks could move the
        // view.
        const int before = edit.verticalScrollBar()->value();
        // A triple click is a double click followed by another press at the same point within the
        // double click interval, so nothing slow may come between these calls.
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        // The line was in sight: the view stays where it was.
        EXPECT_EQ(edit.verticalScrollBar()->value(), before) << "pane " << i;
        copied[i] = Copied(edit);
        anchor[i] = edit.textCursor().anchor();
        position[i] = edit.textCursor().position();
    }
    EXPECT_EQ(copied[0], copied[1]);
    // A prefix is enough, as the copied text may go on with the line's break. Any text starts with
    // the empty line, so for that case the comparisons between the panes carry the check.
    EXPECT_TRUE(copied[0].startsWith(m_lines[c.Index])) << copied[0].toStdString();
    EXPECT_EQ(anchor[0], anchor[1]);
    EXPECT_EQ(position[0], position[1]);
}

// The cases cover both sides of a block boundary and both ends of the log. With 2 *
// kLogLinesPerBlock + 5 lines, the last index is 2 * kLogLinesPerBlock + 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogViewTripleClick,
    testing::Values(TClickCase{"first_line_of_the_log", 0, 2},
                    TClickCase{"first_line_of_a_block", kLogLinesPerBlock, 0},
                    TClickCase{"line_in_the_middle_of_a_block", kLogLinesPerBlock / 2, 4},
                    TClickCase{"last_line_of_a_block", kLogLinesPerBlock - 1, 5},
                    TClickCase{"empty_line", kLogLinesPerBlock + 1, 0},
                    TClickCase{"wrapped_line_on_its_second_row", kLogLinesPerBlock + 3, 150},
                    TClickCase{"last_line_of_the_log", 2 * kLogLinesPerBlock + 4, 3}));

TEST_F(LogView, APressLongAfterADoubleClickPlacesTheCursorAsBefore)
{
    int anchor[2];
    int position[2];
    for (int i = 0; i < 2; ++i) {
        QPlainTextEdit& edit = *Edits()[i];
        const QPoint at = PointOf(edit, PositionOf(kLogLinesPerBlock / 2, 3));
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, at);
        // The views time a triple click by the clock, not by the events' stamps.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // By now the interval has run out with 50 ms to spare, so this press counts as a first
        // click and not as a third.
        QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, at);
        anchor[i] = edit.textCursor().anchor();
        position[i] = edit.textCursor().position();
    }
    EXPECT_EQ(anchor[0], anchor[1]);
    EXPECT_EQ(position[0], position[1]);
    // The panes would also agree if both had selected the line; this rules that out.
    EXPECT_FALSE(m_log.textCursor().hasSelection());
}

TEST_F(LogView, ATripleClickDragGoesOnByWholeLinesAsBefore)
{
    // The drag starts on the last line of the first block. The first target lies three lines down,
    // across the block boundary, the second two lines up within the same block.
    for (int to : {kLogLinesPerBlock + 2, kLogLinesPerBlock - 3}) {
        QString copied[2];
        for (int i = 0; i < 2; ++i) {
            QPlainTextEdit& edit = *Edits()[i];
            // Both points are viewport coordinates, so the second PointOf must not scroll or the
            // first one goes stale; keep the lines close together, here at most three apart. The
            // start comes last, which leaves the cursor there for the double click.
            const QPoint to_at = PointOf(edit, PositionOf(to, 2));
            const QPoint at = PointOf(edit, PositionOf(kLogLinesPerBlock - 1, 3));
            QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, at);
            QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseMove(edit.viewport(), to_at);
            QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, to_at);
            copied[i] = Copied(edit);
        }
        EXPECT_EQ(copied[0], copied[1]) << "to line " << to;
        EXPECT_TRUE(copied[0].contains(m_lines[kLogLinesPerBlock - 2 + (to > kLogLinesPerBlock)]));
    }
}

// Paragraph moves are bound to other keys on other platforms; here these keys moved nothing
// with a block per line, and must not start moving by blocks of many lines now.
TEST_F(LogView, ControlUpAndDownMoveAsBefore)
{
    // The first line of the log, the last of a block, the first of the next, and the wrapped line,
    // where a move by rows differs from a move by lines.
    for (int index : {0, kLogLinesPerBlock - 1, kLogLinesPerBlock, kLogLinesPerBlock + 3}) {
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
            for (const Qt::KeyboardModifiers modifiers :
                 {Qt::KeyboardModifiers(Qt::ControlModifier),
                  Qt::ControlModifier | Qt::ShiftModifier}) {
                int anchor[2];
                int position[2];
                for (int i = 0; i < 2; ++i) {
                    QPlainTextEdit& edit = *Edits()[i];
                    // Called only to place the cursor; the point it returns is not needed for a
                    // key.
                    PointOf(edit, PositionOf(index, 2));
                    QTest::keyClick(&edit, key, modifiers);
                    anchor[i] = edit.textCursor().anchor();
                    position[i] = edit.textCursor().position();
                }
                EXPECT_EQ(anchor[0], anchor[1]) << "line " << index << " key " << key;
                EXPECT_EQ(position[0], position[1]) << "line " << index << " key " << key;
            }
        }
    }
}

} // namespace
