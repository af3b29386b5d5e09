#pragma once

#include "work/frontend.h"

#include <QMap>
#include <QStringList>

// A front end that records what the core does to the window, and answers folder picks and
// measures texts as a test, a fuzz target or the benchmark sets it up to.
class TRecordingFrontEnd : public TFrontEnd
{
public:
    void AppendLog(const QString& line) override { Log.append(line); }
    void ClearLog() override
    {
        Log.clear();
        ++ClearCount;
    }
    void SetLabelText(TPathLabel label, const QString& text) override { Labels[label] = text; }
    int LabelWidth(TPathLabel) const override { return LabelWidthPixels; }
    int TextWidth(TPathLabel, const QString& text) const override
    {
        return int(text.size()) * PixelsPerCharacter;
    }
    void SetButtonEnabled(TButton button, bool enabled) override { Buttons[button] = enabled; }
    void ShowMessage(const QString& caption, const QString& text) override
    {
        Messages.append(caption + QStringLiteral(": ") + text);
    }
    void ShowWarning(const QString& text) override { Warnings.append(text); }
    bool PickFolder(const QString& title, QString& folder, bool allowNewFolder) override;
    void SetCaption(const QString& caption) override { Caption = caption; }
    QString ExecutablePath() const override { return ExePath; }

    QStringList Log;
    int ClearCount = 0;
    QMap<TPathLabel, QString> Labels;
    QMap<TButton, bool> Buttons;
    QStringList Messages;
    QStringList Warnings;
    QString Caption;
    QString ExePath = QStringLiteral("/opt/plexu/plexu-projects");
    int LabelWidthPixels = 1000;
    int PixelsPerCharacter = 1;

    // The next folder pick's answer: a path, or an empty text for a cancel.
    QString NextPick;
    QStringList PickTitles;
    QStringList PickStartFolders;
    QList<bool> PickAllowNewFolder;
};
