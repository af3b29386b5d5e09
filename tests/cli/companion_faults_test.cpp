// Faults in a companion run: a disk that fills up in the middle of a batch, and standard
// output that cannot take the log. The run fails with a message that names the cause, and
// no project file is left half-written.
#include "base/errors.h"
#include "capturedrun.h"
#include "companion.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fs/filesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Two dumps stand ready and only the first has a project file already, so one run shows both that
// the old file survives and that the batch does not go on to the second.
TEST(CompanionFaults, FullDiskEndsTheBatchAndKeepsThePreviousFile)
{
    TFixtureTree tree;
    tree.WriteFile(u"platform/cam1/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.WriteFile(u"platform/cam2/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    const QByteArray old = "WORKDIR,/elsewhere/\r\nXREF\r\n";
    tree.WriteFile(u"projects/cam1_fw1.prj"_s, old);
    tree.WriteFile(u"plexu.ini"_s, QByteArray());
    const QStringList arguments{u"--settings="_s + tree.Path(u"plexu.ini"_s),
                                u"--platform"_s,
                                tree.Path(u"platform"_s),
                                u"--projects"_s,
                                tree.Path(u"projects"_s),
                                u"--all"_s};
    const QString program = tree.Path(u"bin/plexu-projects-cli"_s);

    TFillingDiskFileSystem fs;
    // Too little for the first project file, so the run is expected to fail on cam1 with ENOSPC.
    fs.DiskLeft = 30;
    const TCapturedRun run = RunCaptured(arguments, program, fs);
    EXPECT_EQ(run.Status, kExitFailure);
    EXPECT_EQ(run.ErrText(), u"plexu-projects-cli: Cannot create file \"%1\". %2\n"_s.arg(
                                 tree.Path(u"projects/cam1_fw1.prj"_s),
                                 QString::fromLocal8Bit(std::strerror(ENOSPC))));
    // No summary means that the batch was broken off, not that it counted one bad file and went
    // on.
    EXPECT_FALSE(run.OutLines().contains(u"Summary Process Projectfiles"_s));
    // Hidden files are listed too, so a leftover temporary file would show up here, as would a
    // project file for cam2.
    EXPECT_EQ(QDir(tree.Path(u"projects"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"cam1_fw1.prj"_s});
    EXPECT_EQ(tree.ReadFile(u"projects/cam1_fw1.prj"_s), old);

    // The same arguments succeed once the limit is lifted: the failed run left nothing behind that
    // blocks the next, and both dumps count as OK.
    fs.DiskLeft = -1;
    const TCapturedRun again = RunCaptured(arguments, program, fs);
    EXPECT_EQ(again.Status, kExitSuccess) << again.Err.data();
    EXPECT_TRUE(again.OutLines().contains(u"Files OK       : 2"_s)) << again.Out.data();
}

TEST(CompanionFaults, OutputThatCannotBeWrittenFailsTheRun)
{
    // On Linux each write to this device fails with ENOSPC, which needs no full disk.
    if (!QFile::exists(u"/dev/full"_s))
        GTEST_SKIP() << "no /dev/full on this system";
    TFixtureTree tree;
    tree.WriteFile(u"platform/cam1/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    tree.WriteFile(u"plexu.ini"_s, QByteArray());
    // The real executable is started because RunCaptured would put its own scratch file in the
    // place of standard output.
    QProcess process;
    process.setStandardOutputFile(u"/dev/full"_s);
    process.start(
        QStringLiteral(PLEXU_CLI_EXECUTABLE),
        {u"--settings="_s + tree.Path(u"plexu.ini"_s), u"--platform"_s, tree.Path(u"platform"_s)});
    ASSERT_TRUE(process.waitForFinished(60000));
    // The exit code has a meaning only after a normal exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), kExitFailure);
    EXPECT_EQ(process.readAllStandardError(),
              QByteArray("plexu-projects-cli: standard output could not be written\n"));
}

} // namespace
