/*
 * Lets the core run without a window: log lines and messages are collected in two lists for a
 * target to inspect, setters do nothing, and queries return fixed or simply computed answers.
 */
#pragma once

#include "frontend.h"

#include <QStringList>

// A front end that keeps the log and the messages and answers everything else plainly.
class TFuzzFrontEnd : public TFrontEnd
{
public:
    void AppendLog(const QString& line) override { Log.append(line); }
    void ClearLog() override { Log.clear(); }
    void SetLabelText(TPathLabel, const QString&) override {}
    int LabelWidth(TPathLabel) const override { return 200; }
    // One unit per UTF-16 code unit, so a text of up to 200 units fits the label width above.
    int TextWidth(TPathLabel, const QString& text) const override { return int(text.size()); }
    void SetButtonEnabled(TButton, bool) override {}
    bool IsButtonEnabled(TButton) const override { return true; }
    void ShowMessage(const QString& caption, const QString& text) override
    {
        Messages.append(caption + QStringLiteral(": ") + text);
    }
    void ShowWarning(const QString&) override {}
    bool PickFolder(const QString&, QString&, bool) override { return false; }
    void SetCaption(const QString&) override {}
    void CloseWindow() override {}
    QString ExecutablePath() const override { return QString(); }

    QStringList Log;
    QStringList Messages;
};
