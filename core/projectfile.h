#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>
#include <type_traits>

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

// Calls f(begin, end) with each line of the units from begin to end as DecodeProjectText
// cuts them (CR, LF or CR LF ends a line; a last line without an end counts). A scan reads
// every project file through this, so it makes no list and looks at each unit once.
template <typename Char, typename F> void ForEachLineIn(const Char* begin, const Char* end, F&& f)
{
    using TUnit = std::make_unsigned_t<Char>;
    const Char* line = begin;
    const Char* p = line;
    while (p != end) {
        const TUnit c = TUnit(*p);
        if (c > TUnit('\r') || (c != TUnit('\r') && c != TUnit('\n'))) {
            ++p;
            continue;
        }
        f(line, p);
        p += (c == TUnit('\r') && p + 1 != end && p[1] == Char('\n')) ? 2 : 1;
        line = p;
    }
    if (line != end)
        f(line, end);
}

// The same for a decoded text, with each line as a view into the text.
template <typename F> void ForEachLineView(QStringView text, F&& f)
{
    ForEachLineIn(text.utf16(), text.utf16() + text.size(),
                  [&f](const char16_t* begin, const char16_t* end) { f(QStringView(begin, end)); });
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

// Calls field(begin, end) with each field of a line, cut at every comma as CutCommaList cuts
// a line without quotes; an empty line has no field. False, part-way, at the first quote,
// where CutCommaList has quotes to undo.
template <typename Char, typename F> bool CutPlainFields(const Char* begin, const Char* end, F&& field)
{
    if (begin == end)
        return true;
    // Both marks sort below every letter, digit, dot and slash, which one comparison skips.
    using TUnit = std::make_unsigned_t<Char>;
    const Char* from = begin;
    for (const Char* p = begin; p != end; ++p) {
        const TUnit u = TUnit(*p);
        if (u > TUnit(','))
            continue;
        if (u == TUnit(',')) {
            field(from, p);
            from = p + 1;
        } else if (u == TUnit('"')) {
            return false;
        }
    }
    field(from, end);
    return true;
}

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

// The same for a line of bytes that holds no quote, as AsciiProjectBody gives them: each
// byte stands for the code unit of its value.
class TAsciiLineFields
{
public:
    explicit TAsciiLineFields(QLatin1StringView line)
    {
        CutPlainFields(line.data(), line.data() + line.size(),
                       [this](const char* begin, const char* end) {
                           m_fields.append(QLatin1StringView(begin, end));
                       });
    }
    TAsciiLineFields(const TAsciiLineFields&) = delete;
    TAsciiLineFields& operator=(const TAsciiLineFields&) = delete;

    qsizetype Count() const { return m_fields.size(); }
    QLatin1StringView At(int index, const QString& fileName, int lineNumber) const
    {
        if (index < 0 || index >= m_fields.size())
            RaiseMissingField(index, fileName, lineNumber);
        return m_fields[index];
    }

private:
    QVarLengthArray<QLatin1StringView, 8> m_fields;
};
