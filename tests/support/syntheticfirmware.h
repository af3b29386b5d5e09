#pragma once

#include <QByteArray>

// A dump that looks to the start check like firmware linked at start: random words for code,
// a string area with tables of pointers to it, literal pools that point to strings and to
// code. Bytes are the same for the same arguments.
QByteArray SyntheticFirmware(qint64 size, quint32 start, quint32 seed = 1);

// printable NUL-terminated strings at random places, nothing pointing to them.
QByteArray StringsWithoutPointers(qint64 size, quint32 seed = 1);

// Dumps built to make the start search work as hard as it can, half strings and half words.
enum class THostileDump
{
    // The shortest strings back to back, and distinct random words.
    StringsAndDistinctWords,
    // Strings and words alike on 16-byte boundaries, so that all pairs share few remainders.
    AlignedStringsAndWords,
    // Every aligned value of a range as a word once, so that every start near it scores alike.
    DenseWords,
};
QByteArray HostileFirmware(qint64 size, THostileDump kind, quint32 seed = 1);

// Every kind of hostile dump, with the name a report gives it.
struct THostileDumpKind
{
    const char* Name;
    THostileDump Kind;
};
inline constexpr THostileDumpKind kHostileDumps[] = {
    {"strings and distinct words", THostileDump::StringsAndDistinctWords},
    {"aligned strings and words", THostileDump::AlignedStringsAndWords},
    {"a range full of words", THostileDump::DenseWords},
};
