#pragma once

class TFMain;

// The window's "Check" menu: the start check of the newest dump per camera or of every dump.
void AddStartCheckMenu(TFMain& window);

// Checks the catalogue of the last refresh and appends the lines to the log, misfits marked;
// keeps the confident suggestions for Apply. Runs inside the window's command wrapper,
// which shows the busy cursor and any error.
void RunStartCheckCommand(TFMain& window, bool allVersions);

// Puts the last check's suggestions into the table and marks it changed, so that shut-down
// writes their lines into the settings file; then shows the table at the top of the log and
// refreshes, as start-up does.
void ApplyStartSuggestionsCommand(TFMain& window);
