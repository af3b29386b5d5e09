#include "tfmain.h"

#include "errors.h"
#include "folderpicker.h"
#include "messagebox.h"
#include "settingsfile.h"
#include "systemsignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStatusBar>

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

TFMain::TFMain(const QString& executablePath, TFileSystem& fileSystem, QWidget* parent)
    : QMainWindow(parent), m_executablePath(executablePath), m_core(*this, fileSystem)
{
    m_core.SetStopRequest(&m_stop);
    CreateControls();
    FormCreate();
}

void TFMain::CloseOnSignals()
{
    const int descriptor = WatchCloseSignals(m_stop);
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, descriptor] {
        DrainCloseSignals(descriptor);
        close();
    });
}

TFMain::~TFMain() = default;

template <typename Command> void TFMain::RunCommand(Command&& command)
{
    QString error;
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
    if (!error.isEmpty())
        ShowMessage(windowTitle(), error);
}

void TFMain::FormCreate()
{
    RunCommand([this] {
        m_core.InitState();
        m_core.IniFileName = IniFileNameFor(ExecutablePath());
        ReadSettings(m_core);
        m_core.ShowFwStartTable();
        m_core.TestFolders();
    });
}

void TFMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_stop.Clear();
    RunCommand([this] { WriteSettings(m_core); });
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

void TFMain::MFCloseClick()
{
    close();
}

void TFMain::closeEvent(QCloseEvent* event)
{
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

void TFMain::FlushLog()
{
    if (m_pendingLog.isEmpty())
        return;
    MDebug->appendPlainText(m_pendingLog.join(u'\n'));
    m_pendingLog.clear();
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

bool TFMain::IsButtonEnabled(TButton button) const
{
    return Button(button)->isEnabled();
}

void TFMain::ShowWarning(const QString& text)
{
    SB->showMessage(text);
}

void TFMain::ShowMessage(const QString& caption, const QString& text)
{
    FlushLog();
    TBusyCursorPause pause;
    TMessageBox::Show(this, caption, text);
}

bool TFMain::PickFolder(const QString& title, QString& folder, bool allowNewFolder)
{
    FlushLog();
    TBusyCursorPause pause;
    return BrowseForFolder(this, title, QString(), folder, false, false, allowNewFolder);
}

void TFMain::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TFMain::CloseWindow()
{
    close();
}

QString TFMain::ExecutablePath() const
{
    return m_executablePath;
}
