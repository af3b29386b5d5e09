#include "tfmain.h"

#include "coresettings.h"
#include "errors.h"
#include "folderpicker.h"
#include "logpane.h"
#include "messagebox.h"
#include "settingsfile.h"
#include "startcheckcommand.h"
#include "systemsignals.h"
#include "workprogress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStatusBar>

#include <cstdio>
#include <new>

namespace {

// The busy cursor for as long as a command runs, also when it ends by an error.
class TBusyCursor
{
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// A dialog opened inside a command shows the ordinary pointer while it is up.
class TBusyCursorPause
{
public:
    TBusyCursorPause() : m_paused(QApplication::overrideCursor() != nullptr)
    {
        if (m_paused)
            QApplication::restoreOverrideCursor();
    }
    ~TBusyCursorPause()
    {
        if (m_paused)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    TBusyCursorPause(const TBusyCursorPause&) = delete;
    TBusyCursorPause& operator=(const TBusyCursorPause&) = delete;

private:
    bool m_paused;
};

} // namespace

TFMain::TFMain(const QString& executablePath, TFileSystem& fileSystem,
               TCloseOnSignals closeOnSignals)
    : m_executablePath(executablePath), m_core(*this, fileSystem)
{
    m_core.SetStopRequest(&m_stop);
    CreateControls();
    m_progress = std::make_unique<TWorkProgress>(*SB);
    connect(m_progress->Stop, &QPushButton::clicked, this, [this] { StopWork(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_working)
            StopWork();
    });
    if (closeOnSignals == TCloseOnSignals::Yes)
        WatchSignals();
    FormCreate();
    // A signal that came while start-up took no events is seen here, before the window shows.
    if (m_signalDescriptor >= 0 && !m_closingOnSignal && DrainCloseSignals(m_signalDescriptor))
        CloseOnSignal();
    m_startedUp = true;
}

TFMain::~TFMain()
{
    delete m_signalNotifier;
    EndCloseSignals(m_signalDescriptor);
}

void TFMain::WatchSignals()
{
    m_signalDescriptor = WatchCloseSignals(m_stop);
    if (m_signalDescriptor < 0)
        return;
    m_signalNotifier = new QSocketNotifier(m_signalDescriptor, QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        DrainCloseSignals(m_signalDescriptor);
        CloseOnSignal();
    });
}

void TFMain::CloseOnSignal()
{
    m_closingOnSignal = true;
    // A modal dialog waits for a click that will not come: it goes as if cancelled, and what
    // it asked about is skipped. Its own loop ends once this returns.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    close();
}

template <typename Command> void TFMain::RunCommand(Command&& command)
{
    // A click that slipped through while work lets events in waits for no one.
    if (m_working)
        return;
    QString error;
    BeginWork();
    {
        TBusyCursor busy;
        try {
            command();
        } catch (const TPlatformError& e) {
            error = e.Message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Out of memory.");
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
    }
    FlushLog();
    EndWork();
    if (!error.isEmpty())
        ShowMessage(windowTitle(), error);
    if (m_closeAfterWork) {
        m_closeAfterWork = false;
        close();
    }
}

void TFMain::BeginWork()
{
    m_working = true;
    m_stop.Clear();
    SetCommandsEnabled(false);
    m_progress->Begin();
    m_sinceEvents.start();
}

void TFMain::EndWork()
{
    m_progress->End();
    SetCommandsEnabled(true);
    m_working = false;
}

void TFMain::SetCommandsEnabled(bool enabled)
{
    // The containers, not the buttons: each button keeps the state the last refresh gave it.
    for (QWidget* container :
         std::initializer_list<QWidget*>{GBPlatformFolder, GBProjectFolder, Panel1})
        container->setEnabled(enabled);
    for (QAction* menu : menuBar()->actions())
        if (menu != MFile->menuAction())
            menu->setEnabled(enabled);
}

void TFMain::StopWork()
{
    m_stop.Request(1);
    m_progress->Stop->setEnabled(false);
}

void TFMain::KeepAlive()
{
    FlushLog();
    QApplication::processEvents();
    m_sinceEvents.start();
}

void TFMain::ShowProgress(TWork work, int done, int total, QStringView camera)
{
    if (!m_working || m_sinceEvents.elapsed() < ProgressInterval)
        return;
    m_progress->Show(work, done, total, camera);
    KeepAlive();
}

void TFMain::ShowCheckProgress(int done, int total, const QString& camera)
{
    if (!m_working || (m_sinceEvents.elapsed() < ProgressInterval && done < total))
        return;
    m_progress->Show(TWork::StartCheck, done, total, camera);
    KeepAlive();
}

void TFMain::FormCreate()
{
    RunCommand([this] {
        m_core.InitState();
        TFileSystem& fs = m_core.FileSystem();
        m_settings = ReadSettings(SettingsLocationFor(ExecutablePath(), fs), fs);
        PutSettingsIntoCore(m_settings, m_core);
        m_core.ShowFwStartTable();
        m_core.TestFolders();
    });
    // Told once, here; shut-down leaves the file alone.
    if (m_settings.Status == TSettingsStatus::Unreadable)
        ShowMessage(windowTitle(),
                    m_settings.Problem + QStringLiteral(" The built-in start-address table is "
                                                        "used, and the file is not written when "
                                                        "the program ends."));
}

void TFMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_stop.Clear();
    RunCommand([this] {
        TakeSettingsFromCore(m_core, m_settings);
        WriteSettings(m_settings, m_core.FileSystem());
    });
}

void TFMain::BPlatformFolderClick()
{
    RunCommand([this] { m_core.BPlatformFolderClick(); });
}

void TFMain::BProjectFolderClick()
{
    RunCommand([this] { m_core.BProjectFolderClick(); });
}

void TFMain::BTestFolderClick()
{
    RunCommand([this] { m_core.BTestFolderClick(); });
}

void TFMain::BCreateAllClick()
{
    RunCommand([this] { m_core.BCreateAllClick(); });
}

void TFMain::BUpdateClick()
{
    RunCommand([this] { m_core.BUpdateClick(); });
}

void TFMain::MCheckStartsClick(bool allVersions)
{
    RunCommand([this, allVersions] { RunStartCheckCommand(*this, allVersions); });
}

void TFMain::MCApplyStartsClick()
{
    RunCommand([this] { ApplyStartSuggestionsCommand(*this); });
}

void TFMain::MFCloseClick()
{
    close();
}

void TFMain::closeEvent(QCloseEvent* event)
{
    if (m_working) {
        // The work must end before the settings are written: it is stopped after the item in
        // hand, and the window closes once it has.
        event->ignore();
        if (m_closingOnSignal || m_stop.IsRequested() ||
            TMessageBox::Ask(this, windowTitle(),
                             QStringLiteral("Work is still running. Stop it after the file in "
                                            "hand and close the window?"))) {
            StopWork();
            m_closeAfterWork = true;
        }
        return;
    }
    // Start-up did not end: there is nothing of this run to keep.
    if (!m_startedUp)
        m_destroyed = true;
    FormDestroy();
    event->accept();
}

QStringList TFMain::LogLines()
{
    FlushLog();
    const QString text = MDebug->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

int TFMain::FlushLog()
{
    if (m_pendingLog.isEmpty())
        return MDebug->document()->characterCount() - 1;
    const int first = AppendLogLines(*MDebug, m_pendingLog);
    m_pendingLog.clear();
    return first;
}

void TFMain::AppendLog(const QString& line)
{
    m_pendingLog.append(line);
}

void TFMain::ClearLog()
{
    m_pendingLog.clear();
    MDebug->clear();
}

QLabel* TFMain::Label(TPathLabel label) const
{
    return label == TPathLabel::PlatformFolder ? LPlatformFolder : LProjectFolder;
}

QPushButton* TFMain::Button(TButton button) const
{
    switch (button) {
    case TButton::ProjectFolder:
        return BProjectFolder;
    case TButton::CreateAll:
        return BCreateAll;
    case TButton::Update:
        break;
    }
    return BUpdate;
}

void TFMain::SetLabelText(TPathLabel label, const QString& text)
{
    Label(label)->setText(text);
}

int TFMain::LabelWidth(TPathLabel label) const
{
    return Label(label)->width();
}

int TFMain::TextWidth(TPathLabel label, const QString& text) const
{
    return Label(label)->fontMetrics().horizontalAdvance(text);
}

void TFMain::SetButtonEnabled(TButton button, bool enabled)
{
    Button(button)->setEnabled(enabled);
}

void TFMain::ShowWarning(const QString& text)
{
    SB->showMessage(text);
}

void TFMain::ShowMessage(const QString& caption, const QString& text)
{
    FlushLog();
    if (m_closingOnSignal) {
        // Nobody is there to click a box away; a service manager keeps what goes here.
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    TBusyCursorPause pause;
    TMessageBox::Show(this, caption, text);
}

bool TFMain::PickFolder(const QString& title, QString& folder, bool allowNewFolder)
{
    FlushLog();
    if (m_closingOnSignal)
        return false;
    TBusyCursorPause pause;
    m_progress->Pause();
    const bool picked = BrowseForFolder(this, title, QString(), folder, allowNewFolder);
    m_progress->Resume();
    return picked;
}

void TFMain::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QString TFMain::ExecutablePath() const
{
    return m_executablePath;
}
