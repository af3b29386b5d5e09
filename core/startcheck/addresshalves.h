#pragma once

#include <QByteArray>

class TStopRequest;

#include <vector>

// The absolute addresses that code builds in two halves, read in one byte order: ARM's and
// Thumb-2's MOVW and MOVT, MIPS's LUI and ADDIU. A pair counts only when both halves load
// the same register a few instructions apart; a half alone is any 16-bit number. AArch64's
// ADRP and ADD are left out: they build an address from the instruction's own, so they
// give the same offset within the image whatever its start.
struct TAddressHalves
{
    std::vector<quint32> Addresses;
    // A flag per aligned word for those that hold a half: instructions, not pointers. MIPS
    // keeps a low half in an instruction's low 16 bits, so that the instructions themselves
    // would point to every string of a small image under the start of their opcode.
    std::vector<bool> Instructions;
};
// Cut short, with some pairs missing, once stop is requested.
TAddressHalves AddressesBuiltInHalves(const QByteArray& bytes, bool bigEndian,
                                      const TStopRequest* stop = nullptr);
