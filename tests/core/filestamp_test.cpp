// A project file changed after the scan is neither replaced, patched nor deleted: where its
// stamp cannot tell (times in whole seconds, or a time right at the scan's), its bytes do.

#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/filestamp.h"
#include "recordingfrontend.h"
#include "samesecondfilesystem.h"
#include "starttable/fwstarttable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <atomic>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecond = 1'000'000'000;
constexpr qint64 kMilli = 1'000'000;

struct TTimeCase
{
    const char* What;
    qint64 ModifiedNs;
    qint64 ReadNs;
    bool Tells;
};

TEST(FileStampTimes, OnlyATimeOfFineGrainWellBeforeTheReadTellsLaterChanges)
{
    const qint64 t = 1'700'000'000 * kSecond;
    const std::vector<TTimeCase> cases{
        {"a fine time a second before tells", t + 123'456'789, t + kSecond + 123'456'789, true},
        {"a fine time an hour before tells", t + 7, t + 3600 * kSecond, true},
        {"a fine time a moment before does not", t + 123'456'789, t + 123'456'789 + kMilli, false},
        {"a fine time after the read does not", t + 123'456'789, t, false},
        {"a whole second an hour before does not", t, t + 3600 * kSecond, false},
        {"two seconds of FAT do not", t - 2 * kSecond, t + 3600 * kSecond, false},
        {"ten milliseconds of exFAT do not", t + 120 * kMilli, t + 3600 * kSecond, false},
        // The standard library's file clock may count from long after 1970.
        {"a fine time before the clock's start tells", -3600 * kSecond + 123'456'789,
         -1800 * kSecond, true},
        {"a whole second before the clock's start does not", -3600 * kSecond, -1800 * kSecond,
         false},
    };
    for (const TTimeCase& c : cases)
        EXPECT_EQ(TimeTellsLaterChanges(c.ModifiedNs, c.ReadNs), c.Tells) << c.What;
}

// What the user put into a project file, and the same made over to the same length.
const QByteArray kMine = "WORKDIR,/somewhere/\r\n; my notes\r\nXREF\r\n";
const QByteArray kMineEdited = "WORKDIR,/somewhere/\r\n; my NOTES\r\nXREF\r\n";

class FileStamps : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.MakeFolder(Relative(u"prj"_s));
        tree.MakeFolder(Relative(u"plat"_s));
    }

    QString Relative(const QString& path) const
    {
        return m_root.isEmpty() ? path : m_root + u'/' + path;
    }
    QString Path(const QString& path) const { return tree.Path(Relative(path)); }
    void Write(const QString& path, const QByteArray& content) const
    {
        tree.WriteFile(Relative(path), content);
    }
    QByteArray Read(const QString& path) const { return tree.ReadFile(Relative(path)); }

    void Start(TFMainCore& core) const
    {
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(Path(u"prj/"_s));
    }

    // A dump whose project file, cam_v1.prj, is written with a search range that is too long,
    // so that "Update" patches it and "All" writes it afresh.
    void AddOutdated(const QString& camera) const
    {
        Write(u"plat/%1/sub/v1/PRIMARY.BIN"_s.arg(camera), TFixtureTree::Dump(64, "dry"));
        Write(u"prj/%1_v1.prj"_s.arg(camera), Outdated(camera));
    }
    QByteArray Outdated(const QString& camera) const
    {
        return "WORKDIR," + Path(u"plat/%1/sub/v1/"_s.arg(camera)).toUtf8() +
               "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nSEARCH,FF810000,FF81FFFF,U,N\r\nXREF\r\n";
    }

    // The stamp the scan took of the entry's or the orphan's project file.
    static TFileStamp ScannedStamp(TFMainCore& core, const QString& name)
    {
        for (const TPlatformRecord& r : core.Catalogue().PlatformList()) {
            if (r.PrjFN == name)
                return r.PrjStamp;
        }
        ADD_FAILURE() << "no entry for " << name.toStdString();
        return {};
    }

    // cam1 and gone1 are edited to the same length after the scan, cam2 and gone2 are not:
    // both batches leave the edited ones as the user made them, with an error line each, and
    // do their work on the others.
    void ExpectEditsAfterTheScanKept(TFileSystem& fs)
    {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(update ? "Update" : "All");
            AddOutdated(u"cam1"_s);
            AddOutdated(u"cam2"_s);
            Write(u"prj/gone1_v1.prj"_s, kMine);
            Write(u"prj/gone2_v1.prj"_s, kMine);
            TFMainCore core(frontEnd, fs);
            Start(core);
            core.Catalogue().TestFolders();
            frontEnd.Log.clear();

            QByteArray edited = Outdated(u"cam1"_s);
            edited.replace("FF81FFFF", "FF81FFFE");
            EditInTheSameSecond(u"prj/cam1_v1.prj"_s, edited);
            EditInTheSameSecond(u"prj/gone1_v1.prj"_s, kMineEdited);
            for (const QString& name : {u"cam1_v1.prj"_s, u"gone1_v1.prj"_s}) {
                const TFileStamp now = fs.StampFile(Path(u"prj/"_s + name));
                ASSERT_EQ(now.Identity, ScannedStamp(core, name).Identity)
                    << name.toStdString() << ": the stamp alone cannot tell the edit";
            }

            const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
            const QString log = frontEnd.Log.join(u'\n');
            EXPECT_TRUE(log.contains(u"ERROR Projectfile: cam1_v1.prj [changed after the scan]"_s))
                << log.toStdString();
            EXPECT_TRUE(
                log.contains(u"ERROR Projectfile: gone1_v1.prj [changed after the scan]"_s));
            EXPECT_TRUE(log.contains(u"Delete Projectfile: gone2_v1.prj"_s));
            EXPECT_EQ(summary.Errors, 2);
            EXPECT_EQ(summary.Ok, 2);
            EXPECT_EQ(Read(u"prj/cam1_v1.prj"_s), edited);
            EXPECT_EQ(Read(u"prj/gone1_v1.prj"_s), kMineEdited);
            EXPECT_TRUE(Read(u"prj/cam2_v1.prj"_s).contains("SEARCH,FF810000,FF81003F,U,N"));
            EXPECT_FALSE(tree.Exists(Relative(u"prj/gone2_v1.prj"_s)));
            EXPECT_EQ(QDir(Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"gone1_v1.prj"_s}))
                << "no temporary file is left";
        }
    }

    // Rewrites the file in the second of its last change, as the file system shows it.
    virtual void EditInTheSameSecond(const QString& path, const QByteArray& content)
    {
        Write(path, content);
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    // Where prj and plat lie in the tree.
    QString m_root;
};

