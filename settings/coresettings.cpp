/*
 * Moves settings between the plain TSettings and the core: one function fills the core at
 * start-up, the other brings back at shut-down what WriteSettings may store. The depth only goes
 * in.
 */
#include "coresettings.h"

#include "fmaincore.h"
#include "settingsfile.h"
#include "work/frontend.h"

using namespace Qt::StringLiterals;

void PutSettingsIntoCore(const TSettings& settings, TFMainCore& core)
{
    core.Settings().SetIniFileName(settings.Location.FileName);
    core.Catalogue().SetPlatformPath(settings.PlatformPath);
    core.Catalogue().SetProjectPath(settings.ProjectPath);
    core.FwStart().SetFwStart(settings.FwStart);
    // Must follow SetFwStart, since it reshapes the table the core holds by then.
    core.FwStart().NormalizeFwStartTable();
    // Already in range: for IoDepth=0 ReadSettings keeps the default here and puts "0" in
    // BadIoDepth, which leads to the warning below.
    core.Context().SetIoDepth(settings.IoDepth);
    // The user added the key to change something: a value that changes nothing is told.
    if (!settings.BadIoDepth.isEmpty())
        core.Context().FrontEnd().ShowWarning(
            u"The settings file \"%1\" gives IoDepth=%2, which is not a whole number from 1 "
            u"to %3: %4 is used instead."_s.arg(settings.Location.FileName, settings.BadIoDepth)
                .arg(kMaxIoDepth)
                .arg(settings.IoDepth));
}

void TakeSettingsFromCore(const TFMainCore& core, TSettings& settings)
{
    settings.PlatformPath = core.Catalogue().PlatformPath();
    settings.ProjectPath = core.Catalogue().ProjectPath();
    // Without a change, settings.FwStart keeps the lines as start-up read them, not the core's
    // normalized table; WriteSettings puts those back if the file has lost its section.
    settings.FwStartChanged = core.FwStart().FwStartChanged();
    if (settings.FwStartChanged)
        settings.FwStart = core.FwStart().sFwStart();
}
