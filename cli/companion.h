#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class TFileSystem;
class TStopRequest;
struct TCompanionOptions;
struct TSettingsLocation;

// Exit statuses of the companion.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;      // an error stopped the run, or the batch counted errors
inline constexpr int kExitUsage = 2;        // wrong arguments, or a batch the window would refuse
inline constexpr int kExitMisfit = 3;       // a start address does not fit its dump
inline constexpr int kExitSignalBase = 128; // plus the number of the signal that stopped the run

// One run of the companion with the arguments that follow the program name. Log lines go to
// out, messages to err; gives the exit status. Never writes the settings file. A stop request
// (a signal) ends a batch after the file in hand; the status then tells the signal. Output
// whose reader has gone (EPIPE) asks stop for the same, with kBrokenPipeSignal.
int RunCompanion(const QStringList& arguments, const QString& executablePath, std::FILE* out,
                 std::FILE* err, TFileSystem& fileSystem, TStopRequest* stop = nullptr);

// The window program's settings file beside the companion's executable.
QString DefaultCompanionSettingsFile(const QString& executablePath);

// The settings file the companion reads: the one given, else the window program's (where
// the window program would look).
TSettingsLocation CompanionSettingsLocation(const TCompanionOptions& options,
                                            const QString& executablePath,
                                            const TFileSystem& fileSystem);