TEST_F(FileStamps, ASameLengthEditInTheSameSecondIsNeitherOverwrittenNorDeleted)
{
    TSameSecondFileSystem fs;
    ExpectEditsAfterTheScanKept(fs);
}

// Counts whole-file reads, as the check of a stamp that cannot tell makes one.
class TCountingFileSystem : public TDefaultFileSystem
{
public:
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        ++Reads;
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
    mutable std::atomic<int> Reads{0};
};

TEST_F(FileStamps, OnlyAFileWhoseTimeCannotTellIsReadAgainBeforeItIsReplacedOrDeleted)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the times this test sets do not read back as set, so neither "
                    "case can be made there; the rule itself is tested on its own";
#endif
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const struct
    {
        const char* What;
        QDateTime Modified;
        int ReadsInTheBatch;
    } cases[] = {
        {"a time of milliseconds an hour old tells", hourAgo.addMSecs(123 - hourAgo.time().msec()),
         0},
        {"a whole second an hour old does not", hourAgo.addMSecs(-hourAgo.time().msec()), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        AddOutdated(u"cam1"_s);
        Write(u"prj/gone_v1.prj"_s, kMine);
        for (const QString& name : {u"prj/cam1_v1.prj"_s, u"prj/gone_v1.prj"_s}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_TRUE(file.setFileTime(c.Modified, QFileDevice::FileModificationTime));
        }
        TCountingFileSystem fs;
        TFMainCore core(frontEnd, fs);
        Start(core);
        core.Catalogue().TestFolders();
        const int scanned = fs.Reads;
        EXPECT_EQ(core.Batch().CreateAll().Ok, 2);
        EXPECT_EQ(fs.Reads - scanned, c.ReadsInTheBatch);
    }
}

TEST_F(FileStamps, AnOrphanChangedAfterTheScanIsLeftWithAnErrorLine)
{
    Write(u"prj/gone_v1.prj"_s, kMine);
    Write(u"prj/also_v1.prj"_s, kMine);
    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    core.Catalogue().TestFolders();
    ASSERT_TRUE(frontEnd.Log.contains(u"Count Projectfiles: 2"_s))
        << frontEnd.Log.join(u'\n').toStdString();
    frontEnd.Log.clear();
    // The user took it up again while the report was read.
    Write(u"prj/gone_v1.prj"_s, kMine + "; kept after all\r\n");

    const TBatchSummary summary = core.Batch().Update();
    EXPECT_EQ(frontEnd.Log.mid(2, 2),
              (QStringList{u"Delete Projectfile: also_v1.prj"_s,
                           u"ERROR Projectfile: gone_v1.prj [changed after the scan]"_s}))
        << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_EQ(summary.Errors, 1);
    EXPECT_EQ(Read(u"prj/gone_v1.prj"_s), kMine + "; kept after all\r\n");
    EXPECT_FALSE(tree.Exists(Relative(u"prj/also_v1.prj"_s)));
}

