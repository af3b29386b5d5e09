/*
 * Splits a settings file into lines that keep their own text and line end, and edits single lines
 * so that the rest survives a rewrite. Decode picks the encoding and cuts the lines, the section
 * methods find a heading's range and read or replace keys inside it, and Encode joins the lines in
 * the same encoding. Kind must be asked before Name or Value, which rely on its answer. Lookups by
 * section or key name ignore case and take the first match.
 */
#include "profilefile.h"

#include <QStringView>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Returns a view into the caller's text, which must outlive it. Text made of blanks alone gives an
// empty view.
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool IsWhollyQuoted(QStringView text)
{
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The text a value is written as, so that reading gives the value back.
QString StoredValue(const QString& value)
{
    // Reading trims outer blanks and then strips one matching pair of quotes, so a value that
    // would lose either gets an extra pair: "x" is stored as ""x"" and reads back with its own
    // quotes. A value such as a"b is written bare.
    const bool trimmedAway = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    return trimmedAway || IsWhollyQuoted(value) ? u'"' + value + u'"' : value;
}

QString KeyLine(const QString& name, const QString& value)
{
    return name + u'=' + StoredValue(value);
}

std::optional<QString> DecodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // In little-endian order the bytes 41 00 give lo 0x41 and hi 0, hence U+0041; big-endian
        // swaps the two offsets.
        const unsigned lo = in[2 * i + (littleEndian ? 0 : 1)];
        const unsigned hi = in[2 * i + (littleEndian ? 1 : 0)];
        out[i] = char16_t(lo | hi << 8);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is stepped over as a pair; a half on its own
        // makes the whole text undecodable.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return text;
}

QByteArray EncodeUtf16(const QString& text, bool littleEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        bytes[2 * i + (littleEndian ? 0 : 1)] = char(unit & 0xFF);
        bytes[2 * i + (littleEndian ? 1 : 0)] = char(unit >> 8);
    }
    return bytes;
}

} // namespace

TProfileLine::TKind TProfileLine::Kind() const
{
    // A NUL ended the line for the reader this file was first made for; the text behind it
    // is kept, but such a line is never taken for a key.
    if (Text.contains(QChar(u'\0')))
        return TKind::Other;
    const QStringView text = TrimBlanks(Text);
    if (text.isEmpty() || text.front() == u';' || text.front() == u'#')
        return TKind::Other;
    // The closing bracket may stand anywhere after the opening one, so [A]=1 is a heading, not a
    // key.
    if (text.front() == u'[' && text.indexOf(u']') > 0)
        return TKind::Heading;
    return text.contains(u'=') ? TKind::Key : TKind::Other;
}

QString TProfileLine::Name() const
{
    const QStringView text = TrimBlanks(Text);
    // A "[" without "]" opens no heading; such a line can still be a key.
    const qsizetype close = text.startsWith(u'[') ? text.indexOf(u']') : -1;
    if (close > 0)
        return TrimBlanks(text.sliced(1, close - 1)).toString();
    // Needs a line with an equals sign, as Kind ensures for a key: without one indexOf gives -1,
    // which first() does not accept.
    return TrimBlanks(text.first(text.indexOf(u'='))).toString();
}

