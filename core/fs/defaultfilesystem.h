#pragma once

// The back end this build talks to the system through, chosen when it is configured
// (-DPLEXU_FS=posix or portable); everything that needs the real file system makes one of
// these, and fault tests derive from it.
#if defined(PLEXU_FS_PORTABLE)
#include "fs/portable/portablefilesystem.h"
using TDefaultFileSystem = TPortableFileSystem;
#else
#include "fs/posix/posixfilesystem.h"
using TDefaultFileSystem = TPosixFileSystem;
#endif
