#pragma once

#include <QStringList>
#include <QStringView>

#include <functional>

class QPlainTextEdit;
class QTextDocument;

// The log pane holds its lines in blocks of up to kLogLinesPerBlock lines, parted by line
// separators (U+2028): a block per line made a report of 200,000 lines cost far more than the
// scan that wrote it. The text, a copy and assistive tools still see one line per line.
inline constexpr int kLogLinesPerBlock = 100;

// Appends lines at the end of the log in the default format; a view that showed the end keeps
// showing it. Returns the document position where the first of them begins.
int AppendLogLines(QPlainTextEdit& log, const QStringList& lines);

// Calls visit with the position and text of every log line that begins at or after from.
void ForEachLogLine(const QTextDocument& document, int from,
                    const std::function<void(int position, QStringView line)>& visit);
