#pragma once

#include <QString>

// The controls of the main window that the logic reaches.
enum class TButton
{
    ProjectFolder, // "Select Folder" of the project folder
    CreateAll,     // "All"
    Update,        // "Update"
};

enum class TPathLabel
{
    PlatformFolder,
    ProjectFolder,
};

// Everything the core does to the window goes through these operations; the window
// implements them with widgets, the companion with standard output, tests with records.
class TFrontEnd
{
public:
    virtual ~TFrontEnd() = default;

    // Appends a line at the end of the log; an empty text makes an empty line.
    virtual void AppendLog(const QString& line) = 0;
    virtual void ClearLog() = 0;

    virtual void SetLabelText(TPathLabel label, const QString& text) = 0;
    // The label's current width and a text's width in the label's font, in pixels.
    virtual int LabelWidth(TPathLabel label) const = 0;
    virtual int TextWidth(TPathLabel label, const QString& text) const = 0;

    virtual void SetButtonEnabled(TButton button, bool enabled) = 0;
    virtual bool IsButtonEnabled(TButton button) const = 0;

    // A modal box with a caption, a text and a single OK button.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;

    // Something the user should know that does not stop the command and has no log line of
    // its own (names left out of a listing, a file that could not be deleted).
    virtual void ShowWarning(const QString& text) = 0;

    // Lets the user pick an existing folder; folder holds the start folder on the way in and
    // the chosen folder's full path on the way out. False when cancelled.
    virtual bool PickFolder(const QString& title, QString& folder, bool allowNewFolder) = 0;

    virtual void SetCaption(const QString& caption) = 0;
    virtual void CloseWindow() = 0;
    virtual QString ExecutablePath() const = 0;
};
