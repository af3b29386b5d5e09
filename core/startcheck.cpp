#include "startcheck.h"

#include "firmwareimage.h"

#include <algorithm>

bool StandsOut(int matched, int other)
{
    return matched >= kMinMatchedStrings && matched >= kStandOutRatio * other;
}

TStartCheck CheckStart(TFirmwareImage& image, qint64 start, qint64 step,
                       const std::atomic<bool>* stop)
{
    TStartCheck check;
    check.Strings = int(image.StringOffsets().size());
    if (start >= 0) {
        const std::vector<int> counts = image.CountMatched(
            start - kNeighbourPages * kStartSearchPage, kStartSearchPage, 2 * kNeighbourPages + 1);
        check.Matched = counts[kNeighbourPages];
        for (size_t i = 0; i < counts.size(); ++i) {
            if (i != size_t(kNeighbourPages))
                check.NeighbourBest = std::max(check.NeighbourBest, counts[i]);
        }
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
    const int runnerUp = check.Search.RunnerUp.Matched;
    // A best that barely leads is what chance gives an image where nothing points to the
    // strings; and a start that is itself the best, only not by enough, is no misfit either.
    if (check.Search.Stopped || best.Start == start || best.Matched < kMinMatchedStrings ||
        best.Matched < kEvidentRatio * runnerUp || best.Matched < kStandOutRatio * check.Matched)
        return check;
    check.Verdict = TStartVerdict::DoesNotFit;
    check.Confident = StandsOut(best.Matched, runnerUp);
    return check;
}
