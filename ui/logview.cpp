#include "logview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// Where the log line around position begins and ends in the document, without what ends it.
std::pair<int, int> LogLineSpan(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QString text = block.text();
    const qsizetype at = position - block.position();
    const qsizetype begin = at == 0 ? 0 : text.lastIndexOf(QChar::LineSeparator, at - 1) + 1;
    qsizetype end = text.indexOf(QChar::LineSeparator, at);
    if (end < 0)
        end = text.size();
    return {block.position() + int(begin), block.position() + int(end)};
}

// The log line around position with what ends it, as a triple click selected a line's block
// with its paragraph separator before lines shared blocks; the last line has nothing after it.
QTextCursor LogLineAt(QTextDocument& document, int position)
{
    const auto [begin, end] = LogLineSpan(document, position);
    QTextCursor line(&document);
    line.setPosition(begin);
    line.setPosition(std::min(end + 1, document.characterCount() - 1), QTextCursor::KeepAnchor);
    return line;
}

} // namespace

TLogView::TLogView(QWidget* parent) : QPlainTextEdit(parent) {}

void TLogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int position = cursorForPosition(event->position().toPoint()).position();
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_sinceDoubleClick.start();
    m_doubleClickAt = event->position();
    // An empty line has no word to select; the view would take one from a line beside it.
    const auto [begin, end] = LogLineSpan(*document(), position);
    if (begin == end) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        setTextCursor(cursor);
    }
}

void TLogView::mousePressEvent(QMouseEvent* event)
{
    const bool tripleClick =
        event->button() == Qt::LeftButton && m_sinceDoubleClick.isValid() &&
        m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (event->position() - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    m_tripleClickLine = QTextCursor();
    const int position = cursorForPosition(event->position().toPoint()).position();
    const int scrolled = verticalScrollBar()->value();
    // The view selects the whole block itself and forgets the double click; the line then
    // takes the place of that selection, and the view stays where it was, as the line is in
    // sight.
    QPlainTextEdit::mousePressEvent(event);
    if (!tripleClick)
        return;
    m_tripleClickLine = LogLineAt(*document(), position);
    setTextCursor(m_tripleClickLine);
    verticalScrollBar()->setValue(scrolled);
}

void TLogView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_tripleClickLine.isNull() || !(event->buttons() & Qt::LeftButton)) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    // From the first line clicked to the line under the pointer, both whole, either way round.
    const QTextCursor to =
        LogLineAt(*document(), cursorForPosition(event->position().toPoint()).position());
    QTextCursor selection(document());
    if (to.selectionStart() < m_tripleClickLine.selectionStart()) {
        selection.setPosition(m_tripleClickLine.selectionEnd());
        selection.setPosition(to.selectionStart(), QTextCursor::KeepAnchor);
    } else {
        selection.setPosition(m_tripleClickLine.selectionStart());
        selection.setPosition(to.selectionEnd(), QTextCursor::KeepAnchor);
    }
    setTextCursor(selection);
    ensureCursorVisible();
}

void TLogView::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_tripleClickLine = QTextCursor();
}
