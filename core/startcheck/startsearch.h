#pragma once

#include <QtGlobal>

class TFirmwareImage;
class TStopRequest;
enum class TByteOrder;

// A start address and how many of the image's strings it explains; Start -1 for none.
struct TStartCandidate
{
    qint64 Start = -1;
    int Matched = 0;
};

struct TStartSearchResult
{
    TStartCandidate Best;
    // The start of another page that explains the most strings through words that do not
    // point to strings under the best: a start a few entries off the best points, with the
    // same words, to the neighbours of the strings in a table of equal-sized entries.
    TStartCandidate RunnerUp;
    // The most strings a start up to kNeighbourPages pages on either side of the best
    // explains: on a plateau of words every start nearby explains as much.
    int NeighbourBest = 0;
    // The image's words were read big-endian: its pointers hit more strings so.
    bool BigEndian = false;
    bool Stopped = false;
    // Pairs of word and string gone through, for the budget's sake.
    quint64 Work = 0;
};

// The search's page: a page-sized step needs nothing more than the votes per page.
inline constexpr qint64 kStartSearchPage = 0x1000;
// Pages first, and a finer step only when no page stands out.
inline constexpr qint64 kAutoStartStep = 0;
// The step the automatic search refines to: loaders in on-chip memory start at such
// multiples, and a finer step splits a page's votes among so many starts that a large image
// tells nothing within the budget.
inline constexpr qint64 kAutoRefineStep = 0x100;

// Fewer matched strings than this tell nothing either way.
inline constexpr int kMinMatchedStrings = 10;
// How far a start must stand out from the others: the true start of a real image scores
// four times its neighbours or more, a wrong one about as much as they do.
inline constexpr double kStandOutRatio = 2.5;

// Pages on either side of a start that it is compared with.
inline constexpr int kNeighbourPages = 8;

// Whether matched stands out from other by kStandOutRatio, and counts at all.
bool StandsOut(int matched, int other);

// Whether the search's best stands out from the runner-up and from its neighbours alike, as
// a start must to fit: enough to be suggested.
bool IsConfident(const TStartSearchResult& result);

// How many strings start explains, and the most that a start kNeighbourPages pages or
// fewer on either side of it explains.
struct TNeighbourhood
{
    int Matched = 0;
    int NeighbourBest = 0;
};
TNeighbourhood CountAround(const TFirmwareImage& image, TByteOrder order, qint64 start);

// The pairs of word and string a search may count for an image of size bytes: several
// times what a real image needs, so that only a dump built to be searched slowly has its
// pages ranked by some of its strings. Votes and exact counts each keep within it, so a
// search goes through at most a few budgets.
quint64 StartSearchBudget(qint64 size);

// Whether step is one the search takes: a power of two from 4 up to a page.
bool IsStartSearchStep(qint64 step);

// Finds the start, a multiple of step below 2^32 or of 4 in the pages around the best of
// those, under which the most strings of the image have a word that points to them. Each
// (word value, string) pair whose difference is a multiple of the step votes for the page of
// the start that would make the word point to the string, so the whole range costs about
// one pass over those pairs; for a step finer than a page, the starts of the pages with the
// most votes are counted one by one. A dump with more pairs than its budget has its pages
// ranked by the votes of as many of its strings as fit, and the counts given are still
// exact. Words are read in both byte orders, and the order whose best start explains more
// strings gives the result. kAutoStartStep (or any step the search does not take) searches
// pages, and kAutoRefineStep when no page stands out in either order. Sorts the image's
// words in place. stop may be null; when it is set the search ends within a few
// milliseconds with Stopped.
TStartSearchResult SearchStart(TFirmwareImage& image, qint64 step,
                               const TStopRequest* stop = nullptr);
