#pragma once

#include "work/frontend.h"

#include <QString>

#include <cstdio>

class TProgressLine;
class TStopRequest;

// The window's operations for a run without a window: every log line goes to standard
// output as it is appended, messages go to standard error, and the labels, the caption and
// the folder picker do nothing. When standard output's reader goes, stop is asked to end the
// run (brokenpipe.h).
class TStdoutFrontEnd : public TFrontEnd
{
public:
    TStdoutFrontEnd(std::FILE* out, std::FILE* err, QString executablePath,
                    TStopRequest* stop = nullptr);

    void AppendLog(const QString& line) override;
    // The lines already printed stay printed.
    void ClearLog() override {}

    void SetLabelText(TPathLabel, const QString&) override {}
    // Wide enough for any path, so that paths are never shortened.
    int LabelWidth(TPathLabel) const override { return kLabelWidth; }
    int TextWidth(TPathLabel, const QString& text) const override { return int(text.size()); }

    // The core itself says whether a batch may run.
    void SetButtonEnabled(TButton, bool) override {}

    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& text) override;
    bool PickFolder(const QString&, QString&, bool) override { return false; }
    void ShowProgress(TWork work, int done, int total, QStringView camera) override;
    // Standard output may be fully buffered: what it holds goes out before the next file
    // changes, so that a kill never leaves a changed file without its line.
    void BeforeFileChange() override;
    void SetCaption(const QString&) override {}
    QString ExecutablePath() const override { return m_executablePath; }
    // A refresh is the companion without a batch.
    QString ScanAgainHint() const override;

    // Writes one line to standard error, after what standard output holds so far.
    void PrintError(const QString& text);

    // Whether log lines are printed; the companion's --json prints its report instead.
    void SetLogShown(bool shown) { m_logShown = shown; }

    // Where progress goes; none shows none.
    void SetProgress(TProgressLine* progress) { m_progress = progress; }
    TProgressLine* Progress() const { return m_progress; }

    // Flushes standard output; false when any line could not be written.
    bool FlushOutput();
    // Whether a write to standard output found its reader gone.
    bool OutputBroken() const { return m_outBroken; }

private:
    static constexpr int kLabelWidth = 1 << 30;

    // After each write to standard output, while errno is still the write's.
    void Written(bool ok);

    std::FILE* m_out;
    std::FILE* m_err;
    QString m_executablePath;
    TStopRequest* m_stop;
    TProgressLine* m_progress = nullptr;
    bool m_outBroken = false;
    bool m_logShown = true;
};
