#include "companionstartcheck.h"

#include "companion.h"
#include "companionoptions.h"
#include "fmaincore.h"
#include "startcheck/startcheckcache.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"
#include "work/frontend.h"
#include "work/stoprequest.h"

#include <algorithm>
#include <thread>

int RunCompanionStartCheck(const TFMainCore& core, const TCompanionOptions& options,
                           TFrontEnd& frontEnd, const TStopRequest* stop,
                           const TEntrySelection& selection, std::vector<TStartCheckItem>* checked)
{
    using TCheck = TCompanionOptions::TCheckStarts;
    if (options.CheckStarts == TCheck::None)
        return kExitSuccess;
    TStartCheckParams params;
    params.AllVersions = options.CheckStarts == TCheck::All;
    if (options.CheckStep > 0)
        params.Step = options.CheckStep;
    params.Jobs = options.Jobs > 0 ? options.Jobs : int(std::thread::hardware_concurrency());
    params.CacheFolder =
        options.CacheFolder.isEmpty() ? DefaultStartCheckCacheFolder() : options.CacheFolder;
    params.Warn = [&frontEnd](const QString& text) { frontEnd.ShowWarning(text); };

    const TPlatformList& list = core.Catalogue().PlatformList();
    const TFwStart& table = core.FwStart();
    std::vector<TStartCheckItem> items =
        SelectStartChecks(list, table.sFwStart(), params.AllVersions, selection);
    RunStartChecks(
        items, list, core.Context().FileSystem(), params,
        [&frontEnd](int done, int total, const QString& camera) {
            frontEnd.ShowProgress(TWork::StartCheck, done, total, camera);
        },
        stop);
    for (const QString& line :
         StartCheckLines(items, table.sFwStart(), table.iniFwStart(), params.AllVersions))
        frontEnd.AppendLog(line);
    if (checked)
        *checked = items;
    if (stop && stop->IsRequested())
        return kExitSignalBase + stop->Reason();
    const TStartCheckCounts counts = CountStartChecks(items);
    if (counts.Errors > 0)
        return kExitFailure;
    return counts.Misfit > 0 ? kExitMisfit : kExitSuccess;
}

int CombineExitStatus(int runStatus, int checkStatus)
{
    if (runStatus >= kExitSignalBase || checkStatus >= kExitSignalBase)
        return std::max(runStatus, checkStatus);
    if (runStatus == kExitUsage || checkStatus == kExitUsage)
        return kExitUsage;
    if (runStatus == kExitFailure || checkStatus == kExitFailure)
        return kExitFailure;
    return checkStatus == kExitMisfit ? kExitMisfit : runStatus;
}
