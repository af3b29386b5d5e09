/*
 * Copies folders, start table and I/O depth from the settings into the core, and the folders and a
 * changed table back again.
 */
#include "coresettings.h"

#include "fmaincore.h"
#include "settingsfile.h"

void PutSettingsIntoCore(const TSettings& settings, TFMainCore& core)
{
    core.IniFileName = settings.Location.FileName;
    core.PlatformInfo.PlatformPath = settings.PlatformPath;
    core.PlatformInfo.ProjectPath = settings.ProjectPath;
    core.sFwStart = settings.FwStart;
    // Works on the table just assigned, so it must follow that assignment.
    core.NormalizeFwStartTable();
    core.SetIoDepth(settings.IoDepth);
}

void TakeSettingsFromCore(const TFMainCore& core, TSettings& settings)
{
    settings.PlatformPath = core.PlatformInfo.PlatformPath;
    settings.ProjectPath = core.PlatformInfo.ProjectPath;
    settings.FwStartChanged = core.FwStartChanged();
    if (settings.FwStartChanged)
        settings.FwStart = core.sFwStart;
}
