#include "startsearch.h"

#include "firmwareimage.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

constexpr int kPageBits = 12;
constexpr size_t kPageCount = size_t(1) << (32 - kPageBits);
// Pages whose gathered votes are split into the finer step's starts: a page's votes are the
// sum of its starts', so a start that wins was in one of the pages with the most votes.
constexpr size_t kPagesRefined = 64;

// Sorts in three passes of 11 bits; several times faster than a comparison sort of the
// millions of words a large image holds.
void RadixSort(std::vector<quint32>& values)
{
    std::vector<quint32> buffer(values.size());
    for (int shift = 0; shift < 32; shift += 11) {
        size_t counts[2049] = {};
        for (const quint32 v : values)
            ++counts[((v >> shift) & 2047) + 1];
        for (size_t i = 1; i < 2049; ++i)
            counts[i] += counts[i - 1];
        for (const quint32 v : values)
            buffer[counts[(v >> shift) & 2047]++] = v;
        values.swap(buffer);
    }
}

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Values grouped by their low bits (the step's remainder), each group ascending. Words are
// kept rotated so that one sort both groups and orders them; strings by a counting sort.
class TGroups
{
public:
    TGroups(std::vector<quint32>& words, const std::vector<quint32>& strings, int stepBits)
        : m_bits(stepBits), m_words(words)
    {
        const quint32 groups = quint32(1) << m_bits;
        for (quint32& w : m_words)
            w = std::rotr(w, m_bits);
        RadixSort(m_words);
        m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
        for (quint32& w : m_words)
            w = std::rotl(w, m_bits);
        m_wordStart.assign(groups + 1, 0);
        for (const quint32 w : m_words)
            ++m_wordStart[(w & (groups - 1)) + 1];
        m_stringStart.assign(groups + 1, 0);
        for (const quint32 o : strings)
            ++m_stringStart[(o & (groups - 1)) + 1];
        for (quint32 g = 0; g < groups; ++g) {
            m_wordStart[g + 1] += m_wordStart[g];
            m_stringStart[g + 1] += m_stringStart[g];
        }
        m_strings.resize(strings.size());
        std::vector<size_t> fill(m_stringStart.begin(), m_stringStart.end() - 1);
        for (const quint32 o : strings)
            m_strings[fill[o & (groups - 1)]++] = o;
    }

    quint32 Count() const { return quint32(1) << m_bits; }
    const quint32* WordsBegin(quint32 g) const { return m_words.data() + m_wordStart[g]; }
    const quint32* WordsEnd(quint32 g) const { return m_words.data() + m_wordStart[g + 1]; }
    const quint32* StringsBegin(quint32 g) const { return m_strings.data() + m_stringStart[g]; }
    const quint32* StringsEnd(quint32 g) const { return m_strings.data() + m_stringStart[g + 1]; }

private:
    int m_bits;
    std::vector<quint32>& m_words;
    std::vector<size_t> m_wordStart;
    std::vector<quint32> m_strings;
    std::vector<size_t> m_stringStart;
};

// Votes of every pair whose difference is a multiple of the step, gathered per page. For one
// word the strings' votes land within the image's size of pages, so they stay in the cache.
bool CountPageVotes(const TGroups& groups, std::vector<quint32>& votes,
                    const std::atomic<bool>* stop)
{
    for (quint32 g = 0; g < groups.Count(); ++g) {
        const quint32* stringsBegin = groups.StringsBegin(g);
        const quint32* stringsEnd = groups.StringsEnd(g);
        if (stringsBegin == stringsEnd)
            continue;
        const quint32* last = stringsBegin;
        for (const quint32* w = groups.WordsBegin(g); w != groups.WordsEnd(g); ++w) {
            // Words ascend, so the strings at or below each one only grow in number: a start
            // below 0 is none.
            while (last != stringsEnd && *last <= *w)
                ++last;
            for (const quint32* o = stringsBegin; o != last; ++o)
                ++votes[(*w - *o) >> kPageBits];
        }
        if (Stopped(stop))
            return false;
    }
    return true;
}

// Exact counts of the step's starts within one page.
std::vector<int> CountStartsInPage(const TGroups& groups, quint32 page, int stepBits)
{
    std::vector<int> counts(size_t(1) << (kPageBits - stepBits), 0);
    const quint64 pageStart = quint64(page) << kPageBits;
    for (quint32 g = 0; g < groups.Count(); ++g) {
        const quint32* wordsBegin = groups.WordsBegin(g);
        const quint32* wordsEnd = groups.WordsEnd(g);
        for (const quint32* o = groups.StringsBegin(g); o != groups.StringsEnd(g); ++o) {
            const quint64 low = pageStart + *o;
            if (low > 0xFFFFFFFFu)
                break;
            const quint32* w = std::lower_bound(wordsBegin, wordsEnd, quint32(low));
            for (; w != wordsEnd && *w - low < (quint64(1) << kPageBits); ++w)
                ++counts[size_t((*w - low) >> stepBits)];
        }
    }
    return counts;
}

void Consider(TStartSearchResult& result, qint64 start, int matched)
{
    if (matched > result.Best.Matched || result.Best.Start < 0) {
        if (result.Best.Start >= 0)
            result.RunnerUp = result.Best;
        result.Best = {start, matched};
    } else if (matched > result.RunnerUp.Matched || result.RunnerUp.Start < 0) {
        result.RunnerUp = {start, matched};
    }
}

} // namespace

