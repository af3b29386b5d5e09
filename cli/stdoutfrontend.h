#pragma once

#include "frontend.h"

#include <QMap>
#include <QString>

#include <cstdio>

// The window's operations for a run without a window: every log line goes to standard
// output as it is appended, messages go to standard error, and the labels, the caption and
// the folder picker do nothing.
class TStdoutFrontEnd : public TFrontEnd
{
public:
    TStdoutFrontEnd(std::FILE* out, std::FILE* err, QString executablePath);

    void AppendLog(const QString& line) override;
    // The lines already printed stay printed.
    void ClearLog() override {}

    void SetLabelText(TPathLabel, const QString&) override {}
    // Wide enough for any path, so that paths are never shortened.
    int LabelWidth(TPathLabel) const override { return kLabelWidth; }
    int TextWidth(TPathLabel, const QString& text) const override { return int(text.size()); }

    void SetButtonEnabled(TButton button, bool enabled) override { m_buttons[button] = enabled; }
    bool IsButtonEnabled(TButton button) const override { return m_buttons.value(button, false); }

    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& text) override;
    bool PickFolder(const QString&, QString&, bool) override { return false; }
    void SetCaption(const QString&) override {}
    void CloseWindow() override {}
    QString ExecutablePath() const override { return m_executablePath; }

    // Writes one line to standard error, after what standard output holds so far.
    void PrintError(const QString& text);

    // Flushes standard output; false when any line could not be written.
    bool FlushOutput();

private:
    static constexpr int kLabelWidth = 1 << 30;

    std::FILE* m_out;
    std::FILE* m_err;
    QString m_executablePath;
    QMap<TButton, bool> m_buttons;
};
