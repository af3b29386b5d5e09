#include "fs/filestamp.h"

#include <QHashFunctions>

namespace {

// Times in whole multiples of this are taken for coarse ones: FAT's two seconds, whole
// seconds (ext4 with small inodes, many shares), exFAT's 10 ms. A time of finer grain ends
// in such a multiple once in a million.
constexpr qint64 kCoarseNs = 10'000'000;

// The longest a file system's clock stays on one time when its times have a finer grain:
// Linux stamps files from a clock that moves in ticks of up to 10 ms, Windows in ticks of
// 15.6 ms; twice that and more, for the clock read here being ahead of the one that stamped.
constexpr qint64 kFineTickNs = 50'000'000;

} // namespace

TFileStamp MakeFileStamp(quint64 device, quint64 inode, qint64 size, qint64 modifiedNs)
{
    // Each number mixed in whole (a multiply and a shift spread every bit over the word):
    // a scan stamps every file it reads. A stamp of 0 would read as "none".
    quint64 hash = 0x9E3779B97F4A7C15ULL;
    for (const quint64 part : {device, inode, quint64(size), quint64(modifiedNs)}) {
        hash = (hash ^ part) * 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 31;
    }
    return {hash == 0 ? 1 : hash, 0};
}

bool TimeTellsLaterChanges(qint64 modifiedNs, qint64 readNs)
{
    if (modifiedNs % kCoarseNs == 0 || readNs < modifiedNs)
        return false;
    return quint64(readNs) - quint64(modifiedNs) >= quint64(kFineTickNs);
}

quint64 ContentDigest(QByteArrayView bytes)
{
    // Two seeds where size_t has 32 bits, so that the digest has 64.
    quint64 digest = qHashBits(bytes.data(), size_t(bytes.size()), 0x2545F491u);
    if constexpr (sizeof(size_t) < sizeof(quint64))
        digest = digest << 32 | qHashBits(bytes.data(), size_t(bytes.size()), 0x4F6CDD1Du);
    return digest == 0 ? 1 : digest;
}

void AddContentWhereTimeCannotTell(TFileStamp& stamp, qint64 modifiedNs, qint64 readNs,
                                   QByteArrayView content)
{
    if (!TimeTellsLaterChanges(modifiedNs, readNs))
        stamp.Content = ContentDigest(content);
}