TEST_F(FileStamps, AnOrphanTooLargeToReadWhereItsTimeCannotTellIsHeld)
{
    Write(u"prj/huge_v1.prj"_s, "x");
    // Sparse, so that it costs no disk.
    ASSERT_TRUE(QFile::resize(Path(u"prj/huge_v1.prj"_s), 5 * 1024 * 1024));
    TSameSecondFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    core.Catalogue().TestFolders();
    EXPECT_EQ(
        frontEnd.Warnings,
        QStringList{u"Cannot read file \"%1\". It is larger than 4 MiB. It is left as it is."_s.arg(
            Path(u"prj/huge_v1.prj"_s))});
    EXPECT_EQ(core.Batch().CreateAll().Total, 0);
    EXPECT_TRUE(tree.Exists(Relative(u"prj/huge_v1.prj"_s)));
}

#ifdef Q_OS_LINUX
// An ext4 file system made with 128-byte inodes, which keep whole seconds, mounted from an
// image in a temporary folder for as long as it lives. It needs root and loop devices; where
// it cannot be made, why not is told.
class TWholeSecondsMount
{
public:
    TWholeSecondsMount()
    {
        if (::geteuid() != 0) {
            Why = "mounting a loop device needs root";
            return;
        }
        const QString mkfs =
            QStandardPaths::findExecutable(u"mkfs.ext4"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (mkfs.isEmpty() || !QFile::exists(u"/dev/loop-control"_s)) {
            Why = "no mkfs.ext4 or no loop devices";
            return;
        }
        const QString image = m_base.filePath(u"whole-seconds.img"_s);
        Root = m_base.filePath(u"mnt"_s);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024) ||
            !QDir().mkpath(Root)) {
            Why = "cannot make the image";
            return;
        }
        file.close();
        if (Run(mkfs, {u"-q"_s, u"-F"_s, u"-I"_s, u"128"_s, image}) != 0) {
            Why = "mkfs.ext4 -I 128 failed";
            return;
        }
        if (Run(u"mount"_s, {u"-o"_s, u"loop,nodev,nosuid"_s, image, Root}) != 0) {
            Why = "mount -o loop failed (no loop device or no right to mount here)";
            return;
        }
        m_mounted = true;
    }
    ~TWholeSecondsMount()
    {
        // The loop device goes with the mount; a lazy unmount where something still holds it.
        if (m_mounted && Run(u"umount"_s, {Root}) != 0)
            Run(u"umount"_s, {u"-l"_s, Root});
    }
    TWholeSecondsMount(const TWholeSecondsMount&) = delete;
    TWholeSecondsMount& operator=(const TWholeSecondsMount&) = delete;

    bool Mounted() const { return m_mounted; }

    QString Root;
    std::string Why;

private:
    static int Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    QTemporaryDir m_base;
    bool m_mounted = false;
};

// The fixture's tree lies in the mount, which a link below the fixture's folder leads to.
class WholeSecondsDisk : public FileStamps
{
protected:
    void SetUp() override
    {
        if (!m_mount.Mounted())
            GTEST_SKIP() << "no file system of whole seconds here: " << m_mount.Why;
        ASSERT_TRUE(QFile::link(m_mount.Root, tree.Path(u"disk"_s)));
        m_root = u"disk"_s;
        FileStamps::SetUp();
        Write(u"probe"_s, "x");
        ASSERT_EQ(ModifiedAt(u"probe"_s).tv_nsec, 0)
            << "the file system keeps more than whole seconds";
    }

    timespec ModifiedAt(const QString& path) const
    {
        struct stat st
        {};
        EXPECT_EQ(::stat(QFile::encodeName(Path(path)).constData(), &st), 0);
        return st.st_mtim;
    }

    // An edit a moment later may fall into the next second: the one it had is put back.
    void EditInTheSameSecond(const QString& path, const QByteArray& content) override
    {
        const timespec times[2] = {{0, UTIME_OMIT}, ModifiedAt(path)};
        Write(path, content);
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path(path)).constData(), times, 0), 0);
    }

    TWholeSecondsMount m_mount;
};

TEST_F(WholeSecondsDisk, ASameLengthEditInTheSameSecondIsNeitherOverwrittenNorDeleted)
{
    TDefaultFileSystem fs;
    ExpectEditsAfterTheScanKept(fs);
}
#endif

} // namespace
