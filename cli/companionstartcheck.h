#pragma once

#include "catalogue/entryselection.h"

#include <vector>

class TFMainCore;
struct TCompanionOptions;
struct TStartCheckItem;

// The start check after the report and the batch, when asked for, through the core's start
// check set up from the options: its lines go to the log. Gives kExitMisfit when a start does
// not fit, kExitFailure when a dump could not be checked, else kExitSuccess. The core's stop
// request ends it within a second, with the lines of the dumps checked by then and
// kExitSignalBase plus the request's signal. With a selection, only its dumps are checked;
// checked, when given, receives the dumps checked.
int RunCompanionStartCheck(TFMainCore& core, const TCompanionOptions& options,
                           const TEntrySelection& selection = {},
                           std::vector<TStartCheckItem>* checked = nullptr);

// A signal outranks everything, and an error or wrong usage a misfit, so scripts can keep
// telling them apart.
int CombineExitStatus(int runStatus, int checkStatus);
