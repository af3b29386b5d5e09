#pragma once

#include "projectfile/projectfile.h"

#include <QString>
#include <QVarLengthArray>

#include <bit>
#include <cstring>

// Project files read as bytes, for the scan, which reads every one: a file that
// AsciiProjectBody passes and that holds no quote is cut into the same lines and fields as its
// decoded text, without decoding it.

// The fields of a line of bytes, as ForEachAsciiLine cuts them: views into the text.
class TAsciiLineFields
{
public:
    TAsciiLineFields() = default;
    TAsciiLineFields(const TAsciiLineFields&) = delete;
    TAsciiLineFields& operator=(const TAsciiLineFields&) = delete;

    qsizetype Count() const { return m_fields.size(); }
    // As TLineFields::At.
    QLatin1StringView At(int index, const QString& fileName, int lineNumber) const
    {
        if (index < 0 || index >= m_fields.size())
            RaiseMissingField(index, fileName, lineNumber);
        return m_fields[index];
    }

private:
    template <typename F> friend void ForEachAsciiLine(QLatin1StringView text, F&& f);
    QVarLengthArray<QLatin1StringView, 8> m_fields;
};

// The first byte from p on that is a comma or below (CR and LF are); bytes below 0x80 only.
// Letters, digits, dots and slashes sort above, so most of a line is skipped eight bytes at a
// time.
inline const char* SkipAboveComma(const char* p, const char* end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr quint64 kOnes = 0x0101010101010101ULL;
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            // The top bit of each byte below the comma's next value; a borrow can only mark
            // bytes after the first one marked, so its lowest marks the first.
            const quint64 below = (word - kOnes * (',' + 1)) & ~word & kOnes * 0x80;
            if (below != 0)
                return p + std::countr_zero(below) / 8;
        }
    }
    while (p != end && static_cast<unsigned char>(*p) > ',')
        ++p;
    return p;
}

// Calls f with the fields of each line of a text as AsciiProjectBody gives it, which must hold
// no quote: the lines ForEachLineView finds and the fields TLineFields finds in each, in one
// pass over the bytes, which every project file of a scan takes.
template <typename F> void ForEachAsciiLine(QLatin1StringView text, F&& f)
{
    TAsciiLineFields fields;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* line = p;
    const char* field = p;
    const auto endLine = [&] {
        // An empty line has no field, not one empty field.
        if (p != line)
            fields.m_fields.append(QLatin1StringView(field, p));
        f(std::as_const(fields));
        fields.m_fields.clear();
    };
    while (true) {
        p = SkipAboveComma(p, end);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c == ',') {
            fields.m_fields.append(QLatin1StringView(field, p));
            field = ++p;
            continue;
        }
        if (c != '\r' && c != '\n') {
            ++p;
            continue;
        }
        endLine();
        p += (c == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
        line = field = p;
    }
    if (line != end)
        endLine();
}
