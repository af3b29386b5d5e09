// The hexadecimal conversion: the soft and the strict form agree with each other and with a
// plain reading of the rule (one or more hexadecimal digits, at most 16 significant ones),
// and a written address reads back as the same value.
#include "base/errors.h"
#include "base/textrules.h"
#include "fuzzfailure.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// The rule read plainly: leading zeros do not count, the rest must be 1 to 16 digits.
bool ExpectedHex(QStringView digits, qint64& value)
{
    if (digits.isEmpty())
        return false;
    quint64 result = 0;
    qsizetype significant = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        if (d < 0)
            return false;
        if (significant > 0 || d != 0)
            ++significant;
        if (significant > 16)
            return false;
        result = result * 16u + quint64(d);
    }
    value = qint64(result);
    return true;
}

// The first byte chooses how the rest becomes a text, so that both ASCII-heavy and arbitrary
// UTF-16 inputs are reached.
QString TextFrom(const uint8_t* data, size_t size)
{
    if (size == 0)
        return QString();
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype len = qsizetype(size - 1);
    if (data[0] & 1)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(rest), len / 2);
    return QString::fromUtf8(rest, len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString digits = TextFrom(data, size);

    qint64 soft = 0;
    const bool softOk = TryReadHex(digits, soft);
    qint64 expected = 0;
    const bool expectedOk = ExpectedHex(digits, expected);
    if (softOk != expectedOk || (softOk && soft != expected))
        FuzzFailure("TryReadHex disagrees with the rule for", digits);

    try {
        const qint64 strict = ReadHexStrict(digits);
        if (!softOk || strict != soft)
            FuzzFailure("ReadHexStrict disagrees with TryReadHex for", digits);
    } catch (const TNumberConversionError& e) {
        if (softOk)
            FuzzFailure("ReadHexStrict raised for a valid number", digits);
        if (!e.Message().contains(u'$' + digits))
            FuzzFailure("the conversion error does not name the text", e.Message());
    }

    if (softOk) {
        const QString written = FormatAddress(soft);
        qint64 back = 0;
        if (written.size() < 8 || !TryReadHex(written, back) || back != soft ||
            written != written.toUpper())
            FuzzFailure("a written address does not read back", written);
    }
    return 0;
}
