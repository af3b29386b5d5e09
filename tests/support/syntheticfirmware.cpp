#include "syntheticfirmware.h"

#include <QtEndian>

#include <random>
#include <vector>

namespace {

void PutWord(QByteArray& image, qint64 offset, quint32 value)
{
    qToLittleEndian(value, image.data() + offset);
}

// Strings of 10 to 60 characters from offset on, each 4-aligned as compilers place them;
// gives their offsets.
std::vector<quint32> PutStrings(QByteArray& image, qint64 from, qint64 to, std::mt19937& random)
{
    std::vector<quint32> offsets;
    std::uniform_int_distribution<int> length(10, 60);
    std::uniform_int_distribution<int> letter(0x20, 0x7E);
    qint64 at = from;
    while (true) {
        const int n = length(random);
        if (at + n + 1 > to)
            break;
        offsets.push_back(quint32(at));
        for (int i = 0; i < n; ++i)
            image[at + i] = char(letter(random));
        image[at + n] = 0;
        at = (at + n + 1 + 3) & ~qint64(3);
    }
    return offsets;
}

} // namespace

QByteArray SyntheticFirmware(qint64 size, quint32 start, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray image(size, Qt::Uninitialized);
    for (qint64 at = 0; at + 4 <= size; at += 4)
        PutWord(image, at, quint32(random()));
    // The last fifth holds the strings; half of that again pointer tables.
    const qint64 codeEnd = (size * 4 / 5) & ~qint64(3);
    const std::vector<quint32> strings = PutStrings(image, codeEnd, size, random);
    if (strings.empty())
        return image;

    // Literal pools: every few words of code one points to a string or into the code.
    std::uniform_int_distribution<size_t> pickString(0, strings.size() - 1);
    std::uniform_int_distribution<qint64> pickCode(0, codeEnd / 4 - 1);
    std::uniform_int_distribution<int> gap(4, 24);
    for (qint64 at = 0; at + 4 <= codeEnd; at += 4 * gap(random)) {
        const bool toString = random() % 3 != 0;
        const quint32 target =
            toString ? strings[pickString(random)] : quint32(pickCode(random) * 4);
        PutWord(image, at, start + target);
    }
    // A table of pointers to consecutive strings, as message tables are.
    const qint64 tableAt = codeEnd / 2 & ~qint64(3);
    for (size_t i = 0; i < strings.size() / 4 && tableAt + qint64(i) * 4 + 4 <= codeEnd; ++i)
        PutWord(image, tableAt + qint64(i) * 4, start + strings[i]);
    return image;
}

QByteArray StringsWithoutPointers(qint64 size, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray image(size, '\0');
    PutStrings(image, 0, size, random);
    return image;
}

QByteArray HostileFirmware(qint64 size, THostileDump kind, quint32 seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter(0x21, 0x7E);
    QByteArray image(size, '\0');
    const qint64 half = (size / 2) & ~qint64(15);
    // The strings: 10 characters each, the least that counts, or 15 in 16-byte slots.
    const int length = kind == THostileDump::AlignedStringsAndWords ? 15 : 10;
    const int slot = kind == THostileDump::AlignedStringsAndWords ? 16 : length + 1;
    for (qint64 at = 0; at + slot <= half; at += slot) {
        for (int i = 0; i < length; ++i)
            image[at + i] = char(letter(random));
    }
    // The words: an odd multiplier makes the values distinct, a random offset places them.
    const quint32 offset = quint32(random());
    for (qint64 at = half, i = 0; at + 4 <= size; at += 4, ++i) {
        quint32 value = 0;
        switch (kind) {
        case THostileDump::StringsAndDistinctWords:
            value = quint32(i) * 0x9E3779B1u + offset;
            break;
        case THostileDump::AlignedStringsAndWords:
            value = (quint32(i) * 0x9E3779B1u + offset) << 4;
            break;
        case THostileDump::DenseWords:
            value = 0x10000000u + quint32(i) * 4u;
            break;
        }
        PutWord(image, at, value);
    }
    return image;
}
