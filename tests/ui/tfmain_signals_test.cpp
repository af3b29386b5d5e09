// A logout or a service manager ends the window with SIGTERM or SIGHUP: the batch in hand
// stops after its file, and the window closes as if the user had closed it, keeping its
// settings. A message box open then is closed, since nobody will click it.
#include "base/errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "hookedfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

TEST(MainWindowSignals, TerminationMidBatchStopsAfterTheFileAndClosesWithTheShutDown)
{
    TMessageBox::SetRecordOnly(true);
    TMessageBox::Recorded().clear();
    TFixtureTree tree;
    for (const char* camera : {"cam1", "cam2", "cam3"})
        tree.WriteFile(u"fw/%1/sub/v1/PRIMARY.BIN"_s.arg(QLatin1StringView(camera)),
                       TFixtureTree::Dump(64, "vx"));
    tree.MakeFolder(u"prj"_s);
    tree.WriteFile(u"bin/plexu-projects.ini"_s, u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                                                    .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                                                    .toUtf8());
    THookedFileSystem fs;
    for (const int signal : {SIGTERM, SIGHUP}) {
        TFMain window(tree.Path(u"bin/plexu-projects"_s), fs, TCloseOnSignals::Yes);
        window.show();
        ASSERT_TRUE(window.BCreateAll->isEnabled());
        // The ini file goes away so that only the shut-down can bring it back.
        QFile::remove(tree.Path(u"bin/plexu-projects.ini"_s));
        // Once: the shut-down's save of the settings may come while the batch is waited for,
        // and a second signal ends the process.
        fs.AfterSave = [signal, raised = false]() mutable {
            if (!std::exchange(raised, true))
                std::raise(signal);
        };
        window.BCreateAllClick();
        window.WaitForWork();
        fs.AfterSave = nullptr;
        EXPECT_EQ(window.LogLines().constLast(),
                  u"Stopped: the remaining project files were left as they were."_s);
        QElapsedTimer waited;
        waited.start();
        while (window.isVisible() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(window.isVisible()) << "signal " << signal;
        EXPECT_TRUE(tree.ReadFile(u"bin/plexu-projects.ini"_s).contains("ProjectPath="))
            << "the shut-down ran";
    }
    EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"cam1_v1.prj"_s}));
    EXPECT_TRUE(TMessageBox::Recorded().isEmpty())
        << TMessageBox::Recorded().join(u'\n').toStdString();
    TMessageBox::SetRecordOnly(false);
}

// Raises the signal once a message box is up, and keeps its text. A box still up seconds
// later is clicked away, so that a window that ignores the signal fails the test rather than
// hanging it.
class TSignalAtMessageBox
{
public:
    explicit TSignalAtMessageBox(int signal)
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, signal] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!m_raised) {
                m_raised = true;
                Shown = box->text();
                m_since.start();
                std::raise(signal);
            } else if (m_since.elapsed() > 5000) {
                Stuck = true;
                box->accept();
            }
        });
        m_poll.start(20);
    }

    QString Shown;
    bool Stuck = false;

private:
    QTimer m_poll;
    QElapsedTimer m_since;
    bool m_raised = false;
};

// A disk that fills up, and camera folders that refuse to be listed, as locked ones do.
class TFaultyFileSystem : public TFillingDiskFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        if (Locked && folder.contains(u"/cam1/"_s))
            throw TFolderError(u"Cannot list folder \"%1\": Permission denied"_s.arg(folder));
        return TFillingDiskFileSystem::ListFolder(folder, includeHidden);
    }
    bool Locked = false;
};

TEST(MainWindowSignals, ASignalClosesAnOpenMessageBoxAndEndsTheWindowLeavingTheSettings)
{
    enum class TFault
    {
        NotText,
        DiskFull,
        StartUpError,
    };
    struct TCase
    {
        const char* What;
        TFault Fault;
        int Signal;
    };
    const TCase cases[] = {
        {"at close, a settings file that is not text", TFault::NotText, SIGTERM},
        {"at close, a full disk", TFault::DiskFull, SIGHUP},
        {"at start-up, an error box; nothing is written", TFault::StartUpError, SIGTERM},
    };
    TMessageBox::SetRecordOnly(false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFixtureTree tree;
        tree.WriteFile(u"fw/cam1/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.MakeFolder(u"prj"_s);
        // No table: a shut-down that runs writes the built-in one.
        const QByteArray ini = c.Fault == TFault::NotText
                                   ? QByteArray("\xFF\xFE[\0F\0", 7)
                                   : u"[FMain]\nPlatformPath=%1\nProjectPath=%2\n"_s
                                         .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                                         .toUtf8();
        tree.WriteFile(u"bin/plexu-projects.ini"_s, ini);
        TFaultyFileSystem fs;
        fs.Locked = c.Fault == TFault::StartUpError;

        TSignalAtMessageBox signal(c.Signal);
        TFMain window(tree.Path(u"bin/plexu-projects"_s), fs, TCloseOnSignals::Yes);
        if (c.Fault != TFault::StartUpError) {
            EXPECT_FALSE(window.ClosedOnSignal());
            window.show();
            fs.DiskLeft = c.Fault == TFault::DiskFull ? 10 : -1;
            window.MFCloseClick();
        }
        EXPECT_TRUE(signal.Shown.contains(c.Fault == TFault::StartUpError
                                              ? tree.Path(u"fw/cam1/"_s)
                                              : tree.Path(u"bin/plexu-projects.ini"_s)))
            << "the box was not the one meant: " << signal.Shown.toStdString();
        EXPECT_FALSE(signal.Stuck) << "the box waited for a click";
        EXPECT_TRUE(window.ClosedOnSignal());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), ini);
        EXPECT_EQ(QDir(tree.Path(u"bin"_s)).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"plexu-projects.ini"_s});
    }
}

} // namespace
