#pragma once

#include "profilefile.h"
#include "settingslocation.h"
#include "work/iodepth.h"

#include <QString>
#include <QStringList>

class TFileSystem;

// What reading found.
enum class TSettingsStatus
{
    Absent,      // no file: the defaults apply, and the first write makes it
    Read,        // read as text
    Unreadable,  // a file is there but cannot be read; it is never written
    Undecodable, // read, but not text in a known encoding; it is never written
};

// The settings as plain data: read at start-up, handed to the core and back, written at
// shut-down.
struct TSettings
{
    TSettingsLocation Location;
    TSettingsStatus Status = TSettingsStatus::Absent;
    // For an unreadable or undecodable file: sentences that name the file and the reason.
    QString Problem;
    // As found; a new file is UTF-8 without mark, with LF line ends.
    TTextEncoding Encoding = TTextEncoding::Utf8;
    TLineEnd LineEnd = TLineEnd::Lf;

    QString PlatformPath;
    QString ProjectPath;
    // The start-address table's "name=value" lines in file order as read, empty when the
    // file has no section with keys; or the table to write, when the run changed it.
    QStringList FwStart;
    // Only a table the run changed replaces the section; otherwise it stays line for line
    // as the user left it.
    bool FwStartChanged = false;
    // Calls in flight at once; only read, from an "IoDepth" key the user may add, since the
    // default suits nearly every share.
    int IoDepth = kDefaultIoDepth;
    // The key's value as the file gives it when it is no depth from 1 to kMaxIoDepth (IoDepth
    // then keeps the default); empty when the key is fine, empty or not there.
    QString BadIoDepth;
};

// Reads the settings file. Never raises: what goes wrong is told by Status and Problem, and
// the defaults (empty folders and table) apply.
TSettings ReadSettings(const TSettingsLocation& location, const TFileSystem& fs);

// Writes both folders, and the table when the run changed it or the file has lost it, into
// the file as it is now, keeping every other line, its encoding and its line ends. The file is
// replaced as one step, so a failure leaves the previous settings as they were. A file that was
// unreadable at start-up is left alone without a word: the user was told then.
// TSettingsWriteError naming the file when it cannot be written, or was not text.
void WriteSettings(const TSettings& settings, TFileSystem& fs);
