#include "logpane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Text is handed to the document in pieces of about this many characters: the document scans
// what it is given character by character and copies it, which is cheapest from a piece that
// still sits in the cache, and a report of 200,000 lines never needs a second copy of itself.
constexpr qsizetype kPieceChars = 32 * 1024;

} // namespace

int AppendLogLines(QPlainTextEdit& log, const QStringList& lines)
{
    QTextDocument& document = *log.document();
    QScrollBar& bar = *log.verticalScrollBar();
    const bool followEnd = bar.value() == bar.maximum();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty block of an empty log, as a line appended there would.
    const bool emptyLog = document.isEmpty();
    const int first = cursor.position() + (emptyLog ? 0 : 1);

    // One edit, so that the layout hears of it once.
    cursor.beginEditBlock();
    QString piece;
    piece.reserve(kPieceChars + 1024);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 || !emptyLog)
            piece += i % kLogLinesPerBlock == 0 ? QChar::ParagraphSeparator : QChar::LineSeparator;
        piece += lines[i];
        if (piece.size() >= kPieceChars) {
            // Never in the format of a marked line before them.
            cursor.insertText(piece, QTextCharFormat());
            piece.resize(0);
        }
    }
    cursor.insertText(piece, QTextCharFormat());
    // The scroll bar counts a block that was never laid out as one line; the new blocks are
    // told the lines they hold, so that the bar spans the whole log before they are laid out.
    qsizetype left = lines.size();
    for (QTextBlock block = document.findBlock(first); block.isValid(); block = block.next()) {
        block.setLineCount(int(std::clamp<qsizetype>(left, 1, kLogLinesPerBlock)));
        left -= kLogLinesPerBlock;
    }
    cursor.endEditBlock();
    if (followEnd)
        bar.setValue(bar.maximum());
    return first;
}

void ForEachLogLine(const QTextDocument& document, int from,
                    const std::function<void(int position, QStringView line)>& visit)
{
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        const QString text = block.text();
        qsizetype begin = 0;
        while (true) {
            qsizetype end = text.indexOf(QChar::LineSeparator, begin);
            if (end < 0)
                end = text.size();
            const int position = block.position() + int(begin);
            if (position >= from)
                visit(position, QStringView(text).sliced(begin, end - begin));
            if (end == text.size())
                break;
            begin = end + 1;
        }
    }
}
