#include "settingslocation.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "fs/filesystem.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The window program, whose settings the companion shares.
constexpr auto kWindowProgramName = u"plexu-projects";

#ifndef Q_OS_WIN
// Put beside bin/ by the install step only.
constexpr auto kInstalledMarker = u"../share/plexu-projects/installed";

// Whether anything stands at path; when the system cannot tell, something does, so that
// reading it names the reason.
bool IsThere(const TFileSystem& fs, const QString& path)
{
    try {
        return fs.PathKind(path) != TPathKind::None;
    } catch (const TPlatformError&) {
        return true;
    }
}
#endif

} // namespace

QString IniFileNameFor(const QString& executablePath)
{
    return RemoveExtension(executablePath) + u".ini"_s;
}

QString PortableSettingsFile(const QString& executablePath)
{
    const QString folder = NativePath(QFileInfo(executablePath).absolutePath());
    return IniFileNameFor(WithTrailingSep(folder) + QString::fromUtf16(kWindowProgramName));
}

TSettingsLocation SettingsLocationFor(const QString& executablePath, const TFileSystem& fs)
{
    const QString portable = PortableSettingsFile(executablePath);
#ifdef Q_OS_WIN
    // A Windows copy is unpacked where the user likes, often onto a USB stick that goes from
    // machine to machine with its settings: they stay beside it.
    (void)fs;
    return TSettingsLocation{portable};
#else
    if (IsThere(fs, portable))
        return TSettingsLocation{portable};
    const QString marker = WithTrailingSep(QFileInfo(executablePath).absolutePath()) +
                           QString::fromUtf16(kInstalledMarker);
    if (!IsThere(fs, marker))
        return TSettingsLocation{portable};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return TSettingsLocation{config + u"/plexu-projects/plexu-projects.ini"_s, true};
#endif
}
