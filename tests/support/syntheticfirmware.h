#pragma once

#include <QByteArray>

// A dump that looks to the start check like firmware linked at start: random words for code,
// a string area with tables of pointers to it, literal pools that point to strings and to
// code. Bytes are the same for the same arguments.
QByteArray SyntheticFirmware(qint64 size, quint32 start, quint32 seed = 1);

// printable NUL-terminated strings at random places, nothing pointing to them.
QByteArray StringsWithoutPointers(qint64 size, quint32 seed = 1);
