#pragma once

class TFMain;

// The window's "Check" menu: the start check of the newest dump per camera or of every dump.
void AddStartCheckMenu(TFMain& window);

// Checks the catalogue of the last refresh and appends the lines to the log, misfits marked.
// Runs inside the window's command wrapper, which shows the busy cursor and any error.
void RunStartCheckCommand(TFMain& window, bool allVersions);
