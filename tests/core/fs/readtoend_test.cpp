#include "base/errors.h"
#include "fs/readtoend.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QByteArray Pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// A file as a back end reads it: up to what is asked at the offset, nothing past its end.
struct TFakeFile
{
    QByteArray Bytes;
    qint64 Served = 0;

    qint64 operator()(char* to, qint64 len, qint64 offset)
    {
        const qint64 n = std::clamp<qint64>(Bytes.size() - offset, 0, len);
        std::memcpy(to, Bytes.constData() + offset, size_t(n));
        Served += n;
        return n;
    }
};

struct TReadCase
{
    const char* What;
    qint64 Size;   // what the back end saw before reading on
    qint64 Head;   // what it had read by then
    qint64 OnDisk; // what the file holds as it is read on
    qint64 Limit;
};

TEST(ReadToEnd, GivesWhatTheFileHoldsAsItIsReadEvenWhenItGrewOrShrank)
{
    const std::vector<TReadCase> cases{
        {"a file of the size seen", 5000, 0, 5000, -1},
        {"the rest after the first read", 5000, 4096, 5000, -1},
        {"an empty file", 0, 0, 0, -1},
        {"a file that grew by a byte", 5000, 0, 5001, -1},
        {"a file that grew by more than the room added at a time", 5000, 4096, 300000, -1},
        {"a file that shrank", 5000, 4096, 4500, -1},
        {"a file that grew up to the limit", 5000, 0, 70000, 70000},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray bytes = Pattern(c.OnDisk);
        TFakeFile file{bytes};
        EXPECT_EQ(ReadToEnd(u"f.prj", c.Limit, c.Size, bytes.first(c.Head), std::ref(file)), bytes);
    }
}

TEST(ReadToEnd, AFileThatGrowsPastTheLimitWhileReadIsRefusedSoonNamingIt)
{
    constexpr qint64 kLimit = 100000;
    TFakeFile file{Pattern(10 << 20)};
    try {
        ReadToEnd(u"/p/f.prj", kLimit, 5000, {}, std::ref(file));
        ADD_FAILURE() << "read past the limit";
    } catch (const TFileOpenError& e) {
        EXPECT_EQ(e.Fault().Kind, TFaultKind::TooLarge);
        EXPECT_EQ(e.Path(), u"/p/f.prj"_s);
    }
    EXPECT_LT(file.Served, 2 * kLimit) << "read on far past the limit";
}

} // namespace
