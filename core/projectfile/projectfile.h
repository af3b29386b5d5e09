#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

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

// The most of a project file that is read. The writer's files hold a few hundred bytes; one
// larger than this is no file of ours to judge, and reading it whole could take all memory.
inline constexpr qint64 kMaxProjectFileSize = 4 * 1024 * 1024;

// Reads and decodes a project file; TFileOpenError naming it when it cannot be read, of the
// kind TooLarge when it holds more than kMaxProjectFileSize bytes.
TProjectText LoadProjectFile(const TFileSystem& fs, const QString& path);

// The bytes of a project file: UTF-8 without mark, CR LF after every line.
QByteArray EncodeProjectText(const QStringList& lines);

// The keywords of the lines the writer makes and a scan compares, at their start.
inline constexpr QLatin1StringView kWorkDirKeyword{"WORKDIR"};
inline constexpr QLatin1StringView kSegmentKeyword{"SEGMENT"};
inline constexpr QLatin1StringView kSearchKeyword{"SEARCH"};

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
