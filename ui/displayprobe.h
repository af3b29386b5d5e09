#pragma once

#include <QString>

// Qt ends the process with an abort when its platform plugin reaches no display, before a
// program can say anything; this asks the display servers first. Returns the one line to
// print when no display Qt would use answers, or an empty text when the window can open,
// also when Qt is told to use a platform that needs no display (offscreen, for one).
// companionPath is the headless companion the line points to.
QString UnreachableDisplayMessage(const QString& companionPath);
