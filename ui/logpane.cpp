#include "logpane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

int AppendLogLines(QPlainTextEdit& log, const QStringList& lines)
{
    QTextDocument& document = *log.document();
    QScrollBar& bar = *log.verticalScrollBar();
    const bool followEnd = bar.value() == bar.maximum();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty block of an empty log, as a line appended there would.
    bool newBlock = !document.isEmpty();
    const int first = cursor.position() + (newBlock ? 1 : 0);
    // One edit for the lot, so that the layout hears of it once.
    cursor.beginEditBlock();
    // The scroll bar counts a block that was never laid out as one line; the blocks are told
    // the lines they hold, so that the bar spans the whole log before they are laid out. Only
    // once the text is in: a new block after one takes its count.
    std::vector<std::pair<int, int>> lineCounts;
    lineCounts.reserve(size_t(lines.size() / kLogLinesPerBlock + 1));
    QString chunk;
    for (qsizetype start = 0; start < lines.size(); start += kLogLinesPerBlock) {
        const qsizetype end = std::min(lines.size(), start + kLogLinesPerBlock);
        chunk.clear();
        for (qsizetype i = start; i < end; ++i) {
            if (i > start)
                chunk += QChar::LineSeparator;
            chunk += lines[i];
        }
        // Never the format of a marked line before it.
        if (newBlock)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        newBlock = true;
        cursor.insertText(chunk, QTextCharFormat());
        lineCounts.emplace_back(cursor.blockNumber(), int(end - start));
    }
    for (const auto& [block, count] : lineCounts)
        document.findBlockByNumber(block).setLineCount(count);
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
