#include "startcheck/startsearch.h"

#include "startcheck/firmwareimage.h"
#include "startcheck/startvotes.h"
#include "work/stoprequest.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A generated image of random code and literal pools needs about 5 per byte at pages, and
// the search in the likely byte order takes a quarter.
constexpr quint64 kPairsPerByte = 32;
constexpr quint64 kMinPairs = quint64(1) << 22;
// The best starts of distinct pages, from which the runner-up is taken.
constexpr size_t kCandidatesKept = 16;
// The step of the starts around the best that the search counts whatever its own: any
// that an image may lie at.
constexpr qint64 kAutoAroundStep = 4;
// Pages whose starts are counted exactly: for a thinned search by pages, and for a finer
// step (a page's votes are the sum of its starts', so a start that wins was in one of the
// pages with the most votes).
constexpr size_t kPagesRecounted = 8;
constexpr size_t kPagesRefined = 16;

bool Better(const TStartCandidate& a, const TStartCandidate& b)
{
    return b.Start < 0 || a.Matched > b.Matched || (a.Matched == b.Matched && a.Start < b.Start);
}

// The best start of each of the pages that have the best starts, best first.
class TCandidates
{
public:
    void Add(const TStartCandidate& c)
    {
        if (m_list.size() == kCandidatesKept && !Better(c, m_list.back()))
            return;
        const auto samePage = [&c](const TStartCandidate& other) {
            return (other.Start >> kStartPageBits) == (c.Start >> kStartPageBits);
        };
        const auto same = std::find_if(m_list.begin(), m_list.end(), samePage);
        if (same != m_list.end()) {
            if (!Better(c, *same))
                return;
            m_list.erase(same);
        }
        m_list.insert(std::upper_bound(m_list.begin(), m_list.end(), c, Better), c);
        if (m_list.size() > kCandidatesKept)
            m_list.pop_back();
    }
    const std::vector<TStartCandidate>& List() const { return m_list; }

private:
    std::vector<TStartCandidate> m_list;
};

// Cleared votes. They stay with the thread: a fresh count for each search would cost more
// in page faults than a small dump's whole search.
TPageVotes& ClearedVotes()
{
    thread_local TPageVotes votes;
    votes.Clear();
    return votes;
}

// The pages with the most votes, most first.
std::vector<quint32> TopPages(const TPageVotes& votes, size_t count)
{
    std::vector<std::pair<quint32, quint32>> top; // votes, page
    const auto more = [](const auto& a, const auto& b) { return a.first > b.first; };
    votes.ForEach([&](quint32 page, quint32 n) {
        if (top.size() == count && n <= top.back().first)
            return;
        if (top.size() == count)
            top.pop_back();
        const std::pair<quint32, quint32> entry{n, page};
        top.insert(std::upper_bound(top.begin(), top.end(), entry, more), entry);
    });
    std::vector<quint32> pages;
    for (const auto& entry : top)
        pages.push_back(entry.second);
    return pages;
}

// The search in one byte order. Each step costs at most the budget it is given in pairs of
// word and string for its votes, and as much again for counting starts one by one.
class TSearch
{
public:
    TSearch(TFirmwareImage& image, TByteOrder order, TSearchWork& work)
        : m_image(image), m_order(order), m_words(image.Words(order)),
          m_strings(image.StringOffsets()), m_work(work)
    {}

    // Adds the best starts of the step to the candidates; false when stopped.
    bool Search(qint64 step, quint64 budget)
    {
        if (!Group(step))
            return false;
        const TWordGroups& words = *m_groups;
        const std::vector<quint32> sample = StringsWithinBudget(words, m_strings, budget);
        TPageVotes& votes = ClearedVotes();
        if (!AddPageVotes(words, sample, votes, m_work))
            return false;
        if (step == kStartSearchPage && sample.size() == m_strings.size()) {
            // Each page holds one start, and its votes are its count.
            votes.ForEach([this](quint32 page, quint32 n) {
                m_found.Add({qint64(page) << kStartPageBits, int(n)});
            });
            return true;
        }
        if (step == kStartSearchPage) {
            for (const quint32 page : TopPages(votes, kPagesRecounted)) {
                const qint64 start = qint64(page) << kStartPageBits;
                m_found.Add({start, CountMatchedAt(words, m_strings, quint64(start), m_work)});
            }
            return !m_work.Stopped();
        }
        return CountPages(TopPages(votes, kPagesRefined), budget);
    }

    // Adds every start of a step finer than a page in the pages around start. A table of
    // equal-sized entries points, from a start whole entries off its own, to other entries'
    // strings: when the image lies off the step, such an echo can lead the step's starts
    // with the true start a few pages away.
    bool SearchAround(qint64 start, qint64 step, quint64 budget)
    {
        if (!Group(step))
            return false;
        const qint64 page = start >> kStartPageBits;
        std::vector<quint32> pages;
        for (qint64 p = page - kNeighbourPages; p <= page + kNeighbourPages; ++p) {
            if (p >= 0 && p < (qint64(1) << (32 - kStartPageBits)))
                pages.push_back(quint32(p));
        }
        return CountPages(pages, budget);
    }

