#include "startcheckbench.h"

#include "firmwareimage.h"
#include "startcheck.h"
#include "syntheticfirmware.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kImageMiB = 20;
constexpr quint32 kTrueStart = 0xFE000000;

// Median seconds of a check from the bytes in memory, the image's analysis included.
double CheckSeconds(const QByteArray& bytes, qint64 start, int runs, TStartVerdict& verdict)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        TFirmwareImage image(bytes);
        verdict = CheckStart(image, start, kStartSearchPage).Verdict;
        samples.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

void PrintStartCheckFigures(int runs)
{
    const QByteArray bytes = SyntheticFirmware(qint64(kImageMiB) << 20, kTrueStart);
    TStartVerdict fits = TStartVerdict::CannotTell;
    TStartVerdict misfit = TStartVerdict::CannotTell;
    const double check = CheckSeconds(bytes, kTrueStart, runs, fits);
    const double search = CheckSeconds(bytes, kTrueStart + 0x10000, runs, misfit);
    std::printf("start check of a %d MiB image, one core: check %.0f MiB/s (%.3f s), search "
                "%.1f MiB/s (%.2f s)%s\n",
                kImageMiB, kImageMiB / check, check, kImageMiB / search, search,
                fits == TStartVerdict::Fits && misfit == TStartVerdict::DoesNotFit
                    ? ""
                    : " -- WRONG VERDICTS");
}
