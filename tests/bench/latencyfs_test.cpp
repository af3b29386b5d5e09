/*
 * Checks a file system that mounts one folder's content at another, counting the calls that reach
 * it. The fixture builds a small tree under a temporary folder and mounts it with no added delay,
 * so the tests depend on content and counts, not on time. They act on one side of the mount and
 * look at the other, or compare the counters before and after an action. Where mounting is
 * impossible, the tests are skipped.
 */
#include "latencyfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

// Found by the test framework's printer through the argument's namespace.
void PrintTo(TFsCall call, std::ostream* out)
{
    *out << FsCallName(call);
}

namespace {

// A share over a small tree: disk/a/b/c.bin, seen through share/.
class LatencyFsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!TLatencyFs::CanMount(why))
            GTEST_SKIP() << "cannot mount here: " << why;
        ASSERT_TRUE(m_base.isValid());
        // Both folders must stand before the mount: one holds the content, the other is the mount
        // point.
        ASSERT_TRUE(QDir().mkpath(Disk("a/b")) && QDir().mkpath(Share("")));
        WriteFile(Disk("a/b/c.bin"), "dump");
        m_fs = std::make_unique<TLatencyFs>(Name(Disk("")), Name(Share("")),
                                            std::chrono::microseconds(0));
    }

    QString Disk(const char* path) const
    {
        return m_base.path() + QStringLiteral("/disk/") + QString::fromUtf8(path);
    }
    QString Share(const char* path) const
    {
        return m_base.path() + QStringLiteral("/share/") + QString::fromUtf8(path);
    }
    static std::string Name(const QString& path) { return QFile::encodeName(path).toStdString(); }

    // The file closes when the helper returns, so a caller can look at the other side at once. A
    // failed open ends this helper but not the test that called it.
    static void WriteFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // The marker text keeps a file that cannot be opened apart from an empty one in a failed
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
    }

    // Declared before m_fs and so destroyed after it: the mount goes first, and then the temporary
    // folder is removed.
    QTemporaryDir m_base;
    std::unique_ptr<TLatencyFs> m_fs;
};

