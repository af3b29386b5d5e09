#include "fs/filesystem.h"

#include "base/textrules.h"
#include "fs/fileerrors.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

// Where an entry's upper-cased name lies in the key text that all of a listing's keys share,
// and its first 16 bytes of units packed high to low, zeros after its end: most comparisons
// end on those, without a look into the key text, which a large folder's sort would mostly
// miss in the cache.
struct TSortKey
{
    quint64 Head[2];
    qsizetype Offset;
    qsizetype Length;
    qsizetype Index;
};

QChar UpperUnit(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : c;
    return c.isSurrogate() ? c : c.toUpper();
}

} // namespace

QString UndecodableNamesWarning(const QString& folder, int count)
{
    return QStringLiteral("Left out %1 name(s) in \"%2\" that are not valid UTF-8.")
        .arg(QString::number(count), folder);
}

int CompareUpperCased(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    // Neighbours in a listing mostly begin alike, unit for unit: skipped four at a time.
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a.utf16() + i, sizeof x);
        std::memcpy(&y, b.utf16() + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
        const char16_t x = UpperUnit(a[i]).unicode();
        const char16_t y = UpperUnit(b[i]).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool ListingOrderLess(QStringView a, QStringView b)
{
    const int c = CompareUpperCased(a, b);
    return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

namespace {

template <typename Unit> constexpr qsizetype kWordUnits = qsizetype(sizeof(quint64) / sizeof(Unit));
template <typename Unit>
constexpr qsizetype kHeadUnits = qsizetype(std::size(TSortKey{}.Head)) * kWordUnits<Unit>;

// The key of the name whose upper-cased units lie at offset in the key text; a head of bytes
// is read eight at a time.
template <typename Unit>
TSortKey KeyAt(const Unit* keyText, qsizetype offset, qsizetype length, qsizetype index)
{
    TSortKey key{{0, 0}, offset, length, index};
    const Unit* const first = keyText + offset;
    if constexpr (sizeof(Unit) == 1) {
        for (size_t word = 0; word < std::size(key.Head); ++word) {
            const qsizetype from = qsizetype(word) * 8;
            if (from >= length)
                break;
            uchar bytes[8] = {};
            std::memcpy(bytes, first + from, size_t(std::min<qsizetype>(length - from, 8)));
            key.Head[word] = qFromBigEndian<quint64>(bytes);
        }
    } else {
        for (qsizetype u = 0; u < std::min(length, kHeadUnits<Unit>); ++u) {
            const int shift = int(8 * sizeof(Unit) * (kWordUnits<Unit> - 1 - u % kWordUnits<Unit>));
            key.Head[u / kWordUnits<Unit>] |= quint64(first[u]) << shift;
        }
    }
    return key;
}

// Upper-cases n bytes of plain ASCII from in into out, eight at a time; false at a byte beyond
// ASCII.
bool UpperAsciiBytes(const char* in, qsizetype n, char* out)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kTop = kOnes * 0x80;
    for (; n >= 8; in += 8, out += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, in, sizeof word);
        if (word & kTop)
            return false;
        // A lower-case letter's top bit, shifted down, is the bit that makes it upper case.
        word ^= BytesWithin(word, 'a', 'z') >> 2;
        std::memcpy(out, &word, sizeof word);
    }
    for (; n > 0; --n) {
        const auto c = static_cast<unsigned char>(*in++);
        if (c >= 0x80)
            return false;
        *out++ = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return true;
}

// Sorts keys on the upper-cased names of the key text, ties by tieLess on their indices.
template <typename Unit, typename TieLess>
void SortKeys(std::vector<TSortKey>& keys, const Unit* keyText, TieLess tieLess)
{
    using TView = std::basic_string_view<Unit>;
    constexpr qsizetype kHead = kHeadUnits<Unit>;
    std::sort(keys.begin(), keys.end(), [keyText, &tieLess](const TSortKey& a, const TSortKey& b) {
        if (a.Head[0] != b.Head[0])
            return a.Head[0] < b.Head[0];
        if (a.Head[1] != b.Head[1])
            return a.Head[1] < b.Head[1];
        // Names have no NUL, so equal heads of a name shorter than a head mean equal keys.
        if (a.Length > kHead && b.Length > kHead) {
            const int c = TView(keyText + a.Offset + kHead, size_t(a.Length - kHead))
                              .compare(TView(keyText + b.Offset + kHead, size_t(b.Length - kHead)));
            if (c != 0)
                return c < 0;
        } else if (a.Length != b.Length) {
            return a.Length < b.Length;
        }
        return tieLess(a.Index, b.Index);
    });
}

// The keys of count names (nameAt(i) views the units of name i) in listing order, ties by
// tieLess on their indices. The keys are of Unit: each name's upper-cased units, all in one
// text, so that the upper-casing stays out of the comparisons and a listing of many names
// costs no string of its own per key. Keys of bytes serve names of plain ASCII, as nearly all
// are: they compare in the same order with memcmp, at half the memory a large folder's keys
// touch. Nothing when a name has a unit that Unit cannot hold.
template <typename Unit, typename NameAt, typename TieLess>
std::optional<std::vector<TSortKey>> SortedUpperKeys(qsizetype count, NameAt nameAt,
                                                     TieLess tieLess)
{
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i)
        total += nameAt(i).size();
    std::basic_string<Unit> upper(size_t(total), Unit{});
    std::vector<TSortKey> keys;
    keys.reserve(size_t(count));
    qsizetype offset = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto name = nameAt(i);
        Unit* out = upper.data() + offset;
        if constexpr (std::is_same_v<std::decay_t<decltype(name)>, QLatin1StringView>) {
            // Names as bytes, as a back end lists them: a large folder's worth each time.
            if (!UpperAsciiBytes(name.data(), name.size(), out))
                return std::nullopt;
        } else {
            for (const QChar c : name) {
                if (sizeof(Unit) == 1 && c.unicode() >= 0x80)
                    return std::nullopt;
                *out++ = Unit(UpperUnit(c).unicode());
            }
        }
        keys.push_back(KeyAt(upper.data(), offset, name.size(), i));
        offset += name.size();
    }
    SortKeys(keys, upper.data(), tieLess);
    return keys;
}

