#pragma once

#include <QString>

#include <optional>

class QWidget;

// Shows a modal folder picker over parent. folder holds the folder to preselect on the way
// in (ignored unless it exists) and the chosen folder's full path on the way out. False when
// the user cancelled. root, when not empty, is where the picker starts browsing.
bool BrowseForFolder(QWidget* parent, const QString& caption, const QString& root, QString& folder,
                     bool allowNewFolder);

// Lets tests answer the next pick without a dialog: a folder, or nullopt for a cancel.
class TFolderPickerSeam
{
public:
    static void SetNextAnswer(std::optional<QString> folder);
    static bool HasNextAnswer();
    // What the last pick asked for, so tests can check the options.
    static QString LastCaption();
    static QString LastStartFolder();
    static bool LastAllowNewFolder();
};
