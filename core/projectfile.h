#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <bit>
#include <cstring>
#include <optional>

class TFileSystem;

// A project file's text as read: its lines, and whether writing those lines back (in our
// encoding, CR LF after each) would keep everything the file said. It would not when the
// bytes were not valid in their encoding or text followed a NUL.
struct TProjectText
{
    QStringList Lines;
    bool RoundTrips = true;
};

// Decodes a project file's bytes: a byte-order mark (UTF-16 LE, UTF-16 BE, UTF-8, tested in
// this order) selects the encoding, else UTF-8 stands in for the ANSI code page. Lines end
// at CR LF, LF or CR; the text ends at its first NUL.
TProjectText DecodeProjectText(const QByteArray& bytes);

// The same decoding without the cutting into lines: the text up to its first NUL. Sets
// roundTrips, when given, as TProjectText does.
QString DecodeProjectBody(const QByteArray& bytes, bool* roundTrips = nullptr);

// The bytes of what DecodeProjectBody gives, when it gives plain ASCII decoded from UTF-8,
// with or without its mark, as project files nearly always hold: a reader can then look at
// the bytes without decoding them. Nothing otherwise.
std::optional<QLatin1StringView> AsciiProjectBody(const QByteArray& bytes);

// Calls f with each line of a decoded text as DecodeProjectText cuts them (CR, LF or CR LF
// ends a line; a last line without an end counts), as views into the text. A scan reads
// every project file through this, so it makes no list and looks at each unit once.
template <typename F> void ForEachLineView(QStringView text, F&& f)
{
    const char16_t* const end = text.utf16() + text.size();
    const char16_t* line = text.utf16();
    const char16_t* p = line;
    while (p != end) {
        const char16_t c = *p;
        if (c > u'\r' || (c != u'\r' && c != u'\n')) {
            ++p;
            continue;
        }
        f(QStringView(line, p));
        p += (c == u'\r' && p + 1 != end && p[1] == u'\n') ? 2 : 1;
        line = p;
    }
    if (line != end)
        f(QStringView(line, end));
}

// The same lines in a list.
using TLineViews = QVarLengthArray<QStringView, 8>;
TLineViews CutLineViews(QStringView text);

// Reads and decodes a project file; TFileOpenError naming it when it cannot be read.
TProjectText LoadProjectFile(const TFileSystem& fs, const QString& path);

// The bytes of a project file: UTF-8 without mark, CR LF after every line.
QByteArray EncodeProjectText(const QStringList& lines);

// The four lines of a project file written afresh.
QStringList FreshProjectLines(const QString& workDir, qint64 start, qint64 end);

// A folder that no line of a project file can hold: its WORKDIR line would break in two.
bool HasLineBreak(QStringView folder);

// The line a changed start or end puts in place.
QString SegmentLine(qint64 start);
QString SearchLine(qint64 start, qint64 end);
QString WorkDirLine(const QString& workDir);

// TListIndexError naming the file, the line number (from 1) and the field index asked for.
[[noreturn]] void RaiseMissingField(int index, const QString& fileName, int lineNumber);

// The fields of one line, cut as CutCommaList cuts them, for readers that only look at them:
// views into the line, which must outlive them, unless quotes had to be undone.
class TLineFields
{
public:
    explicit TLineFields(QStringView line);
    TLineFields(const TLineFields&) = delete;
    TLineFields& operator=(const TLineFields&) = delete;

    qsizetype Count() const { return m_fields.size(); }
    // Field index; TListIndexError naming the file, the line number (from 1) and the index
    // asked for when the line has no such field.
    QStringView At(int index, const QString& fileName, int lineNumber) const;

private:
    QStringList m_unquoted;
    QVarLengthArray<QStringView, 8> m_fields;
};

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
