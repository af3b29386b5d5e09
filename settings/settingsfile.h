#pragma once

#include <QString>

class TFMainCore;

// The settings file beside an executable: its path with the extension replaced by ".ini".
QString IniFileNameFor(const QString& executablePath);

// Reads both folders and the start-address table from core.IniFileName and brings the
// table into shape. A missing file or section is no error.
void ReadSettings(TFMainCore& core);

// Writes both folders and the table to core.IniFileName, keeping every other section and
// key; TSettingsWriteError naming the file when it cannot be written.
void WriteSettings(const TFMainCore& core);
