#include "base/logline.h"

#include <algorithm>

namespace {

bool NeedsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == QChar::LineSeparator ||
           u == QChar::ParagraphSeparator;
}

} // namespace

QString EscapedLogLine(const QString& line)
{
    // Nearly every line has none: it is handed on as it is, without a copy.
    if (std::none_of(line.cbegin(), line.cend(), NeedsEscape))
        return line;
    QString shown;
    shown.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (!NeedsEscape(c)) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            shown += QStringLiteral("\\n");
            break;
        case u'\r':
            shown += QStringLiteral("\\r");
            break;
        case u'\t':
            shown += QStringLiteral("\\t");
            break;
        default: {
            const bool byte = c.unicode() < 0x100;
            shown += byte ? QStringLiteral("\\x") : QStringLiteral("\\u");
            shown += QString::number(c.unicode(), 16).toUpper().rightJustified(byte ? 2 : 4, u'0');
        }
        }
    }
    return shown;
}
