// The start check of any dump: it keeps to its budget of work and to a time bound per input,
// its counts are what counting the start on its own gives, and its verdict follows from
// them. The first byte picks the step and whether a start is given, the next four are that
// start, the rest is the dump.
#include "fuzzfailure.h"
#include "startcheck/firmwareimage.h"
#include "startcheck/startcheck.h"

#include <QByteArray>
#include <QtEndian>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

// Far above what a dump of the inputs' size takes even under the sanitizers: only a search
// that lost its bound comes near it.
constexpr double kSecondsPerInput = 2.0;

int CountAt(const TFirmwareImage& image, bool bigEndian, qint64 start)
{
    return image.CountMatched(bigEndian ? TByteOrder::Big : TByteOrder::Little, start, 1, 1)[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const qint64 steps[] = {kAutoStartStep, 4, 0x100, kStartSearchPage};
    const qint64 step = steps[data[0] % 4];
    const qint64 start = (data[0] & 4) ? -1 : qint64(qFromLittleEndian<quint32>(data + 1));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));

    const auto begin = std::chrono::steady_clock::now();
    TFirmwareImage image(bytes);
    const TStartCheck check = CheckStart(image, start, step);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const QString detail =
        QStringLiteral("step %1, start %2, %3 bytes").arg(step).arg(start, 0, 16).arg(bytes.size());
    if (seconds > kSecondsPerInput)
        FuzzFailure("the check took longer than its bound", detail);
    const TStartSearchResult& search = check.Search;
    if (search.Stopped || search.Work > 5 * StartSearchBudget(bytes.size()))
        FuzzFailure("the search went beyond its budget", detail);

    if (start >= 0 && check.Matched != CountAt(image, check.BigEndian, start))
        FuzzFailure("the start's count is not what counting it gives", detail);
    if (search.Best.Start >= 0) {
        if (search.Best.Start > 0xFFFFFFFFll || search.Best.Start % 4 != 0)
            FuzzFailure("the best start is not an aligned address", detail);
        if (search.Best.Matched != CountAt(image, search.BigEndian, search.Best.Start))
            FuzzFailure("the best start's count is not what counting it gives", detail);
    }
    if (search.RunnerUp.Start >= 0 &&
        search.RunnerUp.Matched > CountAt(image, search.BigEndian, search.RunnerUp.Start))
        FuzzFailure("the runner-up explains more than counting it gives", detail);

    switch (check.Verdict) {
    case TStartVerdict::Fits:
        if (!StandsOut(check.Matched, check.NeighbourBest))
            FuzzFailure("a start fits that does not stand out", detail);
        break;
    case TStartVerdict::DoesNotFit:
        if (search.Best.Start == start || !StandsOut(search.Best.Matched, check.Matched))
            FuzzFailure("a start does not fit without a clearly better one", detail);
        break;
    case TStartVerdict::CannotTell:
        break;
    }
    if (check.Confident && (check.Verdict != TStartVerdict::DoesNotFit || !IsConfident(search)))
        FuzzFailure("a suggestion is confident without standing out", detail);
    return 0;
}
