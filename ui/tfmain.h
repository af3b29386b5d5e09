#pragma once

#include "catalogue/entryselection.h"
#include "fmaincore.h"
#include "settingsfile.h"
#include "work/frontend.h"
#include "work/stoprequest.h"
#include "workqueue.h"

#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QStatusBar;
class QTabWidget;
class TCataloguePane;
class QTimer;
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
// Commands run on a worker thread of the window's own; the core's calls on the front end
// from there reach the widgets through a queue the window's thread drains, in their order.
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
    // Takes the window's events until the command in hand has ended and its end was shown:
    // its log, its message boxes, and a close asked for meanwhile. Start-up waits so, and
    // tests after pressing a button.
    void WaitForWork();
    // How often running work tells the window how far it got, in milliseconds; tests set 0
    // to see every item.
    int ProgressInterval = 50;
    TWorkProgress& WorkProgress() { return *m_progress; }

    // Handlers, public so that tests can press the buttons without synthesising clicks.
    void FormCreate();
    void FormDestroy();
    void BPlatformFolderClick();
    void BProjectFolderClick();
    void BTestFolderClick();
    void BCreateAllClick();
    void BUpdateClick();
    void MFCloseClick();
    // The start check, and the apply of its last confident suggestions; tests point its
    // cache elsewhere through the core.
    void MCheckStartsClick(bool allVersions);
    void MCApplyStartsClick();
    // The catalogue tab's commands: "Update" and the start check of every dump, on the
    // selected entries only.
    void BUpdateSelectedClick(const TEntrySelection& selection);
    void BCheckSelectedClick(const TEntrySelection& selection);
    void MCheckStarts(bool allVersions, const TEntrySelection& selection);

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
    // The log and the catalogue table, one tab each; the log is the one shown at first.
    QTabWidget* Tabs = nullptr;
    TCataloguePane* CataloguePane = nullptr;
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

    // Whether a command may rebuild the catalogue: the table lets go of it while one runs.
    enum class TCatalogueUse
    {
        Rescans,
        Reads,
    };
    // Runs one command on the worker the way the application's default handler would: a
    // platform error ends the command and is shown in a message box, and the window stays
    // usable. shown runs on the window's thread after work that raised nothing, before the
    // window takes commands again; ended runs there after any work, before shown.
    void RunWork(std::function<void()> work, std::function<void()> shown = {},
                 TCatalogueUse use = TCatalogueUse::Rescans, std::function<void()> ended = {});
    void RunBatch(bool updateMode, const TEntrySelection& selection);
    // What the catalogue tab may do now, from the buttons the last refresh set.
    void AllowCatalogueCommands();
    // The same on the window's thread, for the shut-down's write of the settings.
    void RunHere(const std::function<void()>& command);
    // Everything but the log, the Stop button and closing is disabled while work runs.
    void BeginWork(TCatalogueUse use);
    void EndWork();
    // On the window's thread once the worker is done: its end shown, the window usable.
    void FinishWork(const QString& error, const std::function<void()>& shown,
                    const std::function<void()>& ended);
    void SetCommandsEnabled(bool enabled);
    // Whether the caller is the worker rather than the window's thread.
    bool OnWorker() const { return std::this_thread::get_id() != m_windowThread; }
    // Runs call now on the window's thread, or queues it there from the worker.
    template <typename Call> void OnWindow(Call&& call);
    void ForwardProgress(TWork work, int done, int total, QStringView camera, bool always);
    void MeasureLabels();
    void WatchSignals();
    void CloseOnSignal();

    const std::thread::id m_windowThread = std::this_thread::get_id();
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
    // From the start of a command until its end was shown; WaitForWork waits for it.
    bool m_running = false;
    // The running command may rebuild the catalogue: the table attaches to it at the end.
    bool m_rescanning = false;
    // Closing was asked for while work ran; it happens when the work has ended.
    bool m_closeAfterWork = false;
    // Start-up has ended; a close before that writes nothing.
    bool m_startedUp = false;
    // A signal asked to close: no dialog is shown any more, since nobody will answer it.
    bool m_closingOnSignal = false;
    int m_signalDescriptor = -1;
    QSocketNotifier* m_signalNotifier = nullptr;
    std::unique_ptr<TWorkProgress> m_progress;
    // Hands the gathered log lines to the pane now and then while work runs.
    QTimer* m_flushTimer = nullptr;

    // What the work on the worker reads of the path labels, taken before it starts: the
    // worker touches no widget.
    struct TLabelMeasure
    {
        int Width = 0;
        QFont Font;
    };
    TLabelMeasure m_measures[2];
    // Boxes the work asked for, shown once it has ended: caption and text.
    QList<std::pair<QString, QString>> m_heldMessages;
    // Touched by the worker only: when it last told its progress.
    QElapsedTimer m_sinceProgress;
    TWorkQueue m_queue{[this](const QStringList& lines) { m_pendingLog.append(lines); }};
    // Last, so that it ends before what its work uses goes.
    std::jthread m_worker;
};