    // The best start, its neighbours and the runner-up by the strings it explains on its
    // own; false when stopped.
    bool Judge(TStartSearchResult& result)
    {
        result = {};
        result.BigEndian = m_order == TByteOrder::Big;
        m_plainRunnerUp = 0;
        const std::vector<TStartCandidate>& list = m_found.List();
        if (list.empty())
            return true;
        result.Best = list.front();
        result.NeighbourBest = CountAround(m_image, m_order, result.Best.Start).NeighbourBest;
        if (list.size() > 1)
            m_plainRunnerUp = list[1].Matched;
        const std::vector<quint64> explained =
            ExplainedStrings(*m_groups, m_strings, quint64(result.Best.Start));
        for (size_t i = 1; i < list.size(); ++i) {
            // A start explains on its own at most what it explains.
            if (result.RunnerUp.Start >= 0 && list[i].Matched < result.RunnerUp.Matched)
                break;
            const TStartCandidate own{list[i].Start,
                                      CountMatchedAt(*m_groups, m_strings, quint64(list[i].Start),
                                                     m_work, result.Best.Start, &explained)};
            if (Better(own, result.RunnerUp))
                result.RunnerUp = own;
        }
        return !m_work.Stopped();
    }

    // Whether the best leads the others, echoes counted: a best that is itself an echo of a
    // start the step does not reach leads other echoes of it by little.
    bool LeadsPlainly(const TStartSearchResult& result) const
    {
        return IsConfident(result) && StandsOut(result.Best.Matched, m_plainRunnerUp);
    }

private:
    // False when stopped.
    bool Group(qint64 step)
    {
        if (m_groups && m_groups->Step() == step)
            return true;
        m_groups.reset();
        m_groups.emplace(m_words, step, &m_work);
        return !m_work.Stopped();
    }

    // Adds every start of the groups' step in the pages. A page's starts cost what the
    // words near its strings number, which a range full of words makes a million times a
    // string: the pages are counted within the budget, and the one it ends in is left out.
    // False when stopped.
    bool CountPages(const std::vector<quint32>& pages, quint64 budget)
    {
        const TWordGroups& words = *m_groups;
        m_work.LimitTo(budget);
        for (const quint32 page : pages) {
            const std::vector<int> counts = CountStartsInPage(words, m_strings, page, m_work);
            if (m_work.Exhausted())
                break;
            for (size_t k = 0; k < counts.size(); ++k) {
                if (counts[k] > 0)
                    m_found.Add(
                        {(qint64(page) << kStartPageBits) + qint64(k) * words.Step(), counts[k]});
            }
        }
        m_work.Unlimit();
        return !m_work.Stopped();
    }

    const TFirmwareImage& m_image;
    const TByteOrder m_order;
    std::vector<quint32>& m_words;
    const std::vector<quint32>& m_strings;
    TSearchWork& m_work;
    std::optional<TWordGroups> m_groups;
    TCandidates m_found;
    int m_plainRunnerUp = 0;
};

} // namespace

bool StandsOut(int matched, int other)
{
    return matched >= kMinMatchedStrings && matched >= kStandOutRatio * other;
}

quint64 StartSearchBudget(qint64 size)
{
    return std::max(kMinPairs, quint64(std::max<qint64>(size, 0)) * kPairsPerByte);
}

bool IsConfident(const TStartSearchResult& result)
{
    return StandsOut(result.Best.Matched, result.RunnerUp.Matched) &&
           StandsOut(result.Best.Matched, result.NeighbourBest);
}

TNeighbourhood CountAround(const TFirmwareImage& image, TByteOrder order, qint64 start)
{
    const std::vector<int> counts =
        image.CountMatched(order, start - kNeighbourPages * kStartSearchPage, kStartSearchPage,
                           2 * kNeighbourPages + 1);
    TNeighbourhood around;
    around.Matched = counts[kNeighbourPages];
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i != size_t(kNeighbourPages))
            around.NeighbourBest = std::max(around.NeighbourBest, counts[i]);
    }
    return around;
}

bool IsStartSearchStep(qint64 step)
{
    return step >= 4 && step <= kStartSearchPage && std::has_single_bit(quint64(step));
}

TStartSearchResult SearchStart(TFirmwareImage& image, qint64 step, const TStopRequest* stop)
{
    const bool automatic = !IsStartSearchStep(step);
    const qint64 first = automatic ? kStartSearchPage : step;
    const quint64 budget = StartSearchBudget(image.Size());
    TSearchWork work(stop);
    TSearch searches[] = {{image, TByteOrder::Little, work}, {image, TByteOrder::Big, work}};
    TStartSearchResult results[2];
    const auto pass = [&](int order, qint64 at, quint64 share) {
        TSearch& search = searches[order];
        TStartSearchResult& result = results[order];
        if (!search.Search(at, share) || !search.Judge(result))
            return false;
        if (result.Best.Start < 0)
            return true;
        return search.SearchAround(result.Best.Start, kAutoAroundStep, share / 2) &&
               search.Judge(result);
    };
    const auto searchAll = [&] {
        // A thin search in both orders tells which one holds the image's pointers: read in
        // the other, the words are scrambled and explain next to nothing.
        for (int order = 0; order < 2; ++order) {
            if (!searches[order].Search(first, budget / 32) ||
                !searches[order].Judge(results[order]))
                return false;
        }
        const int likely = results[1].Best.Matched > results[0].Best.Matched ? 1 : 0;
        if (!pass(likely, first, budget / 4))
            return false;
        if (searches[likely].LeadsPlainly(results[likely]))
            return true;
        if (!pass(1 - likely, first, budget / 4))
            return false;
        if (!automatic || searches[1 - likely].LeadsPlainly(results[1 - likely]))
            return true;
        return pass(0, kAutoRefineStep, budget / 8) && pass(1, kAutoRefineStep, budget / 8);
    };
    TStartSearchResult result;
    if (searchAll()) {
        // The order whose pointers hit more strings; little-endian when neither does.
        result = results[results[1].Best.Matched > results[0].Best.Matched ? 1 : 0];
    } else {
        result.Stopped = true;
    }
    result.Work = work.Done();
    return result;
}