QString TProfileLine::Value() const
{
    // The first equals sign splits the line, so a=b=c has the value b=c. Trimming comes before the
    // quote test, so blanks inside the quotes are kept.
    QStringView value = TrimBlanks(QStringView(Text).sliced(Text.indexOf(u'=') + 1));
    if (IsWhollyQuoted(value))
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

std::optional<TProfileFile> TProfileFile::Decode(const QByteArray& bytes)
{
    TProfileFile file;
    std::optional<QString> text;
    if (bytes.startsWith("\xFF\xFE")) {
        file.m_encoding = TTextEncoding::Utf16LE;
        text = DecodeUtf16(QByteArrayView(bytes).sliced(2), true);
    } else if (bytes.startsWith("\xFE\xFF")) {
        file.m_encoding = TTextEncoding::Utf16BE;
        text = DecodeUtf16(QByteArrayView(bytes).sliced(2), false);
    } else {
        const bool mark = bytes.startsWith("\xEF\xBB\xBF");
        file.m_encoding = mark ? TTextEncoding::Utf8Bom : TTextEncoding::Utf8;
        const QByteArrayView body = QByteArrayView(bytes).sliced(mark ? 3 : 0);
        // Only text that encodes back to the same bytes is text: anything else would come
        // back changed from the next write.
        QString decoded = QString::fromUtf8(body);
        if (decoded.toUtf8() == body)
            text = std::move(decoded);
    }
    if (!text)
        return std::nullopt;

    bool endSeen = false;
    qsizetype start = 0;
    const qsizetype size = text->size();
    while (start < size) {
        qsizetype at = start;
        while (at < size && (*text)[at] != u'\n' && (*text)[at] != u'\r')
            ++at;
        qsizetype endLength = 0;
        // CR LF counts as one end of length 2, a lone CR or LF as 1, and 0 means the text ran out,
        // which leaves the last line with an empty End.
        if (at < size)
            endLength = (*text)[at] == u'\r' && at + 1 < size && (*text)[at + 1] == u'\n' ? 2 : 1;
        TProfileLine line{text->sliced(start, at - start), text->sliced(at, endLength)};
        // The first end found sets the style for lines added later, even when the file mixes
        // styles.
        if (!endSeen && endLength > 0) {
            endSeen = true;
            file.m_lineEnd = line.End == u"\r\n" ? TLineEnd::CrLf
                             : line.End == u"\r" ? TLineEnd::Cr
                                                 : TLineEnd::Lf;
        }
        file.m_lines.append(std::move(line));
        start = at + endLength;
    }
    return file;
}

QByteArray TProfileFile::Encode() const
{
    QString text;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const TProfileLine& line = m_lines[i];
        text += line.Text + line.End;
        // In a file that mixes line ends, a lone CR that lines added or removed have put
        // before an empty LF line would swallow it as one CR LF.
        if (line.End == u"\r" && i + 1 < m_lines.size() && m_lines[i + 1].Text.isEmpty() &&
            m_lines[i + 1].End.startsWith(u'\n'))
            text += u'\n';
    }
    switch (m_encoding) {
    case TTextEncoding::Utf16LE:
        return "\xFF\xFE" + EncodeUtf16(text, true);
    case TTextEncoding::Utf16BE:
        return "\xFE\xFF" + EncodeUtf16(text, false);
    case TTextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TTextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

// Heading is the index of the matching heading, and End is one past the section's last line. With
// the lines [A], x=1, [B], looking for A gives 0 and 2.
TProfileFile::TRange TProfileFile::FindSection(const QString& section) const
{
    TRange range;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].Kind() != TProfileLine::TKind::Heading)
            continue;
        // Tested before the name, so the next heading closes the range whatever it is called, a
        // repeat of the same name included.
        if (range.Heading >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(m_lines[i].Name(), section))
            range.Heading = i;
    }
    if (range.Heading >= 0)
        range.End = m_lines.size();
    return range;
}

QList<TProfileFile::TKey> TProfileFile::Keys(const QString& section) const
{
    QList<TKey> keys;
    const TRange range = FindSection(section);
    for (qsizetype i = range.Heading + 1; i < range.End; ++i) {
        if (m_lines[i].Kind() == TProfileLine::TKind::Key)
            keys.append(TKey{m_lines[i].Name(), m_lines[i].Value()});
    }
    return keys;
}

std::optional<QString> TProfileFile::Value(const QString& section, const QString& key) const
{
    const TRange range = FindSection(section);
    for (qsizetype i = range.Heading + 1; i < range.End; ++i) {
        const TProfileLine& line = m_lines[i];
        // A key with nothing behind its equals sign returns an empty string, which callers can
        // tell from the nullopt of a missing key.
        if (line.Kind() == TProfileLine::TKind::Key && SameName(line.Name(), key))
            return line.Value();
    }
    return std::nullopt;
}

