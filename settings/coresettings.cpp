#include "coresettings.h"

#include "fmaincore.h"
#include "settingsfile.h"

void PutSettingsIntoCore(const TSettings& settings, TFMainCore& core)
{
    core.Settings().SetIniFileName(settings.Location.FileName);
    core.Catalogue().SetPlatformPath(settings.PlatformPath);
    core.Catalogue().SetProjectPath(settings.ProjectPath);
    core.FwStart().SetFwStart(settings.FwStart);
    core.FwStart().NormalizeFwStartTable();
    core.Context().SetIoDepth(settings.IoDepth);
}

void TakeSettingsFromCore(const TFMainCore& core, TSettings& settings)
{
    settings.PlatformPath = core.Catalogue().PlatformPath();
    settings.ProjectPath = core.Catalogue().ProjectPath();
    settings.FwStartChanged = core.FwStart().FwStartChanged();
    if (settings.FwStartChanged)
        settings.FwStart = core.FwStart().sFwStart();
}
