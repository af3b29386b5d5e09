// Names from disk in log lines: what would break a line or act on a terminal is shown as an
// escape, everything else as it is.
#include "base/logline.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LogLine, CharactersThatBreakALineOrActOnATerminalAreEscaped)
{
    const struct
    {
        const char* What;
        QString Line;
        QString Shown;
    } rows[] = {
        {"plain line", u"Write Projectfile: cam_1.prj [os: vx]"_s,
         u"Write Projectfile: cam_1.prj [os: vx]"_s},
        {"blanks, non-ASCII and backslashes stay", u"C:\\plat\\Kamera \u00e9\\"_s,
         u"C:\\plat\\Kamera \u00e9\\"_s},
        {"line feed, carriage return, tab", u"a\nb\rc\td"_s, u"a\\nb\\rc\\td"_s},
        {"escape, delete, NUL", u"\x1b[2J\x7f"_s + QChar(0) + u"z"_s, u"\\x1B[2J\\x7F\\x00z"_s},
        {"C1 next line", u"a\u0085b"_s, u"a\\x85b"_s},
        {"line and paragraph separators", u"a\u2028b\u2029c"_s, u"a\\u2028b\\u2029c"_s},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EscapedLogLine(row.Line), row.Shown) << row.What;
}

} // namespace
