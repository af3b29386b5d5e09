#include "fixturetree.h"
#include "syntheticfirmware.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

struct TProcessRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

TProcessRun RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return TProcessRun{process.exitCode(), process.readAllStandardOutput(),
                       process.readAllStandardError()};
}

// The real program, copied into the fixture so that its settings beside it are the test's.
class CompanionProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.MakeFolder(u"bin"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLEXU_CLI_EXECUTABLE), Program()));
    }

    QString Program() const { return tree.Path(u"bin/plexu-projects-cli"_s); }

    TFixtureTree tree;
};

TEST_F(CompanionProcess, ReadsTheSettingsBesideItAndKeepsTheStreamsApart)
{
    tree.WriteFile(u"platform/sx220/sub/100c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.WriteFile(u"platform/zz/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(64));
    tree.MakeFolder(u"projects"_s);
    const QByteArray settings = "[FMain]\nPlatformPath=" + tree.Path(u"platform/"_s).toUtf8() +
                                "\nProjectPath=" + tree.Path(u"projects/"_s).toUtf8() + "\n";
    tree.WriteFile(u"bin/plexu-projects.ini"_s, settings);

    const TProcessRun run = RunProgram(Program(), {u"--all"_s});
    EXPECT_EQ(run.Status, 1) << "one dump has no marker";
    EXPECT_EQ(run.Err, QByteArray());
    EXPECT_TRUE(run.Out.startsWith("Firmware Start Addresses (Built-in):\n")) << run.Out.data();
    EXPECT_TRUE(run.Out.contains("\nCount Firms: 2\n")) << run.Out.data();
    EXPECT_TRUE(
        run.Out.contains("\nWrite Projectfile: sx220_100c.prj [os: dry; start: 0xFF000000]\n"));
    EXPECT_TRUE(run.Out.endsWith("\nFiles ERROR: 1\n")) << run.Out.data();
    EXPECT_FALSE(run.Out.contains('\r'));
    EXPECT_TRUE(tree.Exists(u"projects/sx220_100c.prj"_s));
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), settings);
}

TEST_F(CompanionProcess, VersionAndUsageError)
{
    const TProcessRun version = RunProgram(Program(), {u"--version"_s});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, QByteArray("plexu-projects-cli 1.3\n"));

    const TProcessRun wrong = RunProgram(Program(), {u"--bogus"_s});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, QByteArray());
    EXPECT_TRUE(wrong.Err.startsWith("plexu-projects-cli: unknown option --bogus\n"));
}

// Windows sends no signals; its console events are the console's, not a test's to send.
#ifndef Q_OS_WIN
// A start check of dumps that take seconds each, stopped by a signal while the second is
// searched: it ends with 128 + the signal's number and reports only the dump it finished.
TEST_F(CompanionProcess, ASignalStopsTheStartCheckWithinMoments)
{
    // Linked where the built-in table does not put them, so that each is searched.
    const QByteArray dump = SyntheticFirmware(16 << 20, 0xFE000000);
    constexpr int kCameras = 6;
    for (int i = 0; i < kCameras; ++i)
        tree.WriteFile(u"platform/cam%1/sub/1/PRIMARY.BIN"_s.arg(i), dump);
    tree.MakeFolder(u"projects"_s);
    tree.WriteFile(u"bin/plexu-projects.ini"_s, QByteArray());

    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        process.start(Program(),
                      {u"--platform"_s, tree.Path(u"platform"_s), u"--projects"_s,
                       tree.Path(u"projects"_s), u"--check-starts=all"_s, u"--check-step"_s,
                       u"0x100"_s, u"--jobs"_s, u"1"_s, u"--progress"_s, u"--cache-dir"_s,
                       tree.Path(u"cache%1"_s.arg(signal))});
        ASSERT_TRUE(process.waitForStarted());
        // The first dump's progress line: the second is being searched now.
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        QElapsedTimer waiting;
        waiting.start();
        while (!err.contains("Checking start addresses") && process.state() == QProcess::Running &&
               waiting.elapsed() < 60000) {
            if (process.waitForReadyRead(100))
                err += process.readAllStandardError();
        }
        ASSERT_EQ(process.state(), QProcess::Running) << err.constData();
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(process.processId()), signal);
        // Searching the other dumps takes many seconds; a stop takes milliseconds. The bound
        // is loose: the machines that run the tests are shared.
        ASSERT_TRUE(process.waitForFinished(5000)) << "still running after a signal";
        RecordProperty("ms_from_signal_" + std::to_string(signal), int(sinceSignal.elapsed()));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + signal);
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_TRUE(out.contains("\ncam0_1 0xFF810000 does not fit")) << out.constData();
        // A busy machine may finish the dump in hand before the stop is seen; the dumps after
        // it are never reported.
        int reported = 0;
        while (reported < kCameras && out.contains(u"\ncam%1_1 "_s.arg(reported).toUtf8()))
            ++reported;
        EXPECT_LT(reported, kCameras);
        for (int i = reported; i < kCameras; ++i)
            EXPECT_FALSE(out.contains(u"\ncam%1_1 "_s.arg(i).toUtf8())) << out.constData();
        EXPECT_TRUE(out.contains(u"\nStart addresses: %1 checked, 0 fits, %1 does not fit, 0 "
                                 u"cannot tell\n"_s.arg(reported)
                                     .toUtf8()))
            << out.constData();
    }
}
#endif

} // namespace
