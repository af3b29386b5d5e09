// Faults of the file system between a refresh and a batch, or in the middle of one: the
// message names the file and the cause, no project file is left half-written or lost, and
// the next refresh works.
#include "base/errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "projectfile/projectfile.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Fails as the system would where a test running as root cannot make it fail: a disk that
// fills up after a number of bytes, and a folder on a read-only file system. AfterSave runs
// after every save that went through, so a fault can strike in the middle of a batch.
class TFaultyFileSystem : public TFillingDiskFileSystem
{
public:
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        if (IsReadOnly(path))
            throw TFileCreateError(u"Cannot create file \"%1\". %2"_s.arg(path, Reason(EROFS)));
        return TFillingDiskFileSystem::StageSave(path, content);
    }
    void CommitSave(TStagedSave& save) override
    {
        TDefaultFileSystem::CommitSave(save);
        if (AfterSave)
            AfterSave();
    }
    bool DeleteFile(const QString& path, const TFileStamp& stamp = {}) override
    {
        if (IsReadOnly(path))
            throw TFileDeleteError(u"Cannot delete file \"%1\". %2"_s.arg(path, Reason(EROFS)));
        return TDefaultFileSystem::DeleteFile(path, stamp);
    }

    QString ReadOnlyFolder;
    std::function<void()> AfterSave;

private:
    bool IsReadOnly(const QString& path) const
    {
        return !ReadOnlyFolder.isEmpty() && path.startsWith(ReadOnlyFolder);
    }
};

// Two cameras under "plat" with "vx" dumps of 64 bytes (default start FF810000, FirmSize
// 0x3F); in "prj" an outdated project file for cam1, none for cam2, and an orphan.
class Faults : public testing::Test
{
protected:
    Faults()
    {
        tree.WriteFile(u"plat/cam1/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.WriteFile(u"plat/cam2/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.WriteFile(u"prj/cam1_fw1.prj"_s, OutdatedCam1());
        tree.WriteFile(u"prj/old_fw1.prj"_s, "XREF\r\n");
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    }

    QByteArray OutdatedCam1() const
    {
        return "WORKDIR," + tree.Path(u"plat/cam1/sub/fw1/"_s).toUtf8() +
               "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nSEARCH,FF810000,FF81001F,U,N\r\nXREF\r\n";
    }
    QByteArray Fresh(const QString& camera) const
    {
        return EncodeProjectText(FreshProjectLines(tree.Path(u"plat/%1/sub/fw1/"_s.arg(camera)),
                                                   0xFF810000LL, 0xFF81003FLL));
    }

    // What the project folder holds, hidden files included: each name with its kind and,
    // for a file or a link to one, its bytes. FIFOs are never opened.
    QMap<QString, QByteArray> ProjectFolder() const
    {
        QMap<QString, QByteArray> entries;
        const QDir dir(tree.Path(u"prj"_s));
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
#ifndef Q_OS_WIN
            const QByteArray native = QFile::encodeName(dir.filePath(name));
            struct stat st
            {};
            ::lstat(native.constData(), &st);
            if (S_ISFIFO(st.st_mode)) {
                entries[name] = "<fifo>";
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                entries[name] = "<link> " + tree.ReadFile(u"prj/"_s + name);
                continue;
            }
#endif
            entries[name] = tree.ReadFile(u"prj/"_s + name);
        }
        return entries;
    }

    // Runs a command and gives the message the window would show; empty when none.
    template <typename Command> QString MessageOf(Command command)
    {
        try {
            command();
        } catch (const TPlatformError& e) {
            return e.Message();
        }
        return QString();
    }

