// The companion on unsound trees and machines: a folder it cannot list, a current folder
// that is gone, a signal in the middle of a batch, a file it cannot delete, memory that runs
// out. It says what happened on standard error, with the status a script can act on, and
// deletes or writes nothing it should not.
#include "base/errors.h"
#include "capturedrun.h"
#include "companion.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "hookedfilesystem.h"
#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Faults the system cannot be made to give a test run as root: a refused listing and
// memory that runs out.
class TUnsoundFileSystem : public THookedFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        if (!RefusedFolder.isEmpty() && folder.startsWith(RefusedFolder))
            throw TFolderError(u"Cannot list folder \"%1\": %2"_s.arg(
                folder, QString::fromLocal8Bit(std::strerror(EACCES))));
        return THookedFileSystem::ListFolder(folder, includeHidden);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (ExhaustMemory)
            throw std::bad_alloc();
        return THookedFileSystem::ReadAll(path, stamp, limit);
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        if (BeforeDelete)
            BeforeDelete();
        return THookedFileSystem::DeleteFile(path, stamp);
    }
    bool FolderExists(const QString& path) const override
    {
        if (BeforeFolderExists)
            BeforeFolderExists(path);
        return THookedFileSystem::FolderExists(path);
    }

    QString RefusedFolder;
    bool ExhaustMemory = false;
    std::function<void()> BeforeDelete;
    std::function<void(const QString&)> BeforeFolderExists;
};

