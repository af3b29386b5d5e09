#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Runs the real program with its standard output and standard error on the given
// descriptors, calling whileRunning about once a millisecond until it ends; gives its exit
// status, or -1 when a signal ended it. Unix only.
int RunProgram(const QString& program, const QStringList& arguments, int out, int err,
               const std::function<void()>& whileRunning);
