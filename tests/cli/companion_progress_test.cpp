// The companion's progress: on standard error only, in place on a terminal, plain lines with
// --progress, none with --no-progress; standard output byte for byte the same in every case.
#include "capturedrun.h"
#include "childprogram.h"
#include "companion.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "hookedfilesystem.h"
#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <QDir>
#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the companion both in process, through RunCaptured, and as a child program, through
// RunProgram, and compares what reaches its two output streams. The fixture lays out three camera
// dumps, a project folder and an empty settings file. Its Run helper empties the project folder
// first, so that each run has the same three files to create and standard output can be compared
// byte for byte. The file system's save hook lets a test raise a signal at a fixed point of a
// batch. The terminal test copies the real executable into the tree and drains two
// pseudo-terminals while the child runs.
class CompanionProgress : public testing::Test
{
protected:
    CompanionProgress()
    {
        for (const char* camera : {"cam1", "cam2", "cam3"})
            tree.WriteFile(u"platform/%1/sub/fw1/PRIMARY.BIN"_s.arg(QLatin1StringView(camera)),
                           TFixtureTree::Dump(64, "vx"));
        tree.MakeFolder(u"projects"_s);
        tree.WriteFile(u"plexu.ini"_s, QByteArray());
    }
    QStringList Arguments(const QStringList& more) const
    {
        return QStringList{u"--settings"_s, tree.Path(u"plexu.ini"_s),
                           u"--platform"_s, tree.Path(u"platform"_s),
                           u"--projects"_s, tree.Path(u"projects"_s),
                           u"--all"_s} +
               more;
    }
    // Each run starts from an empty project folder, so that the outputs can be compared.
    void EmptyProjects() const
    {
        QDir projects(tree.Path(u"projects"_s));
        // Without QDir::Hidden, a dot file left by an earlier run would stay and could change the
        // next one.
        for (const QString& name : projects.entryList(QDir::Files | QDir::Hidden))
            projects.remove(name);
    }
    TCapturedRun Run(const QStringList& more, TStopRequest* stop = nullptr)
    {
        EmptyProjects();
        return RunCaptured(Arguments(more), tree.Path(u"bin/plexu-projects-cli"_s), fs, stop);
    }

    TFixtureTree tree;
    THookedFileSystem fs;
};

TEST_F(CompanionProgress, GoesToStandardErrorOnlyAndOnlyWhenAsked)
{
    const TCapturedRun quiet = Run({});
    // The later runs are compared with this one, so a failure here ends the test.
    ASSERT_EQ(quiet.Status, kExitSuccess) << quiet.Err.constData();
    EXPECT_TRUE(quiet.Err.isEmpty()) << "no terminal, no progress";
    EXPECT_TRUE(quiet.OutLines().contains(u"Files OK       : 3"_s));

    // Both switches at once, with --no-progress last: the empty error stream shows that it wins in
    // this order.
    const TCapturedRun off = Run({u"--progress"_s, u"--no-progress"_s});
    EXPECT_EQ(off.Out, quiet.Out);
    EXPECT_TRUE(off.Err.isEmpty());

    const TCapturedRun plain = Run({u"--progress"_s});
    EXPECT_EQ(plain.Status, kExitSuccess);
    EXPECT_EQ(plain.Out, quiet.Out);
    // At most a line a second: this short run shows the first only, a plain line for a log.
    EXPECT_EQ(plain.ErrText(), u"plexu-projects-cli: Scanning dumps: 3 folders found, cam1\n"_s);
}

