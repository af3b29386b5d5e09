/*
 * Times the start check on images generated in memory and prints one line of figures in
 * milliseconds per MiB. Each case goes through CheckSeconds(), which gives a median time and hands
 * back the verdict. The verdicts are compared with the ones expected, so a fast but wrong check is
 * marked in the output. The crafted dumps are run apart, and only the slowest of them is reported.
 */
#include "startcheckbench.h"

#include "startcheck/firmwareimage.h"
#include "startcheck/startcheck.h"
#include "syntheticfirmware.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kImageMiB = 20;
constexpr quint32 kTrueStart = 0xFE000000;
constexpr quint32 kOddStart = 0x402F0400;
// 20 << 20 is 20971520 bytes.
constexpr qint64 kImageBytes = qint64(kImageMiB) << 20;

// Median seconds of a check from the bytes in memory, the image's analysis included.
double CheckSeconds(const QByteArray& bytes, qint64 start, qint64 step, int runs,
                    TStartVerdict& verdict)
{
    // Needs at least one run, as an empty list has no middle element to return.
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        // Built anew in every run, so that no analysis is carried over from the run before.
        TFirmwareImage image(bytes);
        verdict = CheckStart(image, start, step).Verdict;
        samples.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(samples.begin(), samples.end());
    // With an even count this is the upper of the two middle samples: index 2 of 4.
    return samples[samples.size() / 2];
}

struct TWorst
{
    const char* Name = "";
    qint64 Step = kAutoStartStep;
    double Seconds = 0;
    bool Told = false; // a crafted dump got an answer instead of "cannot tell"
};

// The slowest of the crafted dumps, at the default step and at the finest.
TWorst WorstCraftedDump(int runs)
{
    TWorst worst;
    for (const auto& dump : kHostileDumps) {
        // Generated once per kind, outside the timed span.
        const QByteArray bytes = HostileFirmware(kImageBytes, dump.Kind);
        for (const qint64 step : {kAutoStartStep, qint64(4)}) {
            TStartVerdict verdict = TStartVerdict::CannotTell;
            const double seconds = CheckSeconds(bytes, kTrueStart, step, runs, verdict);
            // Once set it stays set, so a single answer at either step is enough to mark the line.
            worst.Told = worst.Told || verdict != TStartVerdict::CannotTell;
            if (seconds > worst.Seconds) {
                worst.Name = dump.Name;
                worst.Step = step;
                worst.Seconds = seconds;
            }
        }
    }
    return worst;
}

} // namespace

void PrintStartCheckFigures(int runs)
{
    // 2 s for the 20 MiB image is 100 ms/MiB.
    const auto perMiB = [](double seconds) { return seconds * 1000 / kImageMiB; };
    const QByteArray bytes = SyntheticFirmware(kImageBytes, kTrueStart);
    TStartVerdict fits = TStartVerdict::CannotTell;
    TStartVerdict misfit = TStartVerdict::CannotTell;
    const double check = CheckSeconds(bytes, kTrueStart, kAutoStartStep, runs, fits);
    // The start is 64 KiB too high, so the check must fail and the search follows.
    const double search = CheckSeconds(bytes, kTrueStart + 0x10000, kAutoStartStep, runs, misfit);
    // Off its pages, the default search refines.
    const QByteArray odd = SyntheticFirmware(kImageBytes, kOddStart);
    TStartVerdict oddMisfit = TStartVerdict::CannotTell;
    const double refined = CheckSeconds(odd, kTrueStart, kAutoStartStep, runs, oddMisfit);
    const TWorst worst = WorstCraftedDump(runs);
    std::printf("start check of a %d MiB image, one core: check %.0f ms/MiB, search %.0f ms/MiB, "
                "search of an image off its pages (refined) %.0f ms/MiB; worst crafted dump "
                "(%s, step %s) %.0f ms/MiB, %.1fx the search's%s\n",
                kImageMiB, perMiB(check), perMiB(search), perMiB(refined), worst.Name,
                worst.Step == kAutoStartStep ? "default" : "4", perMiB(worst.Seconds),
                worst.Seconds / search,
                fits == TStartVerdict::Fits && misfit == TStartVerdict::DoesNotFit &&
                        oddMisfit == TStartVerdict::DoesNotFit && !worst.Told
                    ? ""
                    : " -- WRONG VERDICTS");
}
