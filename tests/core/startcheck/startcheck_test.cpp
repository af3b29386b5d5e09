#include "startcheck/firmwareimage.h"
#include "startcheck/startcheck.h"
#include "startcheck/startsearch.h"
#include "syntheticfirmware.h"
#include "work/stoprequest.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

QByteArray ReadImage(const char* name)
{
    QFile file(QStringLiteral(PLEXU_STARTCHECK_IMAGES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const char* VerdictName(TStartVerdict verdict)
{
    switch (verdict) {
    case TStartVerdict::Fits:
        return "fits";
    case TStartVerdict::DoesNotFit:
        return "does not fit";
    case TStartVerdict::CannotTell:
        break;
    }
    return "cannot tell";
}

TStartCheck Check(const QByteArray& bytes, qint64 start, qint64 step = kAutoStartStep)
{
    TFirmwareImage image(bytes);
    return CheckStart(image, start, step);
}

struct TImageCase
{
    const char* Name;
    qint64 Start;
    bool BigEndian = false;
};

// Cut from one program, compiled for four instruction sets and linked at these starts: on
// pages, off them by multiples of 0x400 and 0x100, big-endian.
const TImageCase kCompiledImages[] = {
    {"arm_ff810000.bin", 0xFF810000},    {"arm_ffc00000.bin", 0xFFC00000},
    {"arm_ff000000.bin", 0xFF000000},    {"armv7_e0000000.bin", 0xE0000000},
    {"thumb_00010000.bin", 0x00010000},  {"arm_00001900.bin", 0x00001900},
    {"arm_402f0400.bin", 0x402F0400},    {"arm_2ffc2500.bin", 0x2FFC2500},
    {"thumb2_00200000.bin", 0x00200000}, {"mipsbe_bfc00000.bin", 0xBFC00000, true},
};

class CompiledImage : public testing::TestWithParam<TImageCase>
{};

TEST_P(CompiledImage, TrueStartFitsAndEveryOtherIsCorrectedToIt)
{
    const QByteArray bytes = ReadImage(GetParam().Name);
    ASSERT_FALSE(bytes.isEmpty()) << GetParam().Name;
    const qint64 start = GetParam().Start;

    const TStartCheck truth = Check(bytes, start);
    EXPECT_STREQ(VerdictName(truth.Verdict), "fits")
        << truth.Matched << " of " << truth.Strings << ", neighbours " << truth.NeighbourBest;
    EXPECT_EQ(truth.BigEndian, GetParam().BigEndian);

    for (const qint64 off :
         {-0x100000LL, -0x10000LL, -0x1000LL, 0x1000LL, 0x10000LL, 0x100000LL, 0x800LL}) {
        const TStartCheck wrong = Check(bytes, start + off);
        SCOPED_TRACE(testing::Message() << "off by " << std::hex << off);
        EXPECT_STREQ(VerdictName(wrong.Verdict), "does not fit")
            << wrong.Matched << " of " << wrong.Strings << ", neighbours " << wrong.NeighbourBest;
        EXPECT_EQ(wrong.Search.Best.Start, start);
        EXPECT_TRUE(wrong.Confident) << "runner-up " << wrong.Search.RunnerUp.Matched;
        EXPECT_EQ(wrong.Search.Best.Matched, truth.Matched);
        EXPECT_EQ(wrong.BigEndian, GetParam().BigEndian);
    }
}

INSTANTIATE_TEST_SUITE_P(StartCheck, CompiledImage, testing::ValuesIn(kCompiledImages),
                         [](const testing::TestParamInfo<TImageCase>& info) {
                             std::string name = info.param.Name;
                             return name.substr(0, name.find('.'));
                         });

// Code that reaches its strings through its own address stores two pointers to them: its
// true start is hit twice, and no start can be told from another.
TEST(StartCheck, FewStoredPointersToStringsCannotBeTold)
{
    const QByteArray bytes = ReadImage("aarch64_pcrel_40080000.bin");
    ASSERT_FALSE(bytes.isEmpty());
    for (const qint64 start : {qint64(0x40080000), qint64(0x40081000), qint64(0x40000000),
                               qint64(0xFF810000), qint64(-1)}) {
        const TStartCheck check = Check(bytes, start);
        EXPECT_STREQ(VerdictName(check.Verdict), "cannot tell")
            << std::hex << start << ": best " << check.Search.Best.Start << std::dec << " with "
            << check.Search.Best.Matched << " of " << check.Strings << ", runner-up "
            << check.Search.RunnerUp.Matched;
        EXPECT_EQ(check.Doubt, TStartDoubt::FewStoredPointers) << std::hex << start;
    }
}

// Pointers to every string, two of three under one start and the rest under another: a
// start hit by neither does not fit, but the best leads the other start too little to be
// suggested.
TEST(StartCheck, AStartTheImagesPointersMissDoesNotFitWithoutASuggestion)
{
    constexpr quint32 kFirst = 0x80000000;
    constexpr quint32 kSecond = 0x90000000;
    QByteArray image(128 * 1024, '\0');
    image += StringsWithoutPointers(128 * 1024);
    const std::vector<quint32> offsets = TFirmwareImage(image).StringOffsets();
    ASSERT_GT(offsets.size(), 1000u);
    for (size_t i = 0; i < offsets.size(); ++i)
        qToLittleEndian((i % 3 < 2 ? kFirst : kSecond) + offsets[i], image.data() + 4 * i);

    const TStartCheck wrong = Check(image, 0xA0000000);
    EXPECT_STREQ(VerdictName(wrong.Verdict), "does not fit");
    EXPECT_EQ(wrong.Search.Best.Start, kFirst);
    EXPECT_FALSE(wrong.Confident) << "runner-up " << wrong.Search.RunnerUp.Matched;
}

TEST(StartCheck, ImagesWithoutPointersToStringsCannotBeTold)
{
    std::mt19937 random(7);
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random());
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty flash", QByteArray(256 * 1024, '\xFF')},
        {"random bytes", noise},
        {"strings without pointers", StringsWithoutPointers(256 * 1024)},
        {"nothing at all", QByteArray()},
    };
    for (const auto& c : cases) {
        for (const qint64 start : {qint64(0xFF810000), qint64(0), qint64(-1)}) {
            const TStartCheck check = Check(c.Bytes, start);
            EXPECT_STREQ(VerdictName(check.Verdict), "cannot tell")
                << c.Name << " at " << std::hex << start << ": best " << check.Search.Best.Start
                << " with " << std::dec << check.Search.Best.Matched;
        }
    }
}

// The votes must give exactly what counting each start on its own gives.
TEST(StartSearch, TheBestIsCountedExactlyAndLeadsEveryStartAroundIt)
{
    const QByteArray bytes = SyntheticFirmware(1 << 20, 0xFF810000);
    TFirmwareImage image(bytes);
    const std::vector<int> around =
        image.CountMatched(TByteOrder::Little, 0xFF800000, kStartSearchPage, 33);
    const TStartSearchResult result = SearchStart(image, kStartSearchPage);

    EXPECT_EQ(result.Best.Start, 0xFF810000);
    EXPECT_EQ(result.Best.Matched, around[16]);
    int neighbours = 0;
    for (int k = 16 - kNeighbourPages; k <= 16 + kNeighbourPages; ++k) {
        if (k != 16)
            neighbours = std::max(neighbours, around[k]);
    }
    EXPECT_EQ(result.NeighbourBest, neighbours);
    ASSERT_GE(result.RunnerUp.Start, 0);
    EXPECT_LE(result.RunnerUp.Matched,
              image.CountMatched(TByteOrder::Little, result.RunnerUp.Start, 1, 1)[0]);
    EXPECT_TRUE(IsConfident(result));
}

// Strings of one length back to back, and a table that points to each: starts whole entries
// off point to the next strings with the same words.
QByteArray TableOfEqualStrings(quint32 start)
{
    std::mt19937 random(3);
    QByteArray image(64 * 1024, Qt::Uninitialized);
    for (char& c : image)
        c = char(random() % 0x20);
    constexpr int kEntry = 24;
    constexpr qint64 kStrings = 32 * 1024;
    for (int i = 0; i < 300; ++i) {
        const qint64 at = kStrings + qint64(i) * kEntry;
        for (int k = 0; k < kEntry - 1; ++k)
            image[at + k] = char('a' + (i + k) % 26);
        image[at + kEntry - 1] = 0;
        qToLittleEndian(quint32(start + at), image.data() + 4 * i);
    }
    return image;
}

TEST(StartSearch, EchoesOfATableAreNoRunnersUp)
{
    // A start 24 bytes below lies in the page before and points to 299 of the 300 strings.
    TFirmwareImage image(TableOfEqualStrings(0x80000000));
    const TStartSearchResult result = SearchStart(image, 4);
    EXPECT_EQ(result.Best.Start, 0x80000000);
    EXPECT_EQ(result.Best.Matched, 300);
    EXPECT_LT(result.RunnerUp.Matched, kMinMatchedStrings) << std::hex << result.RunnerUp.Start;
    EXPECT_TRUE(IsConfident(result));
}

// Dumps built to make the search as slow as it can be: it keeps to its budget and says
// that it cannot tell.
TEST(StartSearch, HostileDumpsCannotBeToldWithinTheBudget)
{
    constexpr qint64 kSize = 2 << 20;
    for (const auto& dump : kHostileDumps) {
        const QByteArray bytes = HostileFirmware(kSize, dump.Kind);
        for (const qint64 step : {kAutoStartStep, qint64(4)}) {
            TFirmwareImage image(bytes);
            const TStartCheck check = CheckStart(image, 0x12345000, step);
            EXPECT_STREQ(VerdictName(check.Verdict), "cannot tell")
                << dump.Name << " at step " << step << ": best " << std::hex
                << check.Search.Best.Start << std::dec << " with " << check.Search.Best.Matched
                << ", runner-up " << check.Search.RunnerUp.Matched;
            EXPECT_LE(check.Search.Work, 5 * StartSearchBudget(kSize))
                << dump.Name << " at step " << step;
        }
    }
}

TEST(StartSearch, AStopEndsTheSearch)
{
    TFirmwareImage image(HostileFirmware(2 << 20, THostileDump::StringsAndDistinctWords));
    TStopRequest stop;
    stop.Request(1);
    const TStartSearchResult result = SearchStart(image, 4, &stop);
    EXPECT_TRUE(result.Stopped);
    EXPECT_LT(result.Best.Start, 0);
    // It looks at the stop at least every million pairs.
    EXPECT_LE(result.Work, quint64(2) << 20);
}

TEST(StartCheck, ASyntheticFirmwareIsPlacedFromAnyWrongStart)
{
    const QByteArray bytes = SyntheticFirmware(4 << 20, 0xFF000000, 3);
    EXPECT_EQ(Check(bytes, 0xFF000000).Verdict, TStartVerdict::Fits);
    const TStartCheck wrong = Check(bytes, 0xFF810000);
    EXPECT_EQ(wrong.Verdict, TStartVerdict::DoesNotFit);
    EXPECT_TRUE(wrong.Confident);
    EXPECT_EQ(wrong.Search.Best.Start, 0xFF000000);
}

} // namespace
