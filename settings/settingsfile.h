#pragma once

#include <QString>

class TFMainCore;

// The settings file beside an executable: its path with the extension replaced by ".ini".
QString IniFileNameFor(const QString& executablePath);

// Reads both folders and the start-address table from core.IniFileName (worked out from the
// front end's executable path when still empty) and brings the table into shape. A missing
// or unreadable file, section or key is no error: reading never raises.
void ReadSettings(TFMainCore& core);

// Writes both folders and the table to core.IniFileName, keeping every other section and
// key. The file is replaced as one step, so a failure leaves the previous settings as they
// were; TSettingsWriteError naming the file when it cannot be written.
void WriteSettings(const TFMainCore& core);
