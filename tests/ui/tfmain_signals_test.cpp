// A logout or a service manager ends the window with SIGTERM or SIGHUP: the batch in hand
// stops after its file, and the window closes as if the user had closed it, keeping its
// settings.
#include "defaultfilesystem.h"
#include "fixturetree.h"
#include "hookedfilesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST(MainWindowSignals, TerminationMidBatchStopsAfterTheFileAndClosesWithTheShutDown)
{
    TMessageBox::SetRecordOnly(true);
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
        TFMain window(tree.Path(u"bin/plexu-projects"_s), fs);
        window.CloseOnSignals();
        window.show();
        ASSERT_TRUE(window.BCreateAll->isEnabled());
        // The ini file goes away so that only the shut-down can bring it back.
        QFile::remove(tree.Path(u"bin/plexu-projects.ini"_s));
        fs.AfterSave = [signal] { std::raise(signal); };
        window.BCreateAllClick();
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

} // namespace
