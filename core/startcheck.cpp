#include "startcheck.h"

#include "firmwareimage.h"

#include <algorithm>

TStartCheck CheckStart(TFirmwareImage& image, qint64 start, qint64 step, const TStopRequest* stop)
{
    TStartCheck check;
    check.Strings = int(image.StringOffsets().size());
    if (start >= 0) {
        const TNeighbourhood around = CountAround(image, start);
        check.Matched = around.Matched;
        check.NeighbourBest = around.NeighbourBest;
        if (StandsOut(check.Matched, check.NeighbourBest)) {
            check.Verdict = TStartVerdict::Fits;
            return check;
        }
    }
    if (check.Strings < kMinMatchedStrings)
        return check;

    check.Searched = true;
    check.Search = SearchStart(image, step, stop);
    const TStartCandidate& best = check.Search.Best;
    const int rival = std::max(check.Search.RunnerUp.Matched, check.Search.NeighbourBest);
    // A best that barely leads the others is what chance gives an image where nothing
    // points to the strings, or where words fill a range; and a start that is itself the
    // best, only not by enough, is no misfit either.
    if (check.Search.Stopped || best.Start == start || best.Matched < kMinMatchedStrings ||
        best.Matched < kEvidentRatio * rival || best.Matched < kStandOutRatio * check.Matched)
        return check;
    check.Verdict = TStartVerdict::DoesNotFit;
    check.Confident = IsConfident(check.Search);
    return check;
}
