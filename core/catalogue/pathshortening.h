#pragma once

#include <QString>

#include <functional>

// Shortens a path for a label of the given width by replacing leading folders with "...",
// step by step, until the measured text fits or nothing is left to drop. An empty path
// gives an empty text.
QString ShortenPath(const QString& path, int width,
                    const std::function<int(const QString&)>& measure);