TEST_F(CompanionProgress, CtrlCMidBatchEndsWithTheFileInHandAndStatus130)
{
    TStopRequest stop;
    StopOnSignals(stop);
    // Raised right after a save, so the stop comes at a known point: one of three files is in
    // place and two are still due.
    fs.AfterSave = [] { std::raise(SIGINT); };
    const TCapturedRun run = Run({u"--progress"_s}, &stop);
    fs.AfterSave = nullptr;
    // 128 plus SIGINT, which is 2.
    EXPECT_EQ(run.Status, 130);
    const QStringList lines = run.OutLines();
    // constLast needs a list that is not empty, so the size is asserted first.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.constLast(), u"Stopped: the remaining project files were left as they were."_s);
    EXPECT_TRUE(lines.contains(u"Files Total    : 1"_s));
    EXPECT_EQ(QDir(tree.Path(u"projects"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"cam1_fw1.prj"_s});
    // XREF is the last record of a project file: finding it at the end shows that the stop did not
    // cut the file short.
    EXPECT_TRUE(tree.ReadFile(u"projects/cam1_fw1.prj"_s).endsWith("XREF\r\n"));
}

// A pseudo-terminal in raw mode, so that what the program writes arrives unchanged.
class TPseudoTerminal
{
public:
    // A failing step leaves m_slave at -1, which IsOpen reports; nothing is thrown.
    TPseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios raw{};
        // In its usual mode a terminal turns each "\n" written to it into "\r\n", and the
        // comparison with the output sent to a file would fail.
        if (m_slave >= 0 && ::tcgetattr(m_slave, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_slave, TCSANOW, &raw);
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    // The constructor can stop half way, with the master open and no slave, so each descriptor is
    // tested by itself.
    ~TPseudoTerminal()
    {
        for (int fd : {m_master, m_slave})
            if (fd >= 0)
                ::close(fd);
    }
    bool IsOpen() const { return m_slave >= 0; }
    int Slave() const { return m_slave; }
    // What arrived so far; the slave stays open here, so nothing is lost when the child ends.
    QByteArray Drain()
    {
        QByteArray all;
        char buffer[4096];
        for (;;) {
            // The master is non-blocking: with nothing waiting, read gives -1 and the loop ends
            // instead of hanging.
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return all;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

TEST_F(CompanionProgress, OnATerminalTheLineIsRedrawnInPlaceAndErasedAndTheOutputIsUnchanged)
{
    const QString program = tree.Path(u"bin/plexu-projects-cli"_s);
    // QFile::copy makes no missing folder, so bin has to be there first.
    tree.MakeFolder(u"bin"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLEXU_CLI_EXECUTABLE), program));
    const QString outFile = tree.Path(u"out.txt"_s);

    // Without a terminal: standard output to a file, standard error too.
    const int file = ::open(QFile::encodeName(outFile).constData(), O_WRONLY | O_CREAT, 0600);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(file, 0);
    EmptyProjects();
    EXPECT_EQ(RunProgram(program, Arguments({}), file, devNull, [] {}), kExitSuccess);
    ::close(file);
    ::close(devNull);
    const QByteArray plainOut = tree.ReadFile(u"out.txt"_s);
    // Guards the comparison below, which two empty outputs would pass as well.
    ASSERT_TRUE(plainOut.contains("Files OK       : 3\n"));

    // Both streams on terminals of their own.
    EmptyProjects();
    TPseudoTerminal outTerminal;
    TPseudoTerminal errTerminal;
    ASSERT_TRUE(outTerminal.IsOpen() && errTerminal.IsOpen());
    QByteArray termOut;
    QByteArray termErr;
    const int status =
        RunProgram(program, Arguments({}), outTerminal.Slave(), errTerminal.Slave(), [&] {
            // A pseudo-terminal holds a limited amount; a child writing to a full one would block.
            termOut += outTerminal.Drain();
            termErr += errTerminal.Drain();
        });
    // Output written after the last callback may still be waiting here.
    termOut += outTerminal.Drain();
    termErr += errTerminal.Drain();
    EXPECT_EQ(status, kExitSuccess);
    EXPECT_EQ(termOut, plainOut);
    EXPECT_TRUE(termErr.startsWith("\rScanning dumps: ")) << termErr.constData();
    // A carriage return, then the terminal sequence that erases to the end of the line.
    EXPECT_TRUE(termErr.endsWith("\r\033[K")) << "erased at the end";
    EXPECT_FALSE(termErr.contains('\n')) << "one line, redrawn in place";
}

} // namespace
