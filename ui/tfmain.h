#pragma once

#include "fmaincore.h"
#include "frontend.h"
#include "settingsfile.h"
#include "startcheckcache.h"
#include "startcheckreport.h"
#include "stoprequest.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QStatusBar;
class TFileSystem;
class TWorkProgress;

// Whether SIGTERM and SIGHUP close the window: the program's one window does, from the
// start of its start-up.
enum class TCloseOnSignals
{
    No,
    Yes,
};

// The main window: the controls of the tool, bound to a TFMainCore that holds the state.
class TFMain : public QMainWindow, public TFrontEnd
{
public:
    // executablePath decides where the settings file lies. With signals watched, SIGTERM and
    // SIGHUP stop the work in hand and close the window normally, so that the shut-down runs
    // and the settings are kept; whatever dialog is open goes as if cancelled. One that comes
    // during start-up ends the program there, and the settings file is not written.
    TFMain(const QString& executablePath, TFileSystem& fileSystem,
           TCloseOnSignals closeOnSignals = TCloseOnSignals::No);
    ~TFMain() override;

    TFMainCore& Core() { return m_core; }

    // A signal closed the window, or ended start-up before the window was shown.
    bool ClosedOnSignal() const { return m_closingOnSignal; }

    // The log as the user sees it, one entry per line.
    QStringList LogLines();
    // Hands the gathered log lines to the pane; commands do it when they end. Returns the
    // position in the pane's document where the lines handed over begin.
    int FlushLog();

    // Whether a command is running; the window then takes no other command.
    bool IsWorking() const { return m_working; }
    // Ends the running work after the item in hand (the Stop button and Escape).
    void StopWork();
    // How often running work lets the window repaint and take the Stop, in milliseconds;
    // tests set 0 to see every item.
    int ProgressInterval = 50;
    TWorkProgress& WorkProgress() { return *m_progress; }
    // The start check's progress, on the same bar.
    void ShowCheckProgress(int done, int total, const QString& camera);
    // Set by StopWork and by the close signals; the start check takes it as the rest of the
    // work does.
    const TStopRequest& CheckStop() const { return m_stop; }

    // Handlers, public so that tests can press the buttons without synthesising clicks.
    void FormCreate();
    void FormDestroy();
    void BPlatformFolderClick();
    void BProjectFolderClick();
    void BTestFolderClick();
    void BCreateAllClick();
    void BUpdateClick();
    void MFCloseClick();
    // The start check (startcheckcommand.cpp); tests point its cache elsewhere.
    void MCheckStartsClick(bool allVersions);
    QString StartCheckCacheFolder = DefaultStartCheckCacheFolder();
    // The last check's confident suggestions, until they are applied (startcheckcommand.cpp).
    void MCApplyStartsClick();
    std::vector<TStartSuggestion> StartSuggestions;

    // TFrontEnd
    void AppendLog(const QString& line) override;
    void ClearLog() override;
    void SetLabelText(TPathLabel label, const QString& text) override;
    int LabelWidth(TPathLabel label) const override;
    int TextWidth(TPathLabel label, const QString& text) const override;
    void SetButtonEnabled(TButton button, bool enabled) override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& text) override;
    bool PickFolder(const QString& title, QString& folder, bool allowNewFolder) override;
    void ShowProgress(TWork work, int done, int total, QStringView camera) override;
    void SetCaption(const QString& caption) override;
    QString ExecutablePath() const override;

    QGroupBox* GBPlatformFolder = nullptr;
    QPushButton* BPlatformFolder = nullptr;
    QLabel* LPlatformFolder = nullptr;
    QGroupBox* GBProjectFolder = nullptr;
    QPushButton* BProjectFolder = nullptr;
    QLabel* LProjectFolder = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BTestFolder = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* BCreateAll = nullptr;
    QPushButton* BUpdate = nullptr;
    QPlainTextEdit* MDebug = nullptr;
    QStatusBar* SB = nullptr;
    QMenu* MFile = nullptr;
    QAction* MFClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LayoutControls();
    QLabel* Label(TPathLabel label) const;
    QPushButton* Button(TButton button) const;

    // Runs one command the way the application's default handler would: a platform error
    // ends the command and is shown in a message box, and the window stays usable.
    template <typename Command> void RunCommand(Command&& command);
    // Everything but the log, the Stop button and closing is disabled while work runs.
    void BeginWork();
    void EndWork();
    void SetCommandsEnabled(bool enabled);
    // Lets the window repaint and take input for its own few controls, now and then.
    void KeepAlive();
    void WatchSignals();
    void CloseOnSignal();

    QString m_executablePath;
    TStopRequest m_stop;
    TFMainCore m_core;
    // What start-up read, kept for the shut-down write.
    TSettings m_settings;
    // Log lines are gathered and handed to the pane in one go; a report of 100,000 lines
    // appended one by one would cost more than the scan that made it.
    QStringList m_pendingLog;
    bool m_destroyed = false;
    bool m_working = false;
    // Closing was asked for while work ran; it happens when the work has ended.
    bool m_closeAfterWork = false;
    // Start-up has ended; a close before that writes nothing.
    bool m_startedUp = false;
    // A signal asked to close: no dialog is shown any more, since nobody will answer it.
    bool m_closingOnSignal = false;
    int m_signalDescriptor = -1;
    QSocketNotifier* m_signalNotifier = nullptr;
    QElapsedTimer m_sinceEvents;
    std::unique_ptr<TWorkProgress> m_progress;
};