TEST_F(LatencyFsTest, PassesEveryChangeThroughToTheDiskAndBack)
{
    // Written, renamed and deleted through the share, seen on the disk.
    WriteFile(Share("a/new.tmp"), "fresh");
    ASSERT_EQ(::rename(Name(Share("a/new.tmp")).c_str(), Name(Share("a/new.prj")).c_str()), 0);
    EXPECT_EQ(ReadFile(Disk("a/new.prj")), "fresh");
    EXPECT_FALSE(QFile::exists(Disk("a/new.tmp")));
    ASSERT_EQ(::unlink(Name(Share("a/new.prj")).c_str()), 0);
    EXPECT_FALSE(QFile::exists(Disk("a/new.prj")));

    // A renamed folder takes what is in it along, also for names looked up before.
    EXPECT_EQ(ReadFile(Share("a/b/c.bin")), "dump");
    // The read just before made the share look up b and c.bin under the old path, which must stop
    // working once the folder moves.
    ASSERT_EQ(::rename(Name(Share("a/b")).c_str(), Name(Share("a/moved")).c_str()), 0);
    EXPECT_EQ(ReadFile(Share("a/moved/c.bin")), "dump");
    EXPECT_FALSE(QFile::exists(Share("a/b/c.bin")));

    // Replaced on the disk behind the share's back, as the benchmark sets its states.
    ASSERT_TRUE(QFile::remove(Disk("a/moved/c.bin")));
    WriteFile(Disk("a/moved/c.bin"), "other dump");
    EXPECT_EQ(ReadFile(Share("a/moved/c.bin")), "other dump");
    ASSERT_TRUE(QFile::remove(Disk("a/moved/c.bin")));
    // The same name turns from a file into a folder, so a remembered type would show up in the
    // stat that follows.
    ASSERT_TRUE(QDir().mkdir(Disk("a/moved/c.bin")));
    struct stat st
    {};
    ASSERT_EQ(::stat(Name(Share("a/moved/c.bin")).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // Listing shows what the disk holds, with each entry's type.
    QDir shown(Share("a"));
    EXPECT_EQ(shown.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("moved")});
}

// Nothing is cached: each call is made again, every time, and counted by its kind.
TEST_F(LatencyFsTest, CountsEveryCallOfEachKind)
{
    using TCalls = std::map<TFsCall, std::uint64_t>;
    // Lookups are counted per name below the mount point: this path costs three (a, b, c.bin), its
    // folder two.
    const std::string dump = Name(Share("a/b/c.bin"));
    const std::string folder = Name(Share("a/b"));
    const std::string temp = Name(Share("a/p.tmp"));
    const std::string target = Name(Share("a/p.prj"));
    const struct
    {
        const char* Name;
        std::function<void()> Action;
        TCalls Expected; // for one run of the action
    } cases[] = {
        {"open and close by a path of three names",
         [&] { ::close(::open(dump.c_str(), O_RDONLY)); },
         {{TFsCall::Lookup, 3}, {TFsCall::Open, 1}, {TFsCall::Flush, 1}, {TFsCall::Release, 1}}},
        {"stat by path",
         [&] {
             struct stat st
             {};
             ::stat(dump.c_str(), &st);
         },
         {{TFsCall::Lookup, 3}, {TFsCall::Getattr, 1}}},
        {"list a folder",
         [&] {
             DIR* dir = ::opendir(folder.c_str());
             // Reads to the end of the listing, which takes two Readdir calls: one brings the
             // entries, the next comes back empty.
             while (::readdir(dir)) {
             }
             ::closedir(dir);
         },
         {{TFsCall::Lookup, 2},
          {TFsCall::Getattr, 1}, // the C library's opendir asks the block size
          {TFsCall::Opendir, 1},
          {TFsCall::Readdir, 2},
          {TFsCall::Releasedir, 1}}},
        {"create, write and rename over",
         [&] {
             // O_EXCL works on the second run too, because the rename took the temporary name
             // away. Of the six lookups, two belong to this open (a, p.tmp) and four to the
             // rename, which walks both paths.
             const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             [[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
             ::close(fd);
             ::rename(temp.c_str(), target.c_str());
         },
         {{TFsCall::Lookup, 6},
          {TFsCall::Create, 1},
          {TFsCall::Write, 1},
          {TFsCall::Flush, 1},
          {TFsCall::Release, 1},
          {TFsCall::Rename, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFsCounts before = m_fs->Counts();
        // A cache would make the second run cheaper: opening the dump twice must give 2 * 3 = 6
        // lookups, where remembered names would give fewer.
        for (int twice = 0; twice < 2; ++twice)
            c.Action();
        // A Release can arrive after close() has returned; without the wait it could be missing
        // here or be counted in the next case.
        m_fs->WaitForReleases();
        const TFsCounts made = m_fs->Counts() - before;
        TCalls seen;
        TCalls expected;
        // Goes through every kind, so that a call the case does not expect fails it too. Forget is
        // left out because the kernel chooses when to send it.
        for (int k = 0; k < kFsCalls; ++k) {
            const auto call = TFsCall(k);
            if (call != TFsCall::Forget && made[call] > 0)
                seen[call] = made[call];
        }
        for (const auto& [call, count] : c.Expected)
            expected[call] = 2 * count;
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(LatencyFsTest, LeavesAPlainEmptyFolderWhenDestroyed)
{
    struct stat mounted
    {};
    ASSERT_EQ(::stat(Name(Share("a")).c_str(), &mounted), 0);
    // Destroying the object must unmount the share; the stat before it shows that the share was
    // answering until then.
    m_fs.reset();
    struct stat share
    {};
    struct stat base
    {};
    ASSERT_EQ(::stat(Name(Share("")).c_str(), &share), 0);
    ASSERT_EQ(::stat(QFile::encodeName(m_base.path()).constData(), &base), 0);
    // A mounted file system has a device number of its own, so equal numbers show that the share
    // is a plain folder of the base again.
    EXPECT_EQ(share.st_dev, base.st_dev);
    EXPECT_TRUE(QDir(Share("")).isEmpty());
}

} // namespace
