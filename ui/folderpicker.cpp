/*
 * Asks for a folder with a modal dialog, or takes an answer left beforehand and shows nothing. One
 * state for the whole process links the two sides: the seam's static methods arm it and read it,
 * and BrowseForFolder records each request there and uses up the answer.
 */
#include "folderpicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

struct TSeamState
{
    bool Armed = false;
    // An empty Answer stands for a cancel, so Armed has to tell it from no answer left at all.
    std::optional<QString> Answer;
    QString Caption;
    QString StartFolder;
    bool AllowNewFolder = false;
};

TSeamState& Seam()
{
    static TSeamState state;
    return state;
}

} // namespace

void TFolderPickerSeam::SetNextAnswer(std::optional<QString> folder)
{
    Seam().Armed = true;
    Seam().Answer = std::move(folder);
}

bool TFolderPickerSeam::HasNextAnswer()
{
    return Seam().Armed;
}

QString TFolderPickerSeam::LastCaption()
{
    return Seam().Caption;
}

QString TFolderPickerSeam::LastStartFolder()
{
    return Seam().StartFolder;
}

bool TFolderPickerSeam::LastAllowNewFolder()
{
    return Seam().AllowNewFolder;
}

bool BrowseForFolder(QWidget* parent, const QString& caption, const QString& root, QString& folder,
                     bool allowNewFolder)
{
    // Cleared in the caller's variable too, so after a cancel a folder that is gone comes back
    // empty.
    if (!QFileInfo(folder).isDir())
        folder.clear();

    TSeamState& seam = Seam();
    seam.Caption = caption;
    seam.StartFolder = folder;
    seam.AllowNewFolder = allowNewFolder;
    if (seam.Armed) {
        // Disarmed before the cancel returns, so a cancel also serves one pick only.
        seam.Armed = false;
        if (!seam.Answer)
            return false;
        folder = *seam.Answer;
        return true;
    }

    // Qt's own dialog keeps these options on every system; a native one may ignore them.
    QFileDialog dialog(parent, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Read-only is the only way to take the new-folder button away.
    dialog.setOption(QFileDialog::ReadOnly, !allowNewFolder);
    // The picker has no edit box of its own to label.
    dialog.setLabelText(QFileDialog::FileName, QString());
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    else if (!root.isEmpty())
        dialog.setDirectory(root);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    // Turns /a/b/../c/ into /a/c.
    folder = QDir::toNativeSeparators(QDir::cleanPath(chosen.constFirst()));
    return true;
}
