#pragma once

class QString;

// How late the window's thread answers while "All" runs from the window over a tree of dumps
// whose project files are all there (All rewrites every one): a reader walks the window's
// accessible tree over and over and a zero timer is posted after each walk, first with the
// file-system calls on the pool's threads (ioDepth), then one call at a time, runs times each
// in turn; the same refreshed window before the press tells what the work adds. The tree goes
// below folder, or the system's temporary folder when it is empty.
void PrintWindowAllFigures(int dumps, int runs, const QString& folder, int ioDepth);
