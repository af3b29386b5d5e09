#include "fixturetree.h"
#include "qtprinters.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The window program as a user starts it, in an environment of the test's making.
namespace {

// Qt prints help and version as text, which Windows ends with CR LF.
#ifdef _WIN32
const QString kLineEnd = u"\r\n"_s;
#else
const QString kLineEnd = u"\n"_s;
#endif

struct TProcessRun
{
    int Status = -1;
    QString Out;
    QString Err;
};

class WindowProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.MakeFolder(u"bin"_s);
        // The advice names a companion in the program's own folder, so the program must run from a
        // folder whose path the test knows. If the copy fails, the assertion keeps the test body
        // from running.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLEXU_WINDOW_EXECUTABLE), Program()));
    }

    QString Program() const { return tree.Path(u"bin/plexu-projects"_s); }

    // No display of the test's machine leaks in; each test names the one it wants.
    TProcessRun Run(const QStringList& arguments, const QStringList& environment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        // Splits at the first equals sign only: "DISPLAY=:90" gives DISPLAY and ":90", and a value
        // may hold further equals signs. Inserting comes after the removal above, or a test's own
        // display would be lost.
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(Program(), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        // An abort counts as a crash exit, which the exit code alone would not tell apart.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "Qt aborted";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    TFixtureTree tree;
};

TEST_F(WindowProgram, AnswersHelpAndVersionWithoutADisplay)
{
    const TProcessRun help = Run({u"--help"_s}, {});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.startsWith(u"Usage: "_s)) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains(u"--version"_s)) << help.Out.toStdString();

    const TProcessRun version = Run({u"--version"_s}, {});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, u"plexu-projects 1.3"_s + kLineEnd);
}

// Only Linux can start without a display; on Windows the desktop is always there.
#ifndef _WIN32

TEST_F(WindowProgram, WithoutADisplayPointsToTheCompanionBesideIt)
{
    // An X display that nobody serves on this machine.
    int unused = 90;
    while (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(unused)))
        ++unused;
    const QString display = u":%1"_s.arg(unused);
    const QString companion = tree.Path(u"bin/plexu-projects-cli"_s);
    const QString advice =
        u": run the headless companion instead, e.g. %1 --help\n"_s.arg(companion);

    struct TCase
    {
        const char* what;
        QStringList environment;
        QString line;
    };
    const TCase cases[] = {
        {"no display named", {}, u"No display available"_s + advice},
        {"an X display that does not answer",
         {u"DISPLAY="_s + display},
         u"Cannot reach the display \"%1\""_s.arg(display) + advice},
        {"X asked for by name",
         {u"DISPLAY="_s + display, u"QT_QPA_PLATFORM=xcb"_s},
         u"Cannot reach the display \"%1\""_s.arg(display) + advice},
        {"a Wayland display that does not answer",
         {u"WAYLAND_DISPLAY=plexu-none"_s, u"XDG_RUNTIME_DIR="_s + tree.Root()},
         u"Cannot reach the Wayland display \"plexu-none\""_s + advice},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TProcessRun run = Run({}, c.environment);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, c.line);
        EXPECT_EQ(run.Out, QString());
    }
}

#endif

} // namespace
