#include "tfmain.h"

#include "catalogue/folderselection.h"
#include "cataloguemodel.h"
#include "cataloguepane.h"
#include "coresettings.h"
#include "logpane.h"
#include "messagebox.h"
#include "settingsfile.h"
#include "startcheckcommand.h"
#include "work/systemsignals.h"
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
#include <QTimer>

#include <memory>

TFMain::TFMain(const QString& executablePath, TFileSystem& fileSystem,
               TCloseOnSignals closeOnSignals)
    : m_executablePath(executablePath), m_core(*this, fileSystem)
{
    m_core.Context().SetStopRequest(&m_stop);
    CreateControls();
    m_progress = std::make_unique<TWorkProgress>(*SB);
    connect(m_progress->Stop, &QPushButton::clicked, this, [this] { StopWork(); });
    m_flushTimer = new QTimer(this);
    m_flushTimer->setInterval(50);
    connect(m_flushTimer, &QTimer::timeout, this, [this] { FlushLog(); });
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
    // Whoever ends the window while work runs gets it stopped after the item in hand, not
    // left running on what goes with the window.
    if (m_worker.joinable()) {
        m_stop.Request(1);
        m_worker.join();
    }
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

void TFMain::FormCreate()
{
    RunWork([this] {
        m_core.InitState();
        TFileSystem& fs = m_core.Context().FileSystem();
        m_settings = ReadSettings(SettingsLocationFor(ExecutablePath(), fs), fs);
        PutSettingsIntoCore(m_settings, m_core);
        m_core.ShowFwStartTable();
        m_core.Catalogue().TestFolders();
    });
    WaitForWork();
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
    RunHere([this] {
        TakeSettingsFromCore(m_core, m_settings);
        WriteSettings(m_settings, m_core.Context().FileSystem());
    });
}

// The pickers are shown before the work starts, on the window's thread; the work takes the
// folder picked.
void TFMain::BPlatformFolderClick()
{
    QString folder;
    if (!m_working && PickPlatformFolder(*this, m_core.Catalogue(), folder))
        RunWork([this, folder] { m_core.Catalogue().ApplyPickedFolders(folder, QString()); });
}

void TFMain::BProjectFolderClick()
{
    QString folder;
    if (!m_working && PickProjectFolder(*this, m_core.Catalogue(), folder))
        RunWork([this, folder] { m_core.Catalogue().ApplyPickedFolders(QString(), folder); });
}

void TFMain::BTestFolderClick()
{
    RunWork([this] {
        ClearLog();
        m_core.Catalogue().TestFolders();
    });
}

void TFMain::BCreateAllClick()
{
    RunBatch(false, {});
}

void TFMain::BUpdateClick()
{
    RunBatch(true, {});
}

void TFMain::BUpdateSelectedClick(const TEntrySelection& selection)
{
    RunBatch(true, selection);
}

void TFMain::RunBatch(bool updateMode, const TEntrySelection& selection)
{
    // Gathered on the worker, shown once it has ended, also when an error ended it: the
    // table then tells what was done up to there.
    auto outcomes = std::make_shared<std::vector<TEntryOutcome>>();
    RunWork(
        [this, updateMode, selection, outcomes] {
            TBatchScope scope{selection,
                              [outcomes](int index, TBatchOutcome outcome, const QString& reason) {
                                  outcomes->push_back({index, outcome, reason});
                              }};
            if (updateMode)
                m_core.Batch().Update(scope);
            else
                m_core.Batch().CreateAll(scope);
        },
        {}, TCatalogueUse::Reads,
        [this, outcomes] { CataloguePane->Model().SetOutcomes(*outcomes); });
}

void TFMain::MCheckStartsClick(bool allVersions)
{
    MCheckStarts(allVersions, {});
}

void TFMain::BCheckSelectedClick(const TEntrySelection& selection)
{
    MCheckStarts(true, selection);
}

void TFMain::MCheckStarts(bool allVersions, const TEntrySelection& selection)
{
    // The check's lines are all it logs: those that begin past the log's end now.
    FlushLog();
    const int from = MDebug->document()->characterCount() - 1;
    auto checked = std::make_shared<std::vector<TStartCheckItem>>();
    RunWork([this, allVersions, selection,
             checked] { *checked = m_core.StartChecker().Check(allVersions, selection); },
            [this, checked, from] {
                FlushLog();
                MarkMisfits(*MDebug, from);
                CataloguePane->Model().SetVerdicts(*checked);
            },
            TCatalogueUse::Reads);
}

void TFMain::AllowCatalogueCommands()
{
    CataloguePane->SetAllowed(BCreateAll->isEnabled(), m_core.Catalogue().GetPlatformCount() > 0);
}

void TFMain::MCApplyStartsClick()
{
    if (m_working || m_core.StartChecker().Suggestions().empty())
        return;
    RunWork([this] { ApplyStartSuggestionsCommand(m_core); });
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
        if (!m_closingOnSignal && !m_stop.IsRequested() &&
            !TMessageBox::Ask(this, windowTitle(),
                              QStringLiteral("Work is still running. Stop it after the file in "
                                             "hand and close the window?"))) {
            event->ignore();
            return;
        }
        // The work goes on while the question is up, and may have ended meanwhile.
        if (m_working) {
            event->ignore();
            StopWork();
            m_closeAfterWork = true;
            return;
        }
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
