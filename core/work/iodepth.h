#pragma once

// How many file-system calls the front ends keep in flight unless told otherwise: enough to
// hide the round trips of a network share, which hardly gains from more.
inline constexpr int kDefaultIoDepth = 16;
inline constexpr int kMaxIoDepth = 256;
