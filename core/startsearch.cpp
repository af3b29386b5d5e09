#include "startsearch.h"

#include "firmwareimage.h"
#include "startvotes.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A generated image of random code and literal pools needs about 5 per byte at pages.
constexpr quint64 kPairsPerByte = 16;
constexpr quint64 kMinPairs = quint64(1) << 22;
// The best starts of distinct pages, from which the runner-up is taken.
constexpr size_t kCandidatesKept = 16;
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

class TSearch
{
public:
    TSearch(TFirmwareImage& image, const TStopRequest* stop)
        : m_words(image.Words()), m_strings(image.StringOffsets()),
          m_budget(StartSearchBudget(image.Size())), m_work(stop)
    {}

    // Adds the best starts of the step to the candidates; false when stopped.
    bool Search(qint64 step)
    {
        m_groups.reset();
        m_groups.emplace(m_words, step);
        const TWordGroups& words = *m_groups;
        const std::vector<quint32> sample = StringsWithinBudget(words, m_strings, m_budget);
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
        // A page's starts cost what the words near its strings number, which a range full
        // of words makes a million times a string: the pages are counted within one budget,
        // and the one it ends in is left out.
        m_work.LimitTo(m_budget);
        for (const quint32 page : TopPages(votes, kPagesRefined)) {
            const std::vector<int> counts = CountStartsInPage(words, m_strings, page, m_work);
            if (m_work.Exhausted())
                break;
            for (size_t k = 0; k < counts.size(); ++k) {
                if (counts[k] > 0)
                    m_found.Add({(qint64(page) << kStartPageBits) + qint64(k) * step, counts[k]});
            }
        }
        m_work.Unlimit();
        return !m_work.Stopped();
    }

    // The best start and the runner-up by the strings it explains on its own; false when
    // stopped.
    bool Judge(TStartSearchResult& result)
    {
        result = {};
        const std::vector<TStartCandidate>& list = m_found.List();
        if (list.empty())
            return true;
        result.Best = list.front();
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

    quint64 Work() const { return m_work.Done(); }

private:
    std::vector<quint32>& m_words;
    const std::vector<quint32>& m_strings;
    const quint64 m_budget;
    TSearchWork m_work;
    std::optional<TWordGroups> m_groups;
    TCandidates m_found;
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

TNeighbourhood CountAround(const TFirmwareImage& image, qint64 start)
{
    const std::vector<int> counts = image.CountMatched(start - kNeighbourPages * kStartSearchPage,
                                                       kStartSearchPage, 2 * kNeighbourPages + 1);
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
    TSearch search(image, stop);
    TStartSearchResult result;
    const auto judge = [&] {
        if (!search.Judge(result))
            return false;
        if (result.Best.Start >= 0)
            result.NeighbourBest = CountAround(image, result.Best.Start).NeighbourBest;
        return true;
    };
    const bool done = search.Search(automatic ? kStartSearchPage : step) && judge();
    if (!done) {
        result = {};
        result.Stopped = true;
    }
    result.Work = search.Work();
    return result;
}