class CompanionOnUnsoundTrees : public testing::Test
{
protected:
    CompanionOnUnsoundTrees()
    {
        for (const char* camera : {"cam1", "cam2", "cam3"})
            tree.WriteFile(u"platform/%1/sub/fw1/PRIMARY.BIN"_s.arg(QLatin1StringView(camera)),
                           TFixtureTree::Dump(64, "vx"));
        tree.MakeFolder(u"projects"_s);
        tree.WriteFile(u"plexu.ini"_s, QByteArray());
    }
    QStringList Arguments(const QString& batch) const
    {
        return {u"--settings"_s,
                tree.Path(u"plexu.ini"_s),
                u"--platform"_s,
                tree.Path(u"platform"_s),
                u"--projects"_s,
                tree.Path(u"projects"_s),
                batch};
    }
    TCapturedRun Run(const QStringList& arguments, TStopRequest* stop = nullptr)
    {
        return RunCaptured(arguments, tree.Path(u"bin/plexu-projects-cli"_s), fs, stop);
    }
    QStringList Projects() const
    {
        return QDir(tree.Path(u"projects"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TFixtureTree tree;
    TUnsoundFileSystem fs;
};

TEST_F(CompanionOnUnsoundTrees, AFolderItCannotListFailsTheRunBeforeAnyBatch)
{
    // A full run while nothing is refused puts the three projects in place. The refusal comes only
    // after it, so the last check can show that the failed update left them there.
    ASSERT_EQ(Run(Arguments(u"--all"_s)).Status, kExitSuccess);
    // The closing slash limits the prefix to this one folder, and it appears in the message as
    // well.
    fs.RefusedFolder = tree.Path(u"platform/cam2/"_s);
    const TCapturedRun run = Run(Arguments(u"--update"_s));
    EXPECT_EQ(run.Status, kExitFailure);
    // Compared whole, so a second message on standard error would fail the test too.
    EXPECT_EQ(run.ErrText(),
              u"plexu-projects-cli: Cannot list folder \"%1\": %2\n"_s.arg(
                  tree.Path(u"platform/cam2/"_s), QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_FALSE(run.OutLines().contains(u"Process Projectfiles ..."_s));
    EXPECT_EQ(Projects(), (QStringList{u"cam1_fw1.prj"_s, u"cam2_fw1.prj"_s, u"cam3_fw1.prj"_s}));
}

// Windows removes no folder that a process is in, and sends no signals.
#ifndef Q_OS_WIN
TEST_F(CompanionOnUnsoundTrees, ARelativeFolderNeedsAKnownCurrentFolder)
{
    // The order matters: the old folder is noted while it can still be asked for, the process
    // enters the new one, and only then is that one removed. From there on the system has no path
    // to give for the current folder.
    const QString gone = tree.Path(u"gone"_s);
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString before = QDir::currentPath();
    ASSERT_EQ(::chdir(QFile::encodeName(gone).constData()), 0);
    ASSERT_TRUE(QDir().rmdir(gone));
    // Only the platform folder is relative. The other paths are absolute, so "rel" is the one that
    // needs the current folder.
    const TCapturedRun run = Run({u"--settings"_s, tree.Path(u"plexu.ini"_s), u"--platform=rel"_s,
                                  u"--projects"_s, tree.Path(u"projects"_s), u"--all"_s});
    // Back before the checks on the run: the current folder belongs to the whole process, and
    // later tests need one that exists.
    ASSERT_EQ(::chdir(QFile::encodeName(before).constData()), 0);
    EXPECT_EQ(run.Status, kExitUsage);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.ErrText().startsWith(
        u"plexu-projects-cli: cannot make \"rel\" absolute: the current folder is unknown"_s))
        << run.Err.constData();
    EXPECT_TRUE(Projects().isEmpty());
}

TEST_F(CompanionOnUnsoundTrees, ASignalMidBatchFinishesTheFileInHandAndTellsTheSignal)
{
    TStopRequest stop;
    // Must come before the run: by default SIGTERM would end the test program itself at the raise
    // below.
    StopOnSignals(stop);
    // Raised from within the save of the first project, so the stop is already requested when the
    // batch comes to cam2.
    fs.AfterSave = [] { std::raise(SIGTERM); };
    const TCapturedRun run = Run(Arguments(u"--all"_s), &stop);
    // The shell's convention for a program ended by a signal: SIGTERM is 15 on Linux, which gives
    // 143.
    EXPECT_EQ(run.Status, 128 + SIGTERM);
    const QStringList lines = run.OutLines();
    // The summary counts what was done and not what was planned: 1 file of the 3 dumps. The line
    // about the stop is the very last.
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 1"_s, u"Files ERROR: 0"_s,
                           u"Stopped: the remaining project files were left as they were."_s}));
    EXPECT_EQ(Projects(), QStringList{u"cam1_fw1.prj"_s}) << "whole, and nothing half-written";
    EXPECT_TRUE(tree.ReadFile(u"projects/cam1_fw1.prj"_s).endsWith("XREF\r\n"));
}

#endif

// A stop before the batch began: in the first moments, while the folders are scanned, or
// between the report and the batch. The run says that the batch did not run, and a scan cut
// short is no folder without firmware.
TEST_F(CompanionOnUnsoundTrees, AStopBeforeTheBatchSaysItDidNotRun)
{
    const QString didNotRun = u"plexu-projects-cli: --all did not run: the run was stopped "
                              u"before it began. Nothing was written.\n"_s;
    {
        SCOPED_TRACE("at once");
        TStopRequest stop;
        stop.Request(SIGINT);
        const TCapturedRun run = Run(Arguments(u"--all"_s), &stop);
        EXPECT_EQ(run.Status, 128 + SIGINT);
        EXPECT_EQ(run.ErrText(), didNotRun);
        EXPECT_EQ(run.OutLines().constLast(),
                  u"Stopped: the folders were not scanned to the end, so there is no report; run "
                  u"plexu-projects-cli without --all or --update to scan them again."_s);
    }
    {
        SCOPED_TRACE("after the report");
        TStopRequest stop;
        // The last the refresh asks, once its report is out.
        fs.BeforeFolderExists = [&](const QString& path) {
            if (path.startsWith(tree.Path(u"projects"_s)))
                stop.Request(SIGINT);
        };
        const TCapturedRun run = Run(Arguments(u"--all"_s), &stop);
        fs.BeforeFolderExists = nullptr;
        EXPECT_EQ(run.Status, 128 + SIGINT);
        EXPECT_EQ(run.ErrText(), didNotRun);
        EXPECT_EQ(run.OutLines().constLast(), u"   [3]: cam3_fw1 [Create]"_s);
    }
    EXPECT_EQ(Projects(), QStringList());
}

TEST_F(CompanionOnUnsoundTrees, EveryFileChangedHasItsLineOutBeforeTheNextChange)
{
    // Output to a file is fully buffered, as in the program: what the file holds on disk at
    // each change is what a kill then would leave.
    tree.WriteFile(u"projects/old_fw1.prj"_s, "XREF\r\n");
    const QString outPath = tree.Path(u"out.txt"_s);
    std::FILE* out = std::fopen(QFile::encodeName(outPath).constData(), "w");
    std::FILE* err = OpenScratchStream();
    ASSERT_TRUE(out && err);
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    // Temporary files of saves on their way do not count.
    const auto placed = [this] {
        return Projects().filter(QRegularExpression(u"^cam\\d_fw1\\.prj$"_s));
    };
    QStringList unlogged;
    const auto checkWritten = [&](const QStringList& changed) {
        const QByteArray written = tree.ReadFile(u"out.txt"_s);
        for (const QString& project : changed)
            if (!written.contains("Write Projectfile: " + project.toUtf8() + " ["))
                unlogged.append(project);
    };
    fs.AfterSave = [&] {
        QStringList written = placed();
        // The file just put in place gets its line next.
        written.removeLast();
        checkWritten(written);
    };
    fs.BeforeDelete = [&] { checkWritten(placed()); };
    const int status =
        RunCompanion(Arguments(u"--all"_s), tree.Path(u"bin/plexu-projects-cli"_s), out, err, fs);
    fs.AfterSave = nullptr;
    fs.BeforeDelete = nullptr;
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(status, kExitSuccess);
    EXPECT_EQ(Projects(), (QStringList{u"cam1_fw1.prj"_s, u"cam2_fw1.prj"_s, u"cam3_fw1.prj"_s}));
    EXPECT_TRUE(unlogged.isEmpty()) << "put in place, but not told before the next change: "
                                    << unlogged.join(u", "_s).toStdString();
}

TEST_F(CompanionOnUnsoundTrees, AFailedDeletionIsNamedOnStandardError)
{
    tree.WriteFile(u"projects/old_fw1.prj"_s, "XREF\r\n");
    // Unix lets a read-only file be deleted if its folder is writable, so the refusal expected
    // below is the program's own rule.
    QFile::setPermissions(tree.Path(u"projects/old_fw1.prj"_s), QFile::ReadOwner);
    const TCapturedRun run = Run(Arguments(u"--all"_s));
    // Made writable again before the checks, so the tree is left without a read-only file whatever
    // they find.
    QFile::setPermissions(tree.Path(u"projects/old_fw1.prj"_s),
                          QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(run.Status, kExitFailure);
    EXPECT_TRUE(run.OutLines().contains(u"Files ERROR: 1"_s));
    EXPECT_EQ(run.ErrText(),
              u"plexu-projects-cli: Cannot delete file \"%1\". The file is read-only.\n"_s.arg(
                  tree.Path(u"projects/old_fw1.prj"_s)));
}

TEST_F(CompanionOnUnsoundTrees, OutOfMemorySaysSoInWords)
{
    tree.WriteFile(u"projects/cam1_fw1.prj"_s, "XREF\r\n");
    // From here each read through fs throws. The run must still return a status and this single
    // line, and not let the exception out into the test.
    fs.ExhaustMemory = true;
    const TCapturedRun run = Run(Arguments(u"--update"_s));
    EXPECT_EQ(run.Status, kExitFailure);
    EXPECT_EQ(run.ErrText(), u"plexu-projects-cli: out of memory\n"_s);
}

} // namespace
