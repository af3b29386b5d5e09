#pragma once

#include <QtGlobal>

#include <atomic>

class TFirmwareImage;

// A start address and how many of the image's strings it explains; Start -1 for none.
struct TStartCandidate
{
    qint64 Start = -1;
    int Matched = 0;
};

struct TStartSearchResult
{
    TStartCandidate Best;
    // The best other start; for a step finer than a page, the best of another page.
    TStartCandidate RunnerUp;
    bool Stopped = false;
};

// The search's page: votes are gathered per page, and a page-sized step needs nothing more.
inline constexpr qint64 kStartSearchPage = 0x1000;

// Whether step is one the search takes: a power of two from 4 up to a page.
bool IsStartSearchStep(qint64 step);

// Finds the start, a multiple of step below 2^32, under which the most strings of the image
// have a word that points to them. Each (word value, string) pair votes for the start that
// would make the word point to the string, so the whole range costs about one pass over the
// pairs whose low bits agree. Sorts the image's words in place. stop may be null; when it is
// set the search ends early with Stopped.
TStartSearchResult SearchStart(TFirmwareImage& image, qint64 step,
                               const std::atomic<bool>* stop = nullptr);
