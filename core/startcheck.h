#pragma once

#include "startsearch.h"

class TFirmwareImage;
class TStopRequest;

enum class TStartVerdict
{
    Fits,
    DoesNotFit,
    CannotTell, // too few strings, or no start explains them: empty, packed or encrypted
};

// What the check found for one image and one start.
struct TStartCheck
{
    TStartVerdict Verdict = TStartVerdict::CannotTell;
    int Strings = 0;       // strings in the image
    int Matched = 0;       // of them, those some word points to under the start
    int NeighbourBest = 0; // the same for the best of the pages around the start
    bool Searched = false;
    TStartSearchResult Search;
    // The search's best stands out enough to be suggested.
    bool Confident = false;
};

// Below this lead over the runner-up the search's best is taken for chance, and the image for
// one that cannot be judged.
inline constexpr double kEvidentRatio = 1.5;

// Judges start (-1 for none) for the image. When it does not fit, searches in the given
// step for the start that does; the search sorts the image's words.
TStartCheck CheckStart(TFirmwareImage& image, qint64 start, qint64 step,
                       const TStopRequest* stop = nullptr);
