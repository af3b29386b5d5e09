#pragma once

#include "work/stoprequest.h"

#include <QtGlobal>

#include <vector>

// The search's page: votes are gathered per page, whatever the step.
inline constexpr int kStartPageBits = 12;

// Counts the pairs of word and string the search goes through and looks at the stop every
// million or so, which keeps the time from a stop to the search's end in milliseconds
// whatever the dump holds.
class TSearchWork
{
public:
    explicit TSearchWork(const TStopRequest* stop) : m_stop(stop) {}

    // False once the stop has been seen or the limit passed.
    bool Add(quint64 pairs)
    {
        m_done += pairs;
        if (m_done >= m_nextLook) {
            m_nextLook = m_done + kLookEvery;
            LookAtStop();
        }
        return !Exhausted();
    }
    // For work not counted in pairs, between its parts.
    bool LookAtStop()
    {
        m_stopped = m_stopped || (m_stop && m_stop->IsRequested());
        return m_stopped;
    }
    bool Stopped() const { return m_stopped; }
    bool Exhausted() const { return m_stopped || m_done > m_limit; }
    quint64 Done() const { return m_done; }
    // Work that may be cut short at a limit: a budget for pairs that cannot be counted in
    // advance.
    void LimitTo(quint64 more) { m_limit = m_done + more; }
    void Unlimit() { m_limit = ~quint64(0); }

private:
    static constexpr quint64 kLookEvery = quint64(1) << 20;

    const TStopRequest* m_stop;
    quint64 m_done = 0;
    quint64 m_nextLook = 0;
    quint64 m_limit = ~quint64(0);
    bool m_stopped = false;
};

// The image's distinct words grouped by their remainder modulo the step, each group
// ascending: a start that is a multiple of the step pairs a string only with the words of
// the string's own remainder.
class TWordGroups
{
public:
    // Sorts and thins out words in place; they must outlive the groups. A stop seen while
    // sorting leaves the words out of order and the groups empty.
    TWordGroups(std::vector<quint32>& words, qint64 step, TSearchWork* work = nullptr);

    qint64 Step() const { return qint64(1) << m_bits; }
    quint32 Group(quint64 value) const { return quint32(value & (Step() - 1)); }
    quint32 Count() const { return quint32(Step()); }
    const quint32* Begin(quint32 group) const { return m_words.data() + m_start[group]; }
    const quint32* End(quint32 group) const { return m_words.data() + m_start[group + 1]; }
    quint64 Size(quint32 group) const { return m_start[group + 1] - m_start[group]; }

private:
    int m_bits;
    std::vector<quint32>& m_words;
    std::vector<size_t> m_start;
};

// The strings, ascending, whose pairs with the words number at most budget: all of them
// when they fit, else as many as fit, the cheap first in turn, so that a few strings among
// millions of words of their remainder cannot use it all.
std::vector<quint32> StringsWithinBudget(const TWordGroups& words,
                                         const std::vector<quint32>& strings, quint64 budget);

// A count per page of the 32-bit range, with the blocks of pages that got any marked, so
// that a small dump's search goes through the few pages its pairs reach, not all million.
class TPageVotes
{
public:
    static constexpr size_t kPages = size_t(1) << (32 - kStartPageBits);

    TPageVotes() : m_votes(kPages, 0), m_touched(kPages / kBlock, 0) {}

    void Add(quint32 page)
    {
        ++m_votes[page];
        m_touched[page / kBlock] = 1;
    }
    // f(page, votes) for each page with votes, ascending.
    template <typename F> void ForEach(F&& f) const
    {
        for (size_t block = 0; block < m_touched.size(); ++block) {
            if (m_touched[block] == 0)
                continue;
            for (size_t page = block * kBlock; page < (block + 1) * kBlock; ++page) {
                if (m_votes[page] > 0)
                    f(quint32(page), m_votes[page]);
            }
        }
    }
    void Clear();

private:
    static constexpr size_t kBlock = 64;

    std::vector<quint32> m_votes;
    std::vector<quint8> m_touched;
};

// Adds a vote to the page of the start that each word and string explain. False when the
// stop came first.
bool AddPageVotes(const TWordGroups& words, const std::vector<quint32>& strings, TPageVotes& votes,
                  TSearchWork& work);

// For each start of the step in page: how many strings some word points to.
std::vector<int> CountStartsInPage(const TWordGroups& words, const std::vector<quint32>& strings,
                                   quint32 page, TSearchWork& work);

// How many strings some word points to under start. With besides, a start and the
// strings it explains (a bit per offset), a word that points to one of those under it
// does not count: echoes of a table of equal-sized entries are the same words again.
int CountMatchedAt(const TWordGroups& words, const std::vector<quint32>& strings, quint64 start,
                   TSearchWork& work, qint64 besides = -1,
                   const std::vector<quint64>* explained = nullptr);

// A bit per image offset for the strings some word points to under start.
std::vector<quint64> ExplainedStrings(const TWordGroups& words, const std::vector<quint32>& strings,
                                      quint64 start);
