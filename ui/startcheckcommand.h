#pragma once

#include "catalogue/entryselection.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"

#include <QStringList>

#include <vector>

class TFMain;
class TFMainCore;

// What a start check found, for the window to show once the check has ended.
struct TStartCheckOutcome
{
    QStringList Lines;
    std::vector<TStartSuggestion> Suggestions;
    // Each dump checked, for the catalogue table's verdicts.
    std::vector<TStartCheckItem> Items;
};

// The window's "Check" menu: the start check of the newest dump per camera or of every dump.
void AddStartCheckMenu(TFMain& window);

// Checks the catalogue of the last refresh, or the entries selected of it, on the window's
// worker: the window's command wrapper shows any error.
TStartCheckOutcome RunStartCheck(TFMain& window, bool allVersions,
                                 const TEntrySelection& selection = {});
// On the window's thread: appends the check's lines to the log, misfits marked, keeps the
// confident suggestions for Apply and gives the catalogue table its verdicts.
void ShowStartCheckOutcome(TFMain& window, const TStartCheckOutcome& outcome);

// Puts the last check's suggestions into the table and marks it changed, so that shut-down
// writes their lines into the settings file; then shows the table at the top of the log and
// refreshes, as start-up does.
void ApplyStartSuggestionsCommand(TFMainCore& core,
                                  const std::vector<TStartSuggestion>& suggestions);