QString TProfileFile::NewLineEnd() const
{
    switch (m_lineEnd) {
    case TLineEnd::CrLf:
        return u"\r\n"_s;
    case TLineEnd::Cr:
        return u"\r"_s;
    case TLineEnd::Lf:
        break;
    }
    return u"\n"_s;
}

void TProfileFile::Append(const QStringList& texts)
{
    const QString end = NewLineEnd();
    // A last line without an end would otherwise run together with the first added one.
    if (!m_lines.isEmpty() && m_lines.back().End.isEmpty())
        m_lines.back().End = end;
    for (const QString& text : texts)
        m_lines.append(TProfileLine{text, end});
}

void TProfileFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    const TRange range = FindSection(section);
    if (range.Heading < 0) {
        Append({u'[' + section + u']', KeyLine(key, value)});
        return;
    }
    for (qsizetype i = range.Heading + 1; i < range.End; ++i) {
        TProfileLine& line = m_lines[i];
        if (line.Kind() != TProfileLine::TKind::Key || !SameName(line.Name(), key))
            continue;
        // Comparing the read value first leaves a line alone, spacing and quotes included, when it
        // already means the same; a changed line keeps the spelling of its name.
        if (line.Value() != value)
            line.Text = KeyLine(line.Name(), value);
        return;
    }
    // Steps back over trailing blank lines but never past the heading. With [A], x=1, a blank line
    // and [B], End is 3 and the new key goes to index 2, above the blank.
    qsizetype after = range.End - 1;
    while (after > range.Heading && TrimBlanks(m_lines[after].Text).isEmpty())
        --after;
    if (m_lines[after].End.isEmpty())
        m_lines[after].End = NewLineEnd();
    m_lines.insert(after + 1, TProfileLine{KeyLine(key, value), NewLineEnd()});
}

void TProfileFile::ReplaceKeys(const QString& section, const QList<TKey>& keys,
                               const QList<std::optional<TKey>>& readAs)
{
    const TRange found = FindSection(section);
    // With readings at hand, the merge keeps the lines that still hold; otherwise the section's
    // key lines all give way to the new ones.
    if (!readAs.isEmpty() && found.Heading >= 0) {
        MergeKeys(found, keys, readAs);
        return;
    }
    QStringList texts;
    for (const TKey& key : keys)
        texts.append(KeyLine(key.Name, key.Value));
    const TRange range = FindSection(section);
    if (range.Heading < 0) {
        texts.prepend(u'[' + section + u']');
        Append(texts);
        return;
    }

    // One pass that copies, so that a table of thousands of keys costs no shifting.
    QList<TProfileLine> lines;
    lines.reserve(m_lines.size() + texts.size());
    // Clearing texts makes this add the keys once: the section's first key line is replaced by
    // them, and later key lines find nothing left to add and are dropped.
    const auto insertKeys = [&] {
        if (!lines.isEmpty() && lines.back().End.isEmpty())
            lines.back().End = NewLineEnd();
        for (const QString& text : texts)
            lines.append(TProfileLine{text, NewLineEnd()});
        texts.clear();
    };
    // Without keys, the new ones follow the section's last line that is not blank.
    qsizetype lastText = range.Heading;
    for (qsizetype i = range.Heading + 1; i < range.End; ++i) {
        if (!TrimBlanks(m_lines[i].Text).isEmpty())
            lastText = i;
    }
    bool hasKeys = false;
    for (qsizetype i = range.Heading + 1; i < range.End && !hasKeys; ++i)
        hasKeys = m_lines[i].Kind() == TProfileLine::TKind::Key;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const bool inSection = i > range.Heading && i < range.End;
        if (inSection && m_lines[i].Kind() == TProfileLine::TKind::Key) {
            insertKeys();
            continue;
        }
        lines.append(std::move(m_lines[i]));
        if (!hasKeys && i == lastText)
            insertKeys();
    }
    m_lines = std::move(lines);
}

