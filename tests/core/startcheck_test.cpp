#include "firmwareimage.h"
#include "startcheck.h"
#include "startsearch.h"
#include "stoprequest.h"
#include "syntheticfirmware.h"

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

TStartCheck Check(const QByteArray& bytes, qint64 start, qint64 step = kStartSearchPage)
{
    TFirmwareImage image(bytes);
    return CheckStart(image, start, step);
}

struct TImageCase
{
    const char* Name;
    qint64 Start;
};

// Cut from one program, compiled for three instruction sets and linked at these starts.
const TImageCase kCompiledImages[] = {
    {"arm_ff810000.bin", 0xFF810000},   {"arm_ffc00000.bin", 0xFFC00000},
    {"arm_ff000000.bin", 0xFF000000},   {"armv7_e0000000.bin", 0xE0000000},
    {"thumb_00010000.bin", 0x00010000},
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

    for (const qint64 off :
         {-0x100000LL, -0x10000LL, -0x1000LL, 0x1000LL, 0x10000LL, 0x100000LL, 0x800LL}) {
        const TStartCheck wrong = Check(bytes, start + off);
        SCOPED_TRACE(testing::Message() << "off by " << std::hex << off);
        EXPECT_STREQ(VerdictName(wrong.Verdict), "does not fit")
            << wrong.Matched << " of " << wrong.Strings << ", neighbours " << wrong.NeighbourBest;
        EXPECT_EQ(wrong.Search.Best.Start, start);
        // Its load instructions hold halves of addresses, which add votes of their own.
        if (GetParam().Start != 0xE0000000) {
            EXPECT_TRUE(wrong.Confident);
        }
        EXPECT_EQ(wrong.Search.Best.Matched, truth.Matched);
    }
}

INSTANTIATE_TEST_SUITE_P(StartCheck, CompiledImage, testing::ValuesIn(kCompiledImages),
                         [](const testing::TestParamInfo<TImageCase>& info) {
                             std::string name = info.param.Name;
                             return name.substr(0, name.find('.'));
                         });

TEST(StartCheck, AnImageBootingOffAPageIsFoundOnlyWithAFinerStep)
{
    const QByteArray bytes = ReadImage("arm_00001900.bin");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(Check(bytes, 0x1900).Verdict, TStartVerdict::Fits);

    const TStartCheck coarse = Check(bytes, 0x10000);
    EXPECT_NE(coarse.Verdict, TStartVerdict::Fits);
    EXPECT_FALSE(coarse.Confident) << std::hex << coarse.Search.Best.Start;

    const TStartCheck fine = Check(bytes, 0x10000, 0x100);
    EXPECT_EQ(fine.Verdict, TStartVerdict::DoesNotFit);
    EXPECT_EQ(fine.Search.Best.Start, 0x1900);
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
    const std::vector<int> around = image.CountMatched(0xFF800000, kStartSearchPage, 33);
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
    EXPECT_LE(result.RunnerUp.Matched, image.CountMatched(result.RunnerUp.Start, 1, 1)[0]);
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
    const struct
    {
        const char* Name;
        THostileDump Kind;
    } dumps[] = {
        {"strings and distinct words", THostileDump::StringsAndDistinctWords},
        {"aligned strings and words", THostileDump::AlignedStringsAndWords},
        {"a range full of words", THostileDump::DenseWords},
    };
    for (const auto& dump : dumps) {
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
