// Cutting a comma list: without quotes it is a plain split at every comma, and joining any
// list of items and cutting the result gives the same items back.
#include "base/textrules.h"
#include "fuzzfailure.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// A single empty item joins to the empty text, which cuts to no item at all; normal-form
// lists never hold an empty item, so that one list is left out of the round trip.
bool CanRoundTrip(const QStringList& items)
{
    return !(items.size() == 1 && items.front().isEmpty());
}

void CheckRoundTrip(const QStringList& items)
{
    if (!CanRoundTrip(items))
        return;
    const QString joined = JoinCommaList(items);
    if (CutCommaList(joined) != items)
        FuzzFailure("joined items do not cut back the same:", joined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QStringList items = CutCommaList(text);
    if (text.isEmpty() != items.isEmpty())
        FuzzFailure("only the empty text gives no items:", text);
    if (!text.isEmpty() && !text.contains(u'"') && items != text.split(u','))
        FuzzFailure("a text without quotes is not split at every comma:", text);
    CheckRoundTrip(items);

    // The same text read as a list of items, one per line, commas and quotes inside them.
    if (!text.isEmpty())
        CheckRoundTrip(text.split(u'\n'));
    return 0;
}