bool IsStartSearchStep(qint64 step)
{
    return step >= 4 && step <= kStartSearchPage && std::has_single_bit(quint64(step));
}

TStartSearchResult SearchStart(TFirmwareImage& image, qint64 step, const std::atomic<bool>* stop)
{
    TStartSearchResult result;
    if (!IsStartSearchStep(step))
        step = kStartSearchPage;
    const int stepBits = std::countr_zero(quint64(step));
    const TGroups groups(image.Words(), image.StringOffsets(), stepBits);

    std::vector<quint32> votes(kPageCount, 0);
    if (!CountPageVotes(groups, votes, stop)) {
        result.Stopped = true;
        return result;
    }
    if (step == kStartSearchPage) {
        for (size_t page = 0; page < kPageCount; ++page) {
            if (votes[page] > 0)
                Consider(result, qint64(page) << kPageBits, int(votes[page]));
        }
        return result;
    }

    std::vector<quint32> pages(kPageCount);
    for (size_t page = 0; page < kPageCount; ++page)
        pages[page] = quint32(page);
    const size_t refined = std::min(kPagesRefined, kPageCount);
    std::partial_sort(pages.begin(), pages.begin() + qsizetype(refined + 1), pages.end(),
                      [&votes](quint32 a, quint32 b) {
                          return votes[a] != votes[b] ? votes[a] > votes[b] : a < b;
                      });
    std::vector<TStartCandidate> found;
    for (size_t i = 0; i < refined; ++i) {
        if (votes[pages[i]] == 0)
            break;
        const std::vector<int> counts = CountStartsInPage(groups, pages[i], stepBits);
        for (size_t k = 0; k < counts.size(); ++k) {
            if (counts[k] > 0)
                found.push_back(
                    {(qint64(pages[i]) << kPageBits) + qint64(k << stepBits), counts[k]});
        }
        if (Stopped(stop)) {
            result.Stopped = true;
            return result;
        }
    }
    for (const TStartCandidate& c : found)
        Consider(result, c.Start, c.Matched);
    // Within the best's page, starts a few records off echo tables of equal-sized entries;
    // the runner-up is the best start of any other page.
    result.RunnerUp = {};
    for (const TStartCandidate& c : found) {
        if ((c.Start >> kPageBits) != (result.Best.Start >> kPageBits) &&
            c.Matched > result.RunnerUp.Matched)
            result.RunnerUp = c;
    }
    return result;
}
