#pragma once

#include <QByteArray>
#include <QStringView>

// A save writes ".<name>.<pid>-<count>.tmp" beside its target and renames it into place.
// The process's id and a count keep saves of this process apart; a leftover of another
// process (in another process-id namespace the id repeats) can still hold the name, so a
// save creates it exclusively and asks again.

// Appends ".<pid>-<count>.tmp", with a count no other save of this process has had.
void AppendSaveTempSuffix(QByteArray& name);

// The process id in a project file's leftover name, ".<name>.prj.<pid>-<count>.tmp"; 0 when
// name is no such leftover.
qint64 SaveLeftoverPid(QStringView name);

// This process's id, as the temporary names carry it.
qint64 OwnProcessId();

// A save takes milliseconds; a temporary file older than this is nobody's.
inline constexpr int kOldestSaveSeconds = 300;
