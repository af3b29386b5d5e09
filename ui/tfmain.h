#pragma once

#include "fmaincore.h"
#include "frontend.h"
#include "stoprequest.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TFileSystem;

// The main window: the controls of the tool, bound to a TFMainCore that holds the state.
class TFMain : public QMainWindow, public TFrontEnd
{
public:
    // executablePath decides where the settings file lies.
    TFMain(const QString& executablePath, TFileSystem& fileSystem, QWidget* parent = nullptr);
    ~TFMain() override;

    TFMainCore& Core() { return m_core; }

    // SIGTERM and SIGHUP stop the work in hand and close the window normally, so that the
    // shut-down runs and the settings are kept. For the program's one window.
    void CloseOnSignals();

    // The log as the user sees it, one entry per line.
    QStringList LogLines();
    // Hands the gathered log lines to the pane; commands do it when they end.
    void FlushLog();

    // Handlers, public so that tests can press the buttons without synthesising clicks.
    void FormCreate();
    void FormDestroy();
    void BPlatformFolderClick();
    void BProjectFolderClick();
    void BTestFolderClick();
    void BCreateAllClick();
    void BUpdateClick();
    void MFCloseClick();

    // TFrontEnd
    void AppendLog(const QString& line) override;
    void ClearLog() override;
    void SetLabelText(TPathLabel label, const QString& text) override;
    int LabelWidth(TPathLabel label) const override;
    int TextWidth(TPathLabel label, const QString& text) const override;
    void SetButtonEnabled(TButton button, bool enabled) override;
    bool IsButtonEnabled(TButton button) const override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& text) override;
    bool PickFolder(const QString& title, QString& folder, bool allowNewFolder) override;
    void SetCaption(const QString& caption) override;
    void CloseWindow() override;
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

    QString m_executablePath;
    TStopRequest m_stop;
    TFMainCore m_core;
    // Log lines are gathered and handed to the pane in one go; a report of 100,000 lines
    // appended one by one would cost more than the scan that made it.
    QStringList m_pendingLog;
    bool m_destroyed = false;
};
