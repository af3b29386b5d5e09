#include "projectfile/projectfile.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "fs/filesystem.h"

#include <QStringBuilder>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

struct TEncodingChoice
{
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    qsizetype MarkLength = 0;
};

TEncodingChoice ChooseEncoding(const QByteArray& bytes)
{
    auto startsWith = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark) {
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        }
        return true;
    };
    if (startsWith({0xFF, 0xFE}))
        return {QStringConverter::Utf16LE, 2};
    if (startsWith({0xFE, 0xFF}))
        return {QStringConverter::Utf16BE, 2};
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return {QStringConverter::Utf8, 3};
    return {QStringConverter::Utf8, 0};
}

// The UTF-16 decoder passes unpaired surrogates through without calling them an error.
bool HasLoneSurrogate(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return true;
        }
        if (c.isLowSurrogate())
            return true;
    }
    return false;
}

} // namespace

QString DecodeProjectBody(const QByteArray& bytes, bool* roundTrips)
{
    const TEncodingChoice choice = ChooseEncoding(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(choice.MarkLength);

    QString text;
    bool valid = true;
    if (choice.Encoding == QStringConverter::Utf8 && IsAscii(body)) {
        // What project files nearly always hold; it decodes the same without a decoder.
        text = QString::fromLatin1(body);
    } else {
        // Stateless, so a sequence cut off at the end is an error rather than held back; a
        // mark after the one we skipped is text and must stay text.
        QStringDecoder decoder(choice.Encoding, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(body);
        valid = !decoder.hasError();
        if (choice.Encoding != QStringConverter::Utf8)
            valid = valid && body.size() % 2 == 0 && !HasLoneSurrogate(text);
        // A leading U+FEFF would come back as a byte-order mark and be dropped on the next
        // read.
        if (text.startsWith(QChar(0xFEFF)))
            valid = false;
    }

    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        if (nul + 1 < text.size())
            valid = false;
        text.truncate(nul);
    }
    if (roundTrips)
        *roundTrips = valid;
    return text;
}

std::optional<QLatin1StringView> AsciiProjectBody(const QByteArray& bytes)
{
    const TEncodingChoice choice = ChooseEncoding(bytes);
    if (choice.Encoding != QStringConverter::Utf8)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).sliced(choice.MarkLength);
    if (!IsAscii(body))
        return std::nullopt;
    const qsizetype nul = body.indexOf('\0');
    return QLatin1StringView(nul < 0 ? body : body.first(nul));
}

TLineViews CutLineViews(QStringView text)
{
    TLineViews lines;
    ForEachLineView(text, [&lines](QStringView line) { lines.append(line); });
    return lines;
}

TProjectText DecodeProjectText(const QByteArray& bytes)
{
    TProjectText result;
    const QString text = DecodeProjectBody(bytes, &result.RoundTrips);
    const TLineViews lines = CutLineViews(text);
    result.Lines.reserve(lines.size());
    for (QStringView line : lines)
        result.Lines.append(line.toString());
    return result;
}

TProjectText LoadProjectFile(const TFileSystem& fs, const QString& path)
{
    return DecodeProjectText(fs.ReadAll(path, nullptr, kMaxProjectFileSize));
}

QByteArray EncodeProjectText(const QStringList& lines)
{
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n"_s;
    }
    return text.toUtf8();
}

QString WorkDirLine(const QString& workDir)
{
    return kWorkDirKeyword % u',' % workDir;
}

QString SegmentLine(qint64 start)
{
    return kSegmentKeyword % u",C,ROM," % FormatAddress(start) % u',' % QStringView(kDumpFileName);
}

QString SearchLine(qint64 start, qint64 end)
{
    return kSearchKeyword % u',' % FormatAddress(start) % u',' % FormatAddress(end) % u",U,N";
}

QStringList FreshProjectLines(const QString& workDir, qint64 start, qint64 end)
{
    return {WorkDirLine(workDir), SegmentLine(start), SearchLine(start, end), u"XREF"_s};
}

void RaiseMissingField(int index, const QString& fileName, int lineNumber)
{
    throw TListIndexError(u"List index out of bounds (%1) in line %2 of \"%3\""_s.arg(
        QString::number(index), QString::number(lineNumber), fileName));
}

TLineFields::TLineFields(QStringView line)
{
    if (line.isEmpty())
        return;
    // Quotes matter only at the start of an item; a line without any cuts at every comma.
    // Both marks sort below every letter, digit, dot and slash, which one comparison skips.
    const char16_t* const end = line.utf16() + line.size();
    const char16_t* field = line.utf16();
    for (const char16_t* p = field; p != end; ++p) {
        const char16_t u = *p;
        if (u > u',')
            continue;
        if (u == u',') {
            m_fields.append(QStringView(field, p));
            field = p + 1;
        } else if (u == u'"') {
            m_fields.clear();
            m_unquoted = CutCommaList(line);
            for (const QString& item : std::as_const(m_unquoted))
                m_fields.append(item);
            return;
        }
    }
    m_fields.append(QStringView(field, end));
}

QStringView TLineFields::At(int index, const QString& fileName, int lineNumber) const
{
    if (index < 0 || index >= m_fields.size())
        RaiseMissingField(index, fileName, lineNumber);
    return m_fields[index];
}

bool HasLineBreak(QStringView folder)
{
    // Eight units at a time: a scan asks this of every folder. A word with no unit below CR's
    // next value holds neither break.
    const char16_t* p = folder.utf16();
    const char16_t* const end = p + folder.size();
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    const auto belowBreak = [](quint64 units) {
        return (units - kOnes * (u'\r' + 1)) & ~units & kOnes * 0x8000;
    };
    for (; end - p >= 8; p += 8) {
        quint64 first;
        quint64 second;
        std::memcpy(&first, p, sizeof first);
        std::memcpy(&second, p + 4, sizeof second);
        if ((belowBreak(first) | belowBreak(second)) != 0)
            break;
    }
    return std::any_of(p, end, [](char16_t c) { return c == u'\n' || c == u'\r'; });
}
