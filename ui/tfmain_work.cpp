// How the window runs its commands: the work on the worker thread, everything it does to the
// window through the queue, and the end of it shown on the window's thread.
#include "tfmain.h"

#include "base/errors.h"
#include "base/logline.h"
#include "cataloguemodel.h"
#include "cataloguepane.h"
#include "folderpicker.h"
#include "messagebox.h"
#include "workprogress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {

// The busy cursor for as long as the shut-down writes, also when it ends by an error.
class TBusyCursor
{
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// A message box shows the ordinary pointer while it is up.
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

// The one place where a command's error is caught; empty when it raised none.
QString ErrorOf(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        return FailureMessage(e, QStringLiteral("Out of memory."));
    }
    return QString();
}

} // namespace

template <typename Call> void TFMain::OnWindow(Call&& call)
{
    if (OnWorker())
        m_queue.Post(std::forward<Call>(call));
    else
        call();
}

void TFMain::RunWork(std::function<void()> work, std::function<void()> shown, TCatalogueUse use,
                     std::function<void()> ended)
{
    // A click that slipped through while work runs waits for no one.
    if (m_working)
        return;
    BeginWork(use);
    m_worker = std::jthread([this, work = std::move(work), shown = std::move(shown),
                             ended = std::move(ended)]() mutable {
        m_sinceProgress.start();
        const QString error = ErrorOf(work);
        // The last the worker does: the window's thread joins it when it gets here.
        m_queue.Post([this, error, shown = std::move(shown), ended = std::move(ended)] {
            FinishWork(error, shown, ended);
        });
    });
}

void TFMain::RunHere(const std::function<void()>& command)
{
    QString error;
    {
        TBusyCursor busy;
        error = ErrorOf(command);
    }
    FlushLog();
    if (!error.isEmpty())
        ShowMessage(windowTitle(), error);
}

void TFMain::WaitForWork()
{
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TFMain::BeginWork(TCatalogueUse use)
{
    m_working = true;
    m_running = true;
    m_stop.Clear();
    SetCommandsEnabled(false);
    CataloguePane->SetAllowed(false, false);
    // The table reads the catalogue where it lies: not while a scan rebuilds it.
    m_rescanning = use == TCatalogueUse::Rescans;
    if (m_rescanning)
        CataloguePane->Model().Detach();
    m_progress->Begin();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MeasureLabels();
    m_flushTimer->start();
}

void TFMain::FinishWork(const QString& error, const std::function<void()>& shown,
                        const std::function<void()>& ended)
{
    m_worker.join();
    if (m_rescanning)
        CataloguePane->Model().Attach();
    if (ended)
        ended();
    if (error.isEmpty() && shown)
        shown();
    FlushLog();
    EndWork();
    // In the order the work raised them, the error last, since it ended the work.
    for (const auto& [caption, text] : std::exchange(m_heldMessages, {}))
        ShowMessage(caption, text);
    if (!error.isEmpty())
        ShowMessage(windowTitle(), error);
    if (m_closeAfterWork) {
        m_closeAfterWork = false;
        close();
    }
    m_running = false;
}

void TFMain::EndWork()
{
    m_flushTimer->stop();
    QApplication::restoreOverrideCursor();
    m_progress->End();
    SetCommandsEnabled(true);
    m_working = false;
    AllowCatalogueCommands();
}

void TFMain::MeasureLabels()
{
    for (const TPathLabel label : {TPathLabel::PlatformFolder, TPathLabel::ProjectFolder}) {
        TLabelMeasure& measure = m_measures[int(label)];
        measure.Width = Label(label)->width();
        measure.Font = Label(label)->font();
        // A copy of a font shares its data, glyph caches included, with the label's, which
        // the window's thread fills as it paints: a setter parts them.
        measure.Font.setKerning(!measure.Font.kerning());
        measure.Font.setKerning(!measure.Font.kerning());
    }
}

void TFMain::ShowProgress(TWork work, int done, int total, QStringView camera)
{
    // The check tells each dump once it is done: its last call, every dump done, is shown
    // whatever the interval.
    ForwardProgress(work, done, total, camera, work == TWork::StartCheck && done >= total);
}

void TFMain::ForwardProgress(TWork work, int done, int total, QStringView camera, bool always)
{
    if (!OnWorker() || (m_sinceProgress.elapsed() < ProgressInterval && !always))
        return;
    m_sinceProgress.start();
    m_queue.Post([this, work, done, total, camera = camera.toString()] {
        m_progress->Show(work, done, total, camera);
    });
}

void TFMain::AppendLog(const QString& line)
{
    if (OnWorker())
        m_queue.AppendLog(EscapedLogLine(line));
    else
        m_pendingLog.append(EscapedLogLine(line));
}

void TFMain::ClearLog()
{
    OnWindow([this] {
        m_pendingLog.clear();
        MDebug->clear();
    });
}

void TFMain::SetLabelText(TPathLabel label, const QString& text)
{
    OnWindow([this, label, text] { Label(label)->setText(text); });
}

int TFMain::LabelWidth(TPathLabel label) const
{
    return OnWorker() ? m_measures[int(label)].Width : Label(label)->width();
}

int TFMain::TextWidth(TPathLabel label, const QString& text) const
{
    if (OnWorker())
        return QFontMetrics(m_measures[int(label)].Font).horizontalAdvance(text);
    return Label(label)->fontMetrics().horizontalAdvance(text);
}

void TFMain::SetButtonEnabled(TButton button, bool enabled)
{
    OnWindow([this, button, enabled] { Button(button)->setEnabled(enabled); });
}

void TFMain::ShowWarning(const QString& text)
{
    OnWindow([this, shown = EscapedLogLine(text)] { SB->showMessage(shown); });
}

void TFMain::ShowMessage(const QString& caption, const QString& text)
{
    if (OnWorker()) {
        m_queue.Post([this, caption, text] { m_heldMessages.append({caption, text}); });
        return;
    }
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
    // Picked before the work starts; the worker never waits for a user.
    Q_ASSERT(!OnWorker());
    if (m_closingOnSignal)
        return false;
    return BrowseForFolder(this, title, QString(), folder, allowNewFolder);
}

void TFMain::SetCaption(const QString& caption)
{
    OnWindow([this, caption] { setWindowTitle(caption); });
}

QString TFMain::ExecutablePath() const
{
    return m_executablePath;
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
