#include "companionstartcheck.h"

#include "companion.h"
#include "companionoptions.h"
#include "fmaincore.h"
#include "startcheck/startchecker.h"
#include "work/stoprequest.h"

#include <algorithm>

int RunCompanionStartCheck(TFMainCore& core, const TCompanionOptions& options,
                           const TEntrySelection& selection, std::vector<TStartCheckItem>* checked)
{
    using TCheck = TCompanionOptions::TCheckStarts;
    if (options.CheckStarts == TCheck::None)
        return kExitSuccess;
    TStartChecker& checker = core.StartChecker();
    if (options.CheckStep > 0)
        checker.SetStep(options.CheckStep);
    checker.SetJobs(options.Jobs);
    if (!options.CacheFolder.isEmpty())
        checker.SetCacheFolder(options.CacheFolder);

    const std::vector<TStartCheckItem> items =
        checker.Check(options.CheckStarts == TCheck::All, selection);
    if (checked)
        *checked = items;
    if (const TStopRequest* stop = core.Context().StopRequest(); stop && stop->IsRequested())
        return kExitSignalBase + stop->Reason();
    const TStartCheckCounts counts = CountStartChecks(items);
    if (counts.Errors > 0)
        return kExitFailure;
    return counts.Misfit > 0 ? kExitMisfit : kExitSuccess;
}

int CombineExitStatus(int runStatus, int checkStatus)
{
    // The larger status is the signal's, as the others are below 128: 130 and 3 give 130.
    if (runStatus >= kExitSignalBase || checkStatus >= kExitSignalBase)
        return std::max(runStatus, checkStatus);
    // Precedence is not numeric: 2 beats 1, and both beat 3.
    if (runStatus == kExitUsage || checkStatus == kExitUsage)
        return kExitUsage;
    if (runStatus == kExitFailure || checkStatus == kExitFailure)
        return kExitFailure;
    return checkStatus == kExitMisfit ? kExitMisfit : runStatus;
}
