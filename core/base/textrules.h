#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Reads the digits of a "$"-prefixed hexadecimal text (the "$" itself not included):
// one or more digits of either case and nothing else, at most 16 significant ones.
// Sixteen significant digits with the top bit set give a negative value.
bool TryReadHex(QStringView digits, qint64& value);
// The same for digits held as bytes, each standing for the code unit of its value.
bool TryReadHex(QLatin1StringView digits, qint64& value);

// The same, raising TNumberConversionError that names the text "$" + digits.
qint64 ReadHexStrict(QStringView digits);

// Cuts a comma list strictly: blanks stay in their items, empty items are kept, and an
// item that begins with a double quote runs to its closing quote.
QStringList CutCommaList(QStringView text);

// Joins items with "," and quotes only those that hold a comma or a double quote, so that
// CutCommaList gives the same items back.
QString JoinCommaList(const QStringList& items);

// Lower-cases the 26 letters A-Z only; every other character stays as it is.
QString LowerAZ(QString text);

// Removes every character of code 32 or below from both ends.
QString TrimControls(QStringView text);

// Address notation of project files: upper-case hexadecimal, at least 8 digits.
QString FormatAddress(qint64 value);

// The name without its extension: everything from the last "." on, unless a path
// separator or ":" follows that dot.
QString RemoveExtension(const QString& name);
QStringView RemoveExtension(QStringView name);

// Whether every code unit or byte is below 0x80: such a text encodes and decodes as it
// stands, without a codec.
bool IsAscii(QStringView text);
bool IsAscii(QByteArrayView bytes);

// Eight bytes at once, each below 0x80: the top bit of each byte within [low, high], the
// others clear. Below 0x80 no byte carries into the next.
constexpr quint64 BytesWithin(quint64 word, unsigned low, unsigned high)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    return (word + kOnes * (0x80 - low)) & ~(word + kOnes * (0x80 - high - 1)) & kOnes * 0x80;
}
