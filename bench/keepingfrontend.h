/*
 * Lets the core run without a window: log lines and button states are kept, label texts and
 * messages are dropped, and questions about sizes get fixed answers.
 */
#pragma once

#include "frontend.h"

#include <QStringList>

// A front end that keeps the log in memory and enables nothing but what the core asks for.
class TKeepingFrontEnd : public TFrontEnd
{
public:
    void AppendLog(const QString& line) override { Log.append(line); }
    void ClearLog() override { Log.clear(); }
    void SetLabelText(TPathLabel, const QString&) override {}
    int LabelWidth(TPathLabel) const override { return 560; }
    // At 6 a character, 93 characters (558) fit into the label width of 560 and 94 (564) do not.
    int TextWidth(TPathLabel, const QString& text) const override { return int(text.size()) * 6; }
    void SetButtonEnabled(TButton button, bool enabled) override
    {
        m_enabled[int(button)] = enabled;
    }
    bool IsButtonEnabled(TButton button) const override { return m_enabled[int(button)]; }
    void ShowMessage(const QString&, const QString&) override {}
    void ShowWarning(const QString&) override {}
    bool PickFolder(const QString&, QString&, bool) override { return false; }
    void SetCaption(const QString&) override {}
    void CloseWindow() override {}
    QString ExecutablePath() const override { return QString(); }

    QStringList Log;

private:
    // Indexed by the value of a TButton, so those values must stay within 0 to 2.
    bool m_enabled[3] = {false, false, false};
};
