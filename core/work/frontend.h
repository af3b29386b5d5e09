#pragma once

#include <QString>
#include <QStringView>

// The controls of the main window that the logic reaches.
enum class TButton
{
    ProjectFolder, // "Select Folder" of the project folder
    CreateAll,     // "All"
    Update,        // "Update"
};

// The long loops that tell how far they got.
enum class TWork
{
    PlatformScan, // the platform tree's folders while they are listed (total 0: not yet known),
                  // then their dumps
    ProjectScan,  // the catalogue's entries, compared with their project files
    Batch,        // the entries of "All" or "Update"
    StartCheck,   // the dumps whose start address is checked
};

// How a progress display names the work.
inline const char16_t* WorkName(TWork work)
{
    switch (work) {
    case TWork::PlatformScan:
        return u"Scanning dumps";
    case TWork::ProjectScan:
        return u"Comparing project files";
    case TWork::StartCheck:
        return u"Checking start addresses";
    case TWork::Batch:
        break;
    }
    return u"Processing project files";
}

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

    // A modal box with a caption, a text and a single OK button.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;

    // Something the user should know that does not stop the command and has no log line of
    // its own (names left out of a listing, a file that could not be deleted).
    virtual void ShowWarning(const QString& text) = 0;

    // Lets the user pick an existing folder; folder holds the start folder on the way in and
    // the chosen folder's full path on the way out. False when cancelled.
    virtual bool PickFolder(const QString& title, QString& folder, bool allowNewFolder) = 0;

    // Called before each item of long work: done items of total, and the camera of the item
    // in hand (a view that lives only for the call). A front end that shows it decides how
    // often; the call comes once per dump, so it must stay cheap.
    virtual void ShowProgress(TWork work, int done, int total, QStringView camera)
    {
        Q_UNUSED(work);
        Q_UNUSED(done);
        Q_UNUSED(total);
        Q_UNUSED(camera);
    }

    // Called by a batch before it puts a project file in place or deletes one. A front end
    // that holds log lines back gives them out here, so that a process killed at any point
    // has told every file it changed but the one in hand.
    virtual void BeforeFileChange() {}

    virtual void SetCaption(const QString& caption) = 0;
    virtual QString ExecutablePath() const = 0;

    // How the user has the folders scanned again, in words that "to scan them again" can
    // follow: the window's button, unless the front end has no window.
    virtual QString ScanAgainHint() const { return QStringLiteral("press \"Test Folder\""); }
};
