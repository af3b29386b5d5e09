#pragma once

#include <QString>

class TFileSystem;

// Where the settings file is, and whether its folder may be made when it is written.
struct TSettingsLocation
{
    QString FileName;
    // The per-user configuration folder is made on the first write; a folder beside an
    // executable is the user's own and is never made for them.
    bool MakeFolder = false;
};

// The settings file beside an executable: its path with the extension replaced by ".ini".
QString IniFileNameFor(const QString& executablePath);

// The window program's settings file in the executable's folder, which the companion
// beside it shares.
QString PortableSettingsFile(const QString& executablePath);

// The settings file for a program at that path: the one in its folder when it is there
// (portable use, also of an installed copy); else, for a program that the install step
// marked as installed, the user's own in the per-user configuration folder, since the
// program's folder is not the user's to write; else the one in its folder. On Windows always
// the one in its folder.
TSettingsLocation SettingsLocationFor(const QString& executablePath, const TFileSystem& fs);
