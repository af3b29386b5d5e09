#pragma once

// A mount outlives the process that made it unless it is taken down. These keep a list of
// the benchmark's mounts and detach them when the process is stopped by SIGINT or SIGTERM
// or leaves through exit().

// Adds the mount point to the list (at most a few at once); false when the list is full.
bool GuardMount(const char* mountPoint);
void UnguardMount(const char* mountPoint);

// Takes the mount down: a plain unmount, else a lazy one, else fusermount3's lazy unmount.
// False when none of them worked.
bool Unmount(const char* mountPoint);
