#include "catalogue/listingindex.h"
#include "fs/filesystem.h"

#include <QRandomGenerator>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The index's answers as plain searches of the listing from its front give them.
class TLinearIndex
{
public:
    explicit TLinearIndex(const QStringList& listing)
        : m_listing(listing), m_taken(size_t(listing.size()))
    {}

    // The position TakeExact gives, and whether unmatched names alike are listed.
    qsizetype TakeExact(const QString& name, bool& others)
    {
        others = Find(name, Qt::CaseInsensitive, false, name) >= 0;
        return Mark(Find(name, Qt::CaseSensitive, false));
    }
    qsizetype Take(const QString& name) { return Mark(Find(name, Qt::CaseInsensitive, false)); }
    qsizetype TakenAlike(qsizetype pos) const
    {
        return Find(m_listing[pos], Qt::CaseInsensitive, true);
    }

private:
    // The first position whose name equals name as cs says, taken or not, other than skip.
    qsizetype Find(const QString& name, Qt::CaseSensitivity cs, bool taken,
                   const QString& skip = {}) const
    {
        for (qsizetype i = 0; i < m_listing.size(); ++i) {
            if (m_taken[size_t(i)] == taken && m_listing[i] != skip &&
                QString::compare(m_listing[i], name, cs) == 0)
                return i;
        }
        return -1;
    }
    qsizetype Mark(qsizetype pos)
    {
        if (pos >= 0)
            m_taken[size_t(pos)] = true;
        return pos;
    }

    const QStringList& m_listing;
    std::vector<bool> m_taken;
};

enum class TOrder
{
    Listing,      // as the back ends give it
    TiesReversed, // by the first key, names alike in reverse code-unit order
    Any,
};

struct TIndexCase
{
    const char* Name;
    bool BeyondAscii; // names with letters whose case pairs go beyond A-Z
    TOrder Order;
    friend void PrintTo(const TIndexCase& c, std::ostream* os) { *os << c.Name; }
};

class ListingIndex : public testing::TestWithParam<TIndexCase>
{};

TEST_P(ListingIndex, AnswersAsSearchesFromTheFrontDo)
{
    const TIndexCase& c = GetParam();
    // The Kelvin sign folds to "k", and "_" sorts between the upper- and lower-case letters.
    const QStringList ascii{u"a"_s, u"A"_s, u"k"_s, u"K"_s, u"_"_s, u"b"_s};
    const QStringList beyond = ascii + QStringList{u"\u212A"_s, u"\u00E9"_s, u"\u00C9"_s};
    QRandomGenerator random(20270113);
    const auto randomName = [&random](const QStringList& pieces) {
        QString name;
        for (int i = 0, n = 1 + int(random.bounded(3)); i < n; ++i)
            name += pieces[random.bounded(int(pieces.size()))];
        return name;
    };
    QStringList listing;
    for (int i = 0; i < 300; ++i)
        listing.append(randomName(c.BeyondAscii ? beyond : ascii));
    if (c.Order == TOrder::Listing) {
        std::sort(listing.begin(), listing.end(), ListingOrderLess);
    } else if (c.Order == TOrder::TiesReversed) {
        std::sort(listing.begin(), listing.end(), [](const QString& a, const QString& b) {
            const int key = CompareUpperCased(a, b);
            return key != 0 ? key < 0 : b < a;
        });
    }

    TListingIndex index(listing);
    TLinearIndex expected(listing);
    for (int step = 0; step < 600; ++step) {
        const QString name = randomName(beyond);
        switch (random.bounded(3)) {
        case 0: {
            bool others = false;
            bool othersExpected = false;
            const qsizetype pos = index.TakeExact(name, others);
            ASSERT_EQ(pos, expected.TakeExact(name, othersExpected))
                << "exact " << name.toStdString();
            // Whether others are listed counts only where the name itself is not.
            if (pos < 0) {
                ASSERT_EQ(others, othersExpected) << "others of " << name.toStdString();
            }
            break;
        }
        case 1:
            ASSERT_EQ(index.Take(name), expected.Take(name)) << "any case " << name.toStdString();
            break;
        default: {
            const qsizetype pos = random.bounded(int(listing.size()));
            ASSERT_EQ(index.TakenAlike(pos), expected.TakenAlike(pos)) << "alike " << pos;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ListingIndex,
    testing::Values(TIndexCase{"ascii_in_listing_order", false, TOrder::Listing},
                    TIndexCase{"ascii_with_ties_reversed", false, TOrder::TiesReversed},
                    TIndexCase{"ascii_in_any_order", false, TOrder::Any},
                    TIndexCase{"beyond_ascii_in_listing_order", true, TOrder::Listing}),
    [](const testing::TestParamInfo<TIndexCase>& info) { return std::string(info.param.Name); });

} // namespace
