#pragma once

#include "startcheck/startsearch.h"

class TFirmwareImage;
class TStopRequest;

enum class TStartVerdict
{
    Fits,
    DoesNotFit,
    CannotTell,
};

// Why a start cannot be told.
enum class TStartDoubt
{
    None,
    FewStrings,        // fewer than kMinMatchedStrings: an empty, packed or encrypted dump
    FewStoredPointers, // under no start do words point to many of its strings
    NoStandOut,        // starts that explain many strings, none clearly more than the rest
    ChangedWhileRead,  // the dump's size or time differed after the read: no verdict is sound
};

// What the check found for one image and one start.
struct TStartCheck
{
    TStartVerdict Verdict = TStartVerdict::CannotTell;
    TStartDoubt Doubt = TStartDoubt::None;
    int Strings = 0;        // strings in the image
    int Matched = 0;        // of them, those some word points to under the start
    int NeighbourBest = 0;  // the same for the best of the pages around the start
    bool BigEndian = false; // the counts are of words read big-endian
    bool Searched = false;
    TStartSearchResult Search;
    // The search's best stands out enough to be suggested.
    bool Confident = false;
};

// Below this lead over the runner-up the search's best is taken for chance, and the image for
// one that cannot be judged.
inline constexpr double kEvidentRatio = 1.5;
// The share of its strings that an image's stored pointers must reach under its best start
// before a table's start that reaches far fewer is judged wrong without a confident
// suggestion. Code that reaches its strings through the instruction's own address
// (AArch64's ADRP) stores few pointers, and its true start is hit little.
inline constexpr double kMinPointerShare = 0.25;

// Judges start (-1 for none) for the image, in the byte order whose words point to more of
// its strings. When it does not fit, searches in the given step for the start that does;
// the search sorts the image's words.
TStartCheck CheckStart(TFirmwareImage& image, qint64 start, qint64 step,
                       const TStopRequest* stop = nullptr);
