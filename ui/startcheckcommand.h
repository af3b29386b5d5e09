#pragma once

class QAction;
class QMenuBar;
class QPlainTextEdit;
class TFMainCore;

// The window's "Check" menu: the start check of the newest dump per camera or of every dump,
// and the apply of the last check's suggestions.
struct TStartCheckMenu
{
    QAction* CheckStarts = nullptr;
    QAction* CheckAllStarts = nullptr;
    QAction* ApplyStarts = nullptr;
};

// Adds the menu to the bar; each time it opens, its items are enabled as the core's state
// allows. The window connects the items to its commands.
TStartCheckMenu AddStartCheckMenu(QMenuBar& menuBar, TFMainCore& core);

// Marks the misfits and the dumps that could not be read among the log lines that begin at
// or after from, once a check has logged them.
void MarkMisfits(QPlainTextEdit& log, int from);

// Puts the last check's suggestions into the table and marks it changed, so that shut-down
// writes their lines into the settings file; then shows the table at the top of the log and
// refreshes, as start-up does.
void ApplyStartSuggestionsCommand(TFMainCore& core);