    QStringList Refresh()
    {
        frontEnd.Log.clear();
        core.Catalogue().TestFolders();
        return frontEnd.Log;
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TFaultyFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_F(Faults, FullDiskInTheMiddleOfAnUpdateKeepsThePreviousFile)
{
    const QStringList report = Refresh();
    const auto before = ProjectFolder();
    fs.DiskLeft = 40;
    const QString message = MessageOf([&] { core.Batch().Update(); });
    EXPECT_TRUE(message.contains(tree.Path(u"prj/cam1_fw1.prj"_s))) << message.toStdString();
    EXPECT_TRUE(message.contains(Reason(ENOSPC))) << message.toStdString();
    EXPECT_EQ(ProjectFolder(), before) << "the old bytes stay and no temporary file is left";

    EXPECT_EQ(Refresh(), report) << "the core reads the same state again";
    fs.DiskLeft = -1;
    core.Batch().Update();
    EXPECT_EQ(tree.ReadFile(u"prj/cam1_fw1.prj"_s), Fresh(u"cam1"_s));
}

TEST_F(Faults, ProjectFolderRemovedDuringABatch)
{
    Refresh();
    fs.AfterSave = [&] { QDir(tree.Path(u"prj"_s)).removeRecursively(); };
    const QString message = MessageOf([&] { core.Batch().CreateAll(); });
    EXPECT_TRUE(message.contains(tree.Path(u"prj/cam2_fw1.prj"_s))) << message.toStdString();
    // Windows words a folder that is gone itself, not as the C library does.
    if (kPathSep == u'/') {
        EXPECT_TRUE(message.contains(Reason(ENOENT))) << message.toStdString();
    }

    fs.AfterSave = nullptr;
    const QStringList report = Refresh();
    EXPECT_TRUE(report.contains(u"Count Projectfiles: 0"_s)) << report.join(u'\n').toStdString();
    EXPECT_FALSE(frontEnd.Buttons.value(TButton::CreateAll)) << "no folder to write into";
    EXPECT_TRUE(frontEnd.Buttons.value(TButton::ProjectFolder));
}

TEST_F(Faults, ProjectFolderTurnedReadOnlyDuringABatch)
{
    Refresh();
    const QByteArray orphan = tree.ReadFile(u"prj/old_fw1.prj"_s);
    fs.AfterSave = [&] { fs.ReadOnlyFolder = tree.Path(u"prj/"_s); };
    const QString message = MessageOf([&] { core.Batch().CreateAll(); });
    EXPECT_TRUE(message.contains(tree.Path(u"prj/cam2_fw1.prj"_s))) << message.toStdString();
    EXPECT_TRUE(message.contains(Reason(EROFS))) << message.toStdString();
    const QMap<QString, QByteArray> expected{{u"cam1_fw1.prj"_s, Fresh(u"cam1"_s)},
                                             {u"old_fw1.prj"_s, orphan}};
    EXPECT_EQ(ProjectFolder(), expected) << "the file written before stays whole";

    // Still read-only: the refresh reads what is there, and the orphan cannot be deleted.
    const QStringList report = Refresh();
    EXPECT_TRUE(report.contains(u"Projectfiles For Update: 2"_s))
        << report.join(u'\n').toStdString();
    fs.AfterSave = nullptr;
    fs.ReadOnlyFolder.clear();
    core.Batch().Update();
    EXPECT_EQ(frontEnd.Log.mid(frontEnd.Log.size() - 3),
              (QStringList{u"Files Total    : 2"_s, u"Files OK       : 2"_s, u"Files ERROR: 0"_s}));
}

class DumpGone : public Faults, public testing::WithParamInterface<bool>
{};

TEST_P(DumpGone, BetweenScanAndBatchStopsTheBatchNamingTheDump)
{
    const bool replacedByFolder = GetParam();
    Refresh();
    const QString dump = tree.Path(u"plat/cam1/sub/fw1/PRIMARY.BIN"_s);
    ASSERT_TRUE(QFile::remove(dump));
    if (replacedByFolder)
        tree.MakeFolder(u"plat/cam1/sub/fw1/PRIMARY.BIN"_s);
    const auto before = ProjectFolder();

    const QString message = MessageOf([&] { core.Batch().CreateAll(); });
    EXPECT_TRUE(message.contains(dump)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"no longer there"_s)) << message.toStdString();
    EXPECT_EQ(ProjectFolder(), before);

    const QStringList report = Refresh();
    EXPECT_TRUE(report.contains(u"Count Firms: 1"_s)) << report.join(u'\n').toStdString();
    EXPECT_TRUE(report.contains(u"   [1]: cam1_fw1"_s)) << "cam1's file is now an orphan";
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpGone, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "replaced_by_a_folder" : "removed");
                         });

// Windows has neither FIFOs nor the symbolic links that anyone may make.
#ifndef Q_OS_WIN
TEST_F(Faults, ProjectFileReplacedByAFifoIsNeitherReadNorReplaced)
{
    Refresh();
    const QString path = tree.Path(u"prj/cam1_fw1.prj"_s);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    const auto before = ProjectFolder();

    for (const bool updateMode : {true, false}) {
        const QString message =
            MessageOf([&] { updateMode ? core.Batch().Update() : core.Batch().CreateAll(); });
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"not a regular file"_s)) << message.toStdString();
        EXPECT_EQ(ProjectFolder(), before);
    }

    // The listing leaves the FIFO out, so the refresh sees cam1 without project file.
    const QStringList report = Refresh();
    EXPECT_TRUE(report.contains(u"   [1]: cam1_fw1 [Create]"_s))
        << report.join(u'\n').toStdString();
}

class LinkOutside : public Faults, public testing::WithParamInterface<bool>
{};

TEST_P(LinkOutside, LinkIsReplacedOrDeletedAndItsTargetNeverWritten)
{
    const bool updateMode = GetParam();
    tree.WriteFile(u"outside/cam1.txt"_s, OutdatedCam1());
    tree.WriteFile(u"outside/old.txt"_s, "XREF\r\n");
    for (const auto& [name, target] :
         {std::pair{"cam1_fw1.prj", "cam1.txt"}, {"old_fw1.prj", "old.txt"}}) {
        const QString link = tree.Path(u"prj/"_s + QString::fromLatin1(name));
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(tree.Path(u"outside/"_s + QString::fromLatin1(target)), link));
    }
    const QStringList report = Refresh();
    EXPECT_TRUE(report.contains(u"   [1]: cam1_fw1 [Firm Size]"_s))
        << "the link is read like a file: " << report.join(u'\n').toStdString();

    updateMode ? core.Batch().Update() : core.Batch().CreateAll();
    EXPECT_EQ(tree.ReadFile(u"outside/cam1.txt"_s), OutdatedCam1());
    EXPECT_EQ(tree.ReadFile(u"outside/old.txt"_s), "XREF\r\n");
    const QMap<QString, QByteArray> expected{{u"cam1_fw1.prj"_s, Fresh(u"cam1"_s)},
                                             {u"cam2_fw1.prj"_s, Fresh(u"cam2"_s)}};
    EXPECT_EQ(ProjectFolder(), expected) << "a plain file took the link's place";
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkOutside, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "update" : "all");
                         });
#endif

} // namespace