// Sorts entries on keys of Unit (see SortedUpperKeys); false, with entries untouched, when a
// name has a unit that Unit cannot hold.
template <typename Unit> bool SortOnUpperKeys(std::vector<TDirEntry>& entries)
{
    const std::optional<std::vector<TSortKey>> keys = SortedUpperKeys<Unit>(
        qsizetype(entries.size()),
        [&entries](qsizetype i) { return QStringView(entries[size_t(i)].Name); },
        [&entries](qsizetype a, qsizetype b) {
            return QStringView(entries[size_t(a)].Name)
                       .compare(QStringView(entries[size_t(b)].Name), Qt::CaseSensitive) < 0;
        });
    if (!keys)
        return false;
    // Each name is made anew in listing order, so that the names lie in memory in the order
    // the scans take them; left where the system's order put them, every later pass over a
    // large folder would miss the cache once per name.
    std::vector<TDirEntry> sorted;
    sorted.reserve(entries.size());
    for (const TSortKey& k : *keys) {
        TDirEntry& entry = entries[size_t(k.Index)];
        sorted.push_back(TDirEntry{QString(entry.Name.constData(), entry.Name.size()),
                                   entry.IsFolder, std::move(entry.Unknown)});
    }
    entries = std::move(sorted);
    return true;
}

} // namespace

void SortByListingOrder(std::vector<TDirEntry>& entries)
{
    if (!SortOnUpperKeys<char>(entries))
        SortOnUpperKeys<char16_t>(entries);
}

std::vector<qsizetype> AsciiListingOrder(const std::vector<QLatin1StringView>& names)
{
    const std::vector<TSortKey> keys =
        SortedUpperKeys<char>(
            qsizetype(names.size()), [&names](qsizetype i) { return names[size_t(i)]; },
            [&names](qsizetype a, qsizetype b) {
                return std::string_view(names[size_t(a)].data(), size_t(names[size_t(a)].size())) <
                       std::string_view(names[size_t(b)].data(), size_t(names[size_t(b)].size()));
            })
            .value();
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const TSortKey& k : keys)
        order.push_back(k.Index);
    return order;
}

TWriteResult TFileSystem::WriteChunk(TWriteFile& file, const char* data, qint64 len)
{
    return file.Write(data, len);
}

void TFileSystem::CheckStillStamped(const QString& path, quint64 identity, const TFileStamp& stamp,
                                    TStampedAct act) const
{
    const auto changed = [&path, act] {
        return act == TStampedAct::Save ? ChangedFileError(path) : ChangedBeforeDeleteError(path);
    };
    if (identity != stamp.Identity)
        throw changed();
    if (stamp.Content == 0)
        return;
    TFileStamp now;
    QByteArray bytes;
    try {
        bytes = ReadAll(path, &now);
    } catch (const TFileOpenError& e) {
        if (MeansNothingThere(e.Fault().Kind))
            throw changed();
        const TFileFault fault = FaultAt(path, e.Fault());
        if (act == TStampedAct::Save)
            throw CreateFileError(fault);
        throw DeleteFileError(fault);
    }
    if (now.Identity != stamp.Identity || ContentDigest(bytes) != stamp.Content)
        throw changed();
}

void TFileSystem::SaveFile(const QString& path, const QByteArray& content)
{
    TStagedSave save = StageSave(path, content);
    CommitSave(save);
}
