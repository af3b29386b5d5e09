#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class TFileSystem;
class TStopRequest;

// Exit statuses of the companion.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;      // an error stopped the run, or the batch counted errors
inline constexpr int kExitUsage = 2;        // wrong arguments, or a batch the window would refuse
inline constexpr int kExitSignalBase = 128; // plus the number of the signal that stopped the run

// One run of the companion with the arguments that follow the program name. Log lines go to
// out, messages to err; gives the exit status. Never writes the settings file. A stop request
// (a signal) ends a batch after the file in hand; the status then tells the signal.
int RunCompanion(const QStringList& arguments, const QString& executablePath, std::FILE* out,
                 std::FILE* err, TFileSystem& fileSystem, const TStopRequest* stop = nullptr);

// The settings file the companion reads unless told otherwise: the window program's,
// beside the companion's executable.
QString DefaultCompanionSettingsFile(const QString& executablePath);
