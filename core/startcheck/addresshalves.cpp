#include "startcheck/addresshalves.h"

#include "work/stoprequest.h"

#include <QtEndian>

namespace {

// How far apart the two halves of one address may stand, in instructions: compilers
// schedule other work between them.
constexpr qsizetype kPairWindow = 8;

// One half: the register it loads and its 16 bits; Register -1 for none.
struct THalf
{
    int Register = -1;
    quint32 Value = 0;
    bool High = false;
};

quint32 Word(const unsigned char* at, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
}

quint16 Halfword(const unsigned char* at, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
}

// ARM: cond 0011 0H00 imm4 Rd imm12, H for MOVT.
THalf ArmHalf(quint32 w)
{
    const quint32 op = w & 0x0FF00000;
    if ((w >> 28) == 0xF || (op != 0x03000000 && op != 0x03400000))
        return {};
    return {int((w >> 12) & 0xF), ((w >> 4) & 0xF000) | (w & 0xFFF), op == 0x03400000};
}

// Thumb-2: 11110 i 10 H 100 imm4, then 0 imm3 Rd imm8; H for MOVT.
THalf ThumbHalf(quint16 first, quint16 second)
{
    const quint16 op = first & 0xFBF0;
    if ((op != 0xF240 && op != 0xF2C0) || (second & 0x8000) != 0)
        return {};
    const quint32 value = (quint32(first & 0xF) << 12) | (quint32((first >> 10) & 1) << 11) |
                          (quint32((second >> 12) & 7) << 8) | (second & 0xFF);
    return {(second >> 8) & 0xF, value, op == 0xF2C0};
}

// Pairs each low half with the nearest high half of the same register within the window,
// either side, in instructions of one size; found(i, j) for a pair at i and j.
template <typename Decode, typename Found>
void PairHalves(qsizetype count, Decode decode, Found found, const TStopRequest* stop)
{
    for (qsizetype i = 0; i < count && !(stop && stop->IsRequestedAt(i)); ++i) {
        const THalf low = decode(i);
        if (low.Register < 0 || low.High)
            continue;
        for (qsizetype d = 1; d <= kPairWindow; ++d) {
            const auto isHigh = [&low](const THalf& h) {
                return h.High && h.Register == low.Register;
            };
            const THalf after = i + d < count ? decode(i + d) : THalf{};
            const THalf before = i - d >= 0 ? decode(i - d) : THalf{};
            if (isHigh(after) || isHigh(before)) {
                const qsizetype j = isHigh(after) ? i + d : i - d;
                found(i, j, (decode(j).Value << 16) | low.Value);
                break;
            }
        }
    }
}

// MIPS: LUI rt, hi; then ADDIU rt', rt, lo adds the sign-extended low half.
template <typename Found>
void MipsPairs(const unsigned char* data, qsizetype count, bool bigEndian, Found found,
               const TStopRequest* stop)
{
    for (qsizetype i = 0; i < count && !(stop && stop->IsRequestedAt(i)); ++i) {
        const quint32 lui = Word(data + 4 * i, bigEndian);
        if ((lui & 0xFFE00000) != 0x3C000000)
            continue;
        const quint32 rt = (lui >> 16) & 31;
        for (qsizetype d = 1; d <= kPairWindow && i + d < count; ++d) {
            const quint32 next = Word(data + 4 * (i + d), bigEndian);
            if ((next >> 26) == 0x09 && ((next >> 21) & 31) == rt) {
                found(i, i + d, (lui << 16) + quint32(qint32(qint16(next & 0xFFFF))));
                break;
            }
        }
    }
}

} // namespace

TAddressHalves AddressesBuiltInHalves(const QByteArray& bytes, bool bigEndian,
                                      const TStopRequest* stop)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype words = bytes.size() / 4;
    TAddressHalves halves;
    halves.Instructions.assign(size_t(words), false);
    const auto inWords = [&halves](qsizetype i, qsizetype j, quint32 address) {
        halves.Addresses.push_back(address);
        halves.Instructions[size_t(i)] = true;
        halves.Instructions[size_t(j)] = true;
    };
    PairHalves(
        words, [&](qsizetype i) { return ArmHalf(Word(data + 4 * i, bigEndian)); }, inWords, stop);
    MipsPairs(data, words, bigEndian, inWords, stop);
    // Thumb-2 instructions start at any halfword; one that starts a word fills it.
    const qsizetype halfwords = bytes.size() / 2 - 1;
    PairHalves(
        halfwords,
        [&](qsizetype i) {
            return ThumbHalf(Halfword(data + 2 * i, bigEndian),
                             Halfword(data + 2 * i + 2, bigEndian));
        },
        [&halves](qsizetype i, qsizetype j, quint32 address) {
            halves.Addresses.push_back(address);
            for (const qsizetype h : {i, j}) {
                if (h % 2 == 0)
                    halves.Instructions[size_t(h / 2)] = true;
            }
        },
        stop);
    return halves;
}
