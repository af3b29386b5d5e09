#pragma once

#include <QString>

// A line as the log (and a line of standard error) shows it. A character that would break
// the line or act on a terminal (a control character, a line or paragraph separator) can
// only come from a name on disk; it is written as an escape (\n, \r, \t, else \xNN or
// \uNNNN), so that every line stays one line in the window, on a terminal and in a file.
// The files and the comparisons keep the names as they are.
QString EscapedLogLine(const QString& line);
