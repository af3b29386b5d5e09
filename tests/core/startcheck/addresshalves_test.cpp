#include "startcheck/addresshalves.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Words(const std::vector<quint32>& words, bool bigEndian)
{
    QByteArray bytes(qsizetype(words.size() * 4), '\0');
    for (size_t i = 0; i < words.size(); ++i) {
        if (bigEndian)
            qToBigEndian(words[i], bytes.data() + 4 * i);
        else
            qToLittleEndian(words[i], bytes.data() + 4 * i);
    }
    return bytes;
}

QByteArray Halfwords(const std::vector<quint16>& halfwords)
{
    QByteArray bytes(qsizetype(halfwords.size() * 2), '\0');
    for (size_t i = 0; i < halfwords.size(); ++i)
        qToLittleEndian(halfwords[i], bytes.data() + 2 * i);
    return bytes;
}

constexpr quint32 kNop = 0xE1A00000;    // ARM mov r0, r0
constexpr quint32 kMovw = 0xE3050678;   // movw r0, #0x5678
constexpr quint32 kMovt = 0xE3410234;   // movt r0, #0x1234
constexpr quint32 kMovtR1 = 0xE3411234; // movt r1, #0x1234

TEST(AddressHalves, PairsOfHalvesOfOneRegisterGiveAddresses)
{
    const struct
    {
        const char* Case;
        QByteArray Bytes;
        bool BigEndian;
        std::vector<quint32> Addresses;
    } cases[] = {
        {"ARM high half after the low", Words({kMovw, kNop, kMovt}, false), false, {0x12345678}},
        {"ARM high half before the low", Words({kMovt, kMovw}, false), false, {0x12345678}},
        {"ARM halves of two registers", Words({kMovw, kMovtR1}, false), false, {}},
        {"ARM low half alone", Words({kMovw, kNop, kNop}, false), false, {}},
        {"ARM halves too far apart",
         Words({kMovw, kNop, kNop, kNop, kNop, kNop, kNop, kNop, kNop, kMovt}, false),
         false,
         {}},
        {"ARM halves read in the other order", Words({kMovw, kMovt}, false), true, {}},
        // movw r3, #0xC290; movt r3, #0x20, in an IT block as a compiler leaves them.
        {"Thumb-2 halves",
         Halfwords({0xBF9C, 0xF24C, 0x2390, 0xF2C0, 0x0320}),
         false,
         {0x0020C290}},
        // lui a0, 0xBFC1; addiu sp, sp, -24; addiu a0, a0, -0x2B80.
        {"MIPS halves, the low one negative",
         Words({0x3C04BFC1, 0x27BDFFE8, 0x2484D480}, true),
         true,
         {0xBFC0D480}},
        {"MIPS addition to another register", Words({0x3C04BFC1, 0x24A5D480}, true), true, {}},
    };
    for (const auto& c : cases) {
        const TAddressHalves halves = AddressesBuiltInHalves(c.Bytes, c.BigEndian);
        EXPECT_EQ(halves.Addresses, c.Addresses) << c.Case;
    }
}

TEST(AddressHalves, TheInstructionsAreNoPointers)
{
    const TAddressHalves arm = AddressesBuiltInHalves(Words({kMovw, kNop, kMovt}, false), false);
    EXPECT_EQ(arm.Instructions, (std::vector<bool>{true, false, true}));
    // The Thumb-2 pair fills the second word only: the first holds a halfword before it.
    const TAddressHalves thumb =
        AddressesBuiltInHalves(Halfwords({0xBF9C, 0xBF00, 0xF24C, 0x2390, 0xF2C0, 0x0320}), false);
    EXPECT_EQ(thumb.Instructions, (std::vector<bool>{false, true, true}));
}

} // namespace
