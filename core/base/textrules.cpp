#include "base/textrules.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/errors.h"
#include "base/paths.h"

namespace {

// Each unit below 0x80 to its digit value, -1 for what is no digit.
constexpr std::array<qint8, 128> kHexDigitValues = [] {
    std::array<qint8, 128> values{};
    for (int u = 0; u < 128; ++u) {
        const int upper = u & ~0x20;
        values[size_t(u)] = qint8(u >= '0' && u <= '9'           ? u - '0'
                                  : upper >= 'A' && upper <= 'F' ? upper - 'A' + 10
                                                                 : -1);
    }
    return values;
}();

int HexDigitValue(char16_t u)
{
    return u < 128 ? kHexDigitValues[u] : -1;
}

template <typename Char> bool TryReadHexUnits(const Char* p, qsizetype n, qint64& value)
{
    if (n == 0)
        return false;
    // Up to 15 digits cannot overflow, as no address a project file holds does; from there
    // on, checked before each further digit, so the sixteenth digit may set the top bit.
    constexpr qsizetype kSafeDigits = 15;
    constexpr qint64 kLastSafe = (qint64(1) << 60) - 1;
    quint64 result = 0;
    qsizetype i = 0;
    for (const qsizetype safe = std::min(n, kSafeDigits); i < safe; ++i) {
        const int d = HexDigitValue(char16_t(std::make_unsigned_t<Char>(p[i])));
        if (d < 0)
            return false;
        result = result * 16u + quint64(d);
    }
    for (; i < n; ++i) {
        const int d = HexDigitValue(char16_t(std::make_unsigned_t<Char>(p[i])));
        if (d < 0 || qint64(result) < 0 || qint64(result) > kLastSafe)
            return false;
        result = result * 16u + quint64(d);
    }
    value = qint64(result);
    return true;
}

} // namespace

bool TryReadHex(QStringView digits, qint64& value)
{
    return TryReadHexUnits(digits.utf16(), digits.size(), value);
}

namespace {

// Eight hex digits of bytes at once, the first the most significant: the writer puts every
// address so, and a scan reads a few per project file. False for anything that is not all
// digits.
bool TryReadEightHexBytes(const char* p, qint64& value)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kTop = kOnes * 0x80;
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    if (word & kTop)
        return false;
    const quint64 lower = word | kOnes * 0x20;
    const quint64 letters = BytesWithin(lower, 'a', 'f');
    if ((BytesWithin(word, '0', '9') | letters) != kTop)
        return false;
    // Each byte's value, then neighbouring ones joined, the first byte read becoming the top.
    quint64 x = qFromBigEndian((lower & kOnes * 0x0F) + (letters >> 7) * 9);
    x = ((x >> 4) | x) & 0x00FF00FF00FF00FFULL;
    x = ((x >> 8) | x) & 0x0000FFFF0000FFFFULL;
    x = ((x >> 16) | x) & 0x00000000FFFFFFFFULL;
    value = qint64(x);
    return true;
}

} // namespace

bool TryReadHex(QLatin1StringView digits, qint64& value)
{
    if (digits.size() == 8)
        return TryReadEightHexBytes(digits.data(), value);
    return TryReadHexUnits(digits.data(), digits.size(), value);
}

qint64 ReadHexStrict(QStringView digits)
{
    qint64 value = 0;
    if (!TryReadHex(digits, value))
        throw TNumberConversionError(
            QStringLiteral("'$%1' is not a valid integer value").arg(digits.toString()));
    return value;
}

QStringList CutCommaList(QStringView text)
{
    QStringList items;
    const qsizetype n = text.size();
    if (n == 0)
        return items;
    qsizetype i = 0;
    while (true) {
        QString item;
        if (i < n && text[i] == u'"') {
            // Quoted item; a missing closing quote lets it run to the end of the text.
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            items.append(item);
            if (i >= n)
                break;
            if (text[i] == u',') {
                ++i;
                if (i == n) {
                    items.append(QString());
                    break;
                }
                continue;
            }
            // Characters after the closing quote form an item of their own.
            item.clear();
        }
        const qsizetype comma = text.indexOf(u',', i);
        if (comma < 0) {
            item += text.mid(i);
            items.append(item);
            break;
        }
        item += text.mid(i, comma - i);
        items.append(item);
        i = comma + 1;
        if (i == n) {
            items.append(QString());
            break;
        }
    }
    return items;
}

QString JoinCommaList(const QStringList& items)
{
    QString out;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += u',';
        const QString& item = items[k];
        if (item.contains(u',') || item.contains(u'"')) {
            QString quoted = item;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"' + quoted + u'"';
        } else {
            out += item;
        }
    }
    return out;
}

QString LowerAZ(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return text;
}

QString TrimControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin).toString();
}

QString FormatAddress(qint64 value)
{
    // Every line the writer makes holds addresses: formatted here without arg().
    quint64 rest = static_cast<quint64>(value);
    char16_t digits[16];
    int count = 0;
    do {
        digits[15 - count++] = u"0123456789ABCDEF"[rest & 0xF];
        rest >>= 4;
    } while (rest != 0);
    while (count < 8)
        digits[15 - count++] = u'0';
    return QString::fromUtf16(digits + 16 - count, count);
}

QString RemoveExtension(const QString& name)
{
    const QStringView kept = RemoveExtension(QStringView(name));
    return kept.size() == name.size() ? name : kept.toString();
}

QStringView RemoveExtension(QStringView name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == u'.')
            return name.left(i);
        // "/" parts folders on Windows too, where Qt gives paths with it.
        if (c == kPathSep || c == u'/' || c == u':')
            break;
    }
    return name;
}

bool IsAscii(QStringView text)
{
    // Four code units at a time.
    const char16_t* p = text.utf16();
    qsizetype n = text.size();
    for (; n >= 4; p += 4, n -= 4) {
        quint64 units;
        std::memcpy(&units, p, sizeof units);
        if (units & 0xFF80FF80FF80FF80ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (*p >= 0x80)
            return false;
    }
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: every project file and every listed name passes here.
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}