// The k-th entry of readAs belongs to the section's k-th key line. A line whose reading is matched
// to a key keeps its exact text, one without a reading stays where it is, and the others are
// dropped; keys without a line are written in order between the kept ones.
void TProfileFile::MergeKeys(TRange range, const QList<TKey>& keys,
                             const QList<std::optional<TKey>>& readAs)
{
    // The longest run of the lines' readings that the keys keep in order, by a table of
    // common suffixes: a table of start addresses holds tens of lines.
    const qsizetype n = readAs.size();
    const qsizetype m = keys.size();
    const auto same = [&](qsizetype line, qsizetype key) {
        return readAs[line] && readAs[line]->Name == keys[key].Name &&
               readAs[line]->Value == keys[key].Value;
    };
    std::vector<std::vector<qsizetype>> common(size_t(n + 1),
                                               std::vector<qsizetype>(size_t(m + 1)));
    // Filled from the back because a cell needs the next row and the next column; the extra row
    // and column stay zero. Readings A, B, C against keys A, C, D give 2 in the first cell.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            common[size_t(i)][size_t(j)] = same(i, j) ? common[size_t(i + 1)][size_t(j + 1)] + 1
                                                      : std::max(common[size_t(i + 1)][size_t(j)],
                                                                 common[size_t(i)][size_t(j + 1)]);
        }
    }
    std::vector<qsizetype> keptAs(size_t(n), -1); // the key a kept line reads as
    // Walks the table forward. In that example A pairs with key 0, B is skipped because 1 beats 0,
    // and C pairs with key 1, so keptAs is 0, -1, 1.
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (same(i, j)) {
            keptAs[size_t(i)] = j;
            ++i;
            ++j;
        } else if (common[size_t(i + 1)][size_t(j)] >= common[size_t(i)][size_t(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }

    QList<TProfileLine> lines;
    lines.reserve(m_lines.size() + keys.size());
    qsizetype next = 0; // the first key not written yet
    const auto writeKeysBefore = [&](qsizetype end) {
        if (next < end && !lines.isEmpty() && lines.back().End.isEmpty())
            lines.back().End = NewLineEnd();
        for (; next < end; ++next)
            lines.append(TProfileLine{KeyLine(keys[next].Name, keys[next].Value), NewLineEnd()});
    };
    qsizetype lastKey = -1;
    for (qsizetype i = range.Heading + 1; i < range.End; ++i) {
        if (m_lines[i].Kind() == TProfileLine::TKind::Key)
            lastKey = i;
    }
    qsizetype keyLine = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const bool inSection = i > range.Heading && i < range.End;
        if (inSection && m_lines[i].Kind() == TProfileLine::TKind::Key) {
            const qsizetype k = keyLine++;
            if (k < n && keptAs[size_t(k)] >= 0) {
                // Keys ordered before this one go in first; then next moves past the key this line
                // stands for, so that it is not written twice.
                writeKeysBefore(keptAs[size_t(k)]);
                ++next;
                lines.append(std::move(m_lines[i]));
            } else if (!readAs.value(k)) {
                // value(k) gives nullopt past the end of the list, so key lines beyond the
                // readings are kept as well.
                lines.append(std::move(m_lines[i]));
            }
            // The remaining keys follow the last key line at once, so they stay inside the
            // section: in the example B is dropped and D lands behind C.
            if (i == lastKey)
                writeKeysBefore(m);
            continue;
        }
        lines.append(std::move(m_lines[i]));
    }
    writeKeysBefore(m);
    m_lines = std::move(lines);
}

// A CR or LF would split the line on the next read, and a NUL would stop it from being taken for a
// key. Outer blanks and quotes are no obstacle, since StoredValue wraps them.
bool IsStorableValue(const QString& value)
{
    return !value.contains(u'\n') && !value.contains(u'\r') && !value.contains(QChar(u'\0'));
}
