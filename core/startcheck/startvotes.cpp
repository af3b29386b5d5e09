#include "startcheck/startvotes.h"

#include <algorithm>
#include <bit>

namespace {

// Sorts in three passes of 11 bits; several times faster than a comparison sort of the
// millions of words a large image holds. False when stopped.
bool RadixSort(std::vector<quint32>& values, TSearchWork* work)
{
    std::vector<quint32> buffer(values.size());
    for (int shift = 0; shift < 32; shift += 11) {
        if (work && work->LookAtStop())
            return false;
        size_t counts[2049] = {};
        for (const quint32 v : values)
            ++counts[((v >> shift) & 2047) + 1];
        for (size_t i = 1; i < 2049; ++i)
            counts[i] += counts[i - 1];
        for (const quint32 v : values)
            buffer[counts[(v >> shift) & 2047]++] = v;
        values.swap(buffer);
    }
    return true;
}

bool TestBit(const std::vector<quint64>& bits, quint64 at)
{
    return at / 64 < bits.size() && ((bits[at / 64] >> (at % 64)) & 1) != 0;
}

// A bit per address from start up to the image's last string under it for the words there:
// filled from each group's run in that span, one pass where a search per string would miss
// the cache each time. Sets high to the span's end.
std::vector<quint64> WordsInSpan(const TWordGroups& words, const std::vector<quint32>& strings,
                                 quint64 start, quint64& high, TSearchWork* work)
{
    high = strings.empty() ? start : std::min(start + strings.back() + 1, quint64(1) << 32);
    if (start >= high)
        return {};
    std::vector<quint64> bits(size_t((high - start + 63) / 64), 0);
    quint64 marked = 0;
    for (quint32 g = 0; g < words.Count(); ++g) {
        const quint32* w = std::lower_bound(words.Begin(g), words.End(g), start);
        for (; w != words.End(g) && *w < high; ++w, ++marked) {
            const quint64 at = *w - start;
            bits[at / 64] |= quint64(1) << (at % 64);
        }
    }
    if (work)
        work->Add(marked + words.Count());
    return bits;
}

} // namespace

TWordGroups::TWordGroups(std::vector<quint32>& words, qint64 step, TSearchWork* work)
    : m_bits(std::countr_zero(quint64(step))), m_words(words)
{
    m_start.assign(Count() + 1, 0);
    // Rotated, one sort both groups the words and orders each group.
    for (quint32& w : m_words)
        w = std::rotr(w, m_bits);
    if (!RadixSort(m_words, work))
        return;
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
    for (quint32& w : m_words)
        w = std::rotl(w, m_bits);
    for (const quint32 w : m_words)
        ++m_start[Group(w) + 1];
    for (quint32 g = 0; g < Count(); ++g)
        m_start[g + 1] += m_start[g];
}

std::vector<quint32> StringsWithinBudget(const TWordGroups& words,
                                         const std::vector<quint32>& strings, quint64 budget)
{
    quint64 total = 0;
    for (const quint32 o : strings)
        total += words.Size(words.Group(o));
    if (total <= budget)
        return strings;
    // Each string earns an equal share of the budget; one that costs more waits until the
    // shares saved by cheaper ones pay for it.
    std::vector<quint32> kept;
    const double share = double(budget) / double(strings.size());
    double saved = 0;
    for (const quint32 o : strings) {
        saved += share;
        const double cost = double(words.Size(words.Group(o)));
        if (cost <= saved) {
            kept.push_back(o);
            saved -= cost;
        }
    }
    return kept;
}

void TPageVotes::Clear()
{
    for (size_t block = 0; block < m_touched.size(); ++block) {
        if (m_touched[block] == 0)
            continue;
        std::fill_n(m_votes.begin() + qsizetype(block * kBlock), kBlock, 0);
        m_touched[block] = 0;
    }
}

bool AddPageVotes(const TWordGroups& words, const std::vector<quint32>& strings, TPageVotes& votes,
                  TSearchWork& work)
{
    // The strings grouped by remainder, ascending in each group.
    std::vector<size_t> start(words.Count() + 1, 0);
    for (const quint32 o : strings)
        ++start[words.Group(o) + 1];
    for (quint32 g = 0; g < words.Count(); ++g)
        start[g + 1] += start[g];
    std::vector<quint32> grouped(strings.size());
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (const quint32 o : strings)
        grouped[fill[words.Group(o)]++] = o;

    for (quint32 g = 0; g < words.Count(); ++g) {
        const quint32* stringsBegin = grouped.data() + start[g];
        const quint32* stringsEnd = grouped.data() + start[g + 1];
        if (stringsBegin == stringsEnd)
            continue;
        const quint32* last = stringsBegin;
        for (const quint32* w = words.Begin(g); w != words.End(g); ++w) {
            // Words ascend, so the strings at or below each one only grow in number: a start
            // below 0 is none. For one word the votes land within the image's size of pages,
            // so they stay in the cache.
            while (last != stringsEnd && *last <= *w)
                ++last;
            for (const quint32* o = stringsBegin; o != last; ++o)
                votes.Add((*w - *o) >> kStartPageBits);
            if (!work.Add(quint64(last - stringsBegin) + 1))
                return false;
        }
    }
    return true;
}

std::vector<int> CountStartsInPage(const TWordGroups& words, const std::vector<quint32>& strings,
                                   quint32 page, TSearchWork& work)
{
    const int stepBits = std::countr_zero(quint64(words.Step()));
    std::vector<int> counts(size_t(1) << (kStartPageBits - stepBits), 0);
    const quint64 pageStart = quint64(page) << kStartPageBits;
    for (const quint32 o : strings) {
        const quint64 low = pageStart + o;
        if (low > 0xFFFFFFFFu)
            break;
        const quint32 g = words.Group(low);
        const quint32* w = std::lower_bound(words.Begin(g), words.End(g), quint32(low));
        quint64 seen = 1;
        for (; w != words.End(g) && *w - low < (quint64(1) << kStartPageBits); ++w, ++seen)
            ++counts[size_t((*w - low) >> stepBits)];
        if (!work.Add(seen))
            break;
    }
    return counts;
}

int CountMatchedAt(const TWordGroups& words, const std::vector<quint32>& strings, quint64 start,
                   TSearchWork& work, qint64 besides, const std::vector<quint64>* explained)
{
    quint64 high = 0;
    const std::vector<quint64> bits = WordsInSpan(words, strings, start, high, &work);
    const qint64 shift = qint64(start) - besides;
    int hits = 0;
    for (const quint32 o : strings) {
        if (start + o >= high)
            break;
        if (!TestBit(bits, o))
            continue;
        // The word points to the string at o + shift under besides.
        if (explained && qint64(o) + shift >= 0 && TestBit(*explained, quint64(qint64(o) + shift)))
            continue;
        ++hits;
    }
    work.Add(strings.size());
    return hits;
}

std::vector<quint64> ExplainedStrings(const TWordGroups& words, const std::vector<quint32>& strings,
                                      quint64 start)
{
    quint64 high = 0;
    const std::vector<quint64> bits = WordsInSpan(words, strings, start, high, nullptr);
    std::vector<quint64> explained(strings.empty() ? 0 : strings.back() / 64 + 1, 0);
    for (const quint32 o : strings) {
        if (start + o < high && TestBit(bits, o))
            explained[o / 64] |= quint64(1) << (o % 64);
    }
    return explained;
}
