#pragma once

class TFMainCore;
class TFrontEnd;
struct TCompanionOptions;

// The start check after the report and the batch, when asked for: its lines go to the log.
// Gives kExitMisfit when a start does not fit, kExitFailure when a dump could not be
// checked, else kExitSuccess.
int RunCompanionStartCheck(const TFMainCore& core, const TCompanionOptions& options,
                           TFrontEnd& frontEnd);

// An error or wrong usage outranks a misfit, so scripts can keep telling them apart.
int CombineExitStatus(int runStatus, int checkStatus);
