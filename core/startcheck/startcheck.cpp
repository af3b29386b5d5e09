#include "startcheck/startcheck.h"

#include "startcheck/firmwareimage.h"

#include <algorithm>

TStartCheck CheckStart(TFirmwareImage& image, qint64 start, qint64 step, const TStopRequest* stop)
{
    TStartCheck check;
    check.Strings = int(image.StringOffsets().size());
    TNeighbourhood around[2];
    if (start >= 0) {
        for (const TByteOrder order : {TByteOrder::Little, TByteOrder::Big})
            around[int(order)] = CountAround(image, order, start);
        check.BigEndian = around[1].Matched > around[0].Matched;
        check.Matched = around[check.BigEndian].Matched;
        check.NeighbourBest = around[check.BigEndian].NeighbourBest;
        if (StandsOut(check.Matched, check.NeighbourBest)) {
            check.Verdict = TStartVerdict::Fits;
            return check;
        }
    }
    if (check.Strings < kMinMatchedStrings) {
        check.Doubt = TStartDoubt::FewStrings;
        return check;
    }

    check.Searched = true;
    check.Search = SearchStart(image, step, stop);
    const TStartSearchResult& search = check.Search;
    if (search.Stopped)
        return check;
    // The start and the best are compared in the same order.
    check.BigEndian = search.BigEndian;
    check.Matched = around[check.BigEndian].Matched;
    check.NeighbourBest = around[check.BigEndian].NeighbourBest;
    const TStartCandidate& best = search.Best;
    // Under its best start the image's words point to this many of its strings: a right
    // start would be hit about as often.
    const bool pointers =
        best.Matched >= kMinMatchedStrings && best.Matched >= kMinPointerShare * check.Strings;
    // A best that barely leads the others is what chance gives, or words that fill a range.
    const bool evident =
        best.Matched >= kEvidentRatio * std::max(search.RunnerUp.Matched, search.NeighbourBest);
    const bool better = best.Start != start && StandsOut(best.Matched, check.Matched);
    check.Confident = IsConfident(search);
    if (better && (check.Confident || (pointers && evident))) {
        check.Verdict = TStartVerdict::DoesNotFit;
        return check;
    }
    check.Confident = false;
    check.Doubt = pointers ? TStartDoubt::NoStandOut : TStartDoubt::FewStoredPointers;
    return check;
}
