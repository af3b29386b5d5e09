// Trees and machines that used to turn into lost or wrong project files: folders that cannot
// be listed, leftovers of a killed save, folder names with line breaks, names that do not
// decode. Each must end in an error or a warning that names the folder, with nothing deleted
// or written wrongly.
#include "base/errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/savetempnames.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "work/stoprequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The real file system, but a folder listing can be refused as the system refuses it for a
// user without read permission (tests run as root, who is never refused), and every flush is
// counted.
class TRefusingFileSystem : public TDefaultFileSystem
{
public:
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        if (!RefusedFolder.isEmpty() && folder.startsWith(RefusedFolder))
            throw TFolderError(u"Cannot list folder \"%1\": %2"_s.arg(folder, Reason(EACCES)));
        return TDefaultFileSystem::ListFolder(folder, includeHidden);
    }
    void CommitSave(TStagedSave& save) override
    {
        TDefaultFileSystem::CommitSave(save);
        if (AfterSave)
            AfterSave();
    }
    void FlushToDisk(const QString& folder) override
    {
        Flushed.append(folder);
        TDefaultFileSystem::FlushToDisk(folder);
    }

    QString RefusedFolder;
    std::function<void()> AfterSave;
    QStringList Flushed;
};

class UnsoundTree : public testing::Test
{
protected:
    UnsoundTree()
    {
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        tree.MakeFolder(u"prj"_s);
    }
    void AddDump(const QString& camera, const QString& version = u"v1"_s)
    {
        tree.WriteFile(u"plat/%1/sub/%2/PRIMARY.BIN"_s.arg(camera, version),
                       TFixtureTree::Dump(64, "vx"));
    }
    QStringList ProjectFolder() const
    {
        return QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TRefusingFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_F(UnsoundTree, AnUnreadableCameraFolderStopsTheRefreshAndNothingIsDeleted)
{
    AddDump(u"cam1"_s);
    AddDump(u"cam2"_s);
    core.Catalogue().TestFolders();
    core.Batch().CreateAll();
    ASSERT_EQ(ProjectFolder(), (QStringList{u"cam1_v1.prj"_s, u"cam2_v1.prj"_s}));

    fs.RefusedFolder = tree.Path(u"plat/cam2/"_s);
    frontEnd.Log.clear();
    try {
        core.Catalogue().TestFolders();
        FAIL() << "the refresh went on";
    } catch (const TFolderError& e) {
        EXPECT_EQ(e.Message(), u"Cannot list folder \"%1\": %2"_s.arg(tree.Path(u"plat/cam2/"_s),
                                                                      Reason(EACCES)));
    }
    EXPECT_FALSE(frontEnd.Buttons.value(TButton::CreateAll));
    EXPECT_FALSE(frontEnd.Buttons.value(TButton::Update));
    EXPECT_EQ(ProjectFolder(), (QStringList{u"cam1_v1.prj"_s, u"cam2_v1.prj"_s}));
}

// What the system itself answers for folders it cannot list, against what it answers for a
// folder that is not there.
TEST_F(UnsoundTree, ListingFailuresNameTheFolderAndTheSystemsReason)
{
    tree.WriteFile(u"file"_s, "x");
    EXPECT_TRUE(fs.ListFolder(tree.Path(u"missing/"_s), false).Entries.empty());
    EXPECT_TRUE(fs.ListFolder(tree.Path(u"file/"_s), false).Entries.empty()) << "not a folder";
    EXPECT_FALSE(fs.FolderExists(tree.Path(u"missing/"_s)));

    const QString tooLong = tree.Root() + u"/"_s + QString(5000, u'a') + u"/"_s;
    const QString expected = u"Cannot list folder \"%1\": %2"_s.arg(tooLong, Reason(ENAMETOOLONG));
    try {
        fs.ListFolder(tooLong, false);
        ADD_FAILURE() << "listed";
    } catch (const TFolderError& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    try {
        fs.FolderExists(tooLong);
        ADD_FAILURE() << "answered";
    } catch (const TFolderError& e) {
        EXPECT_EQ(e.Message(), expected);
    }

    // Every descriptor taken: the listing must not pass for an empty folder.
    AddDump(u"cam1"_s);
    // The sanitizers check a call through the interface against the object's type once, with
    // a descriptor of their own: that happens here, before none is left, for the file system
    // and for what a refresh calls through (one refresh while descriptors are left).
    EXPECT_TRUE(static_cast<const TFileSystem&>(fs).FolderExists(tree.Root()));
    core.Catalogue().TestFolders();
    frontEnd.Log.clear();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    std::vector<int> held;
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::dup(0)) >= 0;)
        held.push_back(fd);
    std::optional<QString> message;
    try {
        core.Catalogue().TestFolders();
    } catch (const TPlatformError& e) {
        message = e.Message();
    }
    for (int fd : held)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(message.has_value()) << "the refresh went on";
    EXPECT_EQ(*message,
              u"Cannot list folder \"%1\": %2"_s.arg(tree.Path(u"plat/"_s), Reason(EMFILE)));
    EXPECT_TRUE(frontEnd.Log.isEmpty());
}

TEST_F(UnsoundTree, LeftoversOfAKilledSaveNeverBlockASaveAndAreRemovedByTheScan)
{
    AddDump(u"cam1"_s);
    const QString ours = QString::fromLatin1(OwnSaveTag());
    const QString pid = QString::number(::getpid());
    // A process of the same id killed earlier left the names this process is about to take.
    for (int n = 0; n < 50; ++n)
        tree.WriteFile(u"prj/.cam1_v1.prj.%1-%2-%3.tmp"_s.arg(ours, pid).arg(n), "half");
    const auto age = [this](const QString& name, std::time_t seconds) {
        const std::time_t then = std::time(nullptr) - seconds;
        const utimbuf times{then, then};
        ASSERT_EQ(::utime(QFile::encodeName(tree.Path(u"prj/"_s + name)).constData(), &times), 0);
    };
    const QString live = u".live.prj.%1-1-0.tmp"_s.arg(ours);
    const QString stale = u".stale.prj.%1-1-1.tmp"_s.arg(ours);
    const QString gone = u".gone.PRJ.%1-2147483646-7.tmp"_s.arg(ours);
    // Another machine's or container's process ids say nothing here: its batch, stalled on a
    // slow share for an hour, is alive; one of an earlier version of the tool is as foreign.
    const QString elsewhere = u".far.prj.0badcafe-2147483646-3.tmp"_s;
    const QString earlier = u".old.prj.2147483646-3.tmp"_s;
    const QString elsewhereStale = u".farstale.prj.0badcafe-1-3.tmp"_s;
    for (const QString& name : {live, stale, gone, elsewhere, earlier, elsewhereStale})
        tree.WriteFile(u"prj/"_s + name, "saving");
    // Process 1 is alive: its temporary file may be a save in progress, a day-old one not.
    age(stale, 2 * 24 * 3600);
    age(elsewhere, 3600);
    age(earlier, 3600);
    age(elsewhereStale, 2 * 24 * 3600);
    tree.WriteFile(u"prj/.notes.tmp"_s, "the user's");
    tree.WriteFile(u"prj/.x.prj.12-a.tmp"_s, "the user's");

    core.Catalogue().TestFolders();
    EXPECT_EQ(core.Catalogue().GetProjectCount(), 0) << "leftovers are no project files";
    QStringList kept{live, earlier, elsewhere, u".notes.tmp"_s, u".x.prj.12-a.tmp"_s};
    QStringList found = ProjectFolder();
    kept.sort();
    found.sort();
    EXPECT_EQ(found, kept);

    for (int n = 0; n < 50; ++n)
        tree.WriteFile(u"prj/.cam1_v1.prj.%1-%2-%3.tmp"_s.arg(ours, pid).arg(n), "half");
    const TBatchSummary summary = core.Batch().CreateAll();
    EXPECT_EQ(summary.Errors, 0) << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_TRUE(tree.ReadFile(u"prj/cam1_v1.prj"_s).startsWith("WORKDIR,"));
}

TEST_F(UnsoundTree, AFolderNameWithALineBreakIsRefusedAndNeverGrowsAFile)
{
    AddDump(u"ca\nm"_s);
    AddDump(u"cam2"_s, u"v\r1"_s);
    AddDump(u"good"_s);
    // What an earlier version wrote for the first: its folder cut in two lines.
    const QByteArray broken = "WORKDIR," + tree.Path(u"plat/ca\nm/sub/v1/"_s).toUtf8() +
                              "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                              "SEARCH,FF810000,FF81003F,U,N\r\nXREF\r\n";
    tree.WriteFile(u"prj/ca\nm_v1.prj"_s, broken);

    core.Catalogue().TestFolders();
    EXPECT_EQ(int(core.Catalogue().GetUpdateList().size()), 2)
        << "cam2 and good are missing; the broken one is "
           "not comparable, so not outdated";
    TBatchSummary summary = core.Batch().Update();
    EXPECT_EQ(summary.Errors, 1);
    EXPECT_TRUE(
        frontEnd.Log.contains(u"ERROR Projectfile: cam2_v\r1.prj [line break in folder name]"_s));
    EXPECT_EQ(tree.ReadFile(u"prj/ca\nm_v1.prj"_s), broken);

    core.Catalogue().TestFolders();
    summary = core.Batch().CreateAll();
    EXPECT_EQ(summary.Total, 3);
    EXPECT_EQ(summary.Errors, 2);
    EXPECT_TRUE(
        frontEnd.Log.contains(u"ERROR Projectfile: ca\nm_v1.prj [line break in folder name]"_s));
    EXPECT_EQ(tree.ReadFile(u"prj/ca\nm_v1.prj"_s), broken);
    EXPECT_FALSE(tree.Exists(u"prj/cam2_v\r1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"prj/good_v1.prj"_s));
}

TEST_F(UnsoundTree, NamesThatDoNotDecodeAreLeftOutWithOneWarningPerFolder)
{
    AddDump(u"cam1"_s);
    for (const char* name : {"plat/bad\xff", "plat/bad\xfe", "prj/x\xff.prj"}) {
        const QByteArray path = QFile::encodeName(tree.Root()) + '/' + name;
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
    }
    tree.WriteFile(u"plat/cam1/sub/v1/x"_s, "");
    ASSERT_EQ(
        ::close(::creat((QFile::encodeName(tree.Path(u"prj/"_s)) + "y\xff.prj").constData(), 0644)),
        0);

    core.Catalogue().TestFolders();
    EXPECT_EQ(core.Catalogue().GetPlatformCount(), 1);
    EXPECT_EQ(frontEnd.Warnings,
              (QStringList{u"Left out 2 name(s) in \"%1\" that are not valid UTF-8."_s.arg(
                               tree.Path(u"plat/"_s)),
                           u"Left out 2 name(s) in \"%1\" that are not valid UTF-8."_s.arg(
                               tree.Path(u"prj/"_s))}));
}

TEST_F(UnsoundTree, AStopEndsTheBatchAfterTheFileInHandAndABatchEndsWithOneFlush)
{
    for (const QString& camera : {u"cam1"_s, u"cam2"_s, u"cam3"_s})
        AddDump(camera);
    tree.WriteFile(u"prj/orphan_v1.prj"_s, "XREF\r\n");
    TStopRequest stop;
    core.Context().SetStopRequest(&stop);
    core.Catalogue().TestFolders();
    fs.AfterSave = [&stop] { stop.Request(15); };

    const TBatchSummary summary = core.Batch().CreateAll();
    EXPECT_TRUE(summary.Stopped);
    EXPECT_EQ(summary.Total, 1);
    EXPECT_EQ(frontEnd.Log.mid(frontEnd.Log.size() - 5),
              (QStringList{u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 1"_s, u"Files ERROR: 0"_s,
                           u"Stopped: the remaining project files were left as they were."_s}));
    EXPECT_EQ(ProjectFolder(), (QStringList{u"cam1_v1.prj"_s, u"orphan_v1.prj"_s}));
    EXPECT_EQ(fs.Flushed, QStringList{tree.Path(u"prj/"_s)});

    // The next refresh shows exactly what is left.
    stop.Clear();
    frontEnd.Log.clear();
    core.Catalogue().TestFolders();
    EXPECT_EQ(int(core.Catalogue().GetUpdateList().size()), 3) << "two to write, one to delete";
    EXPECT_TRUE(frontEnd.Log.contains(u"   [1]: orphan_v1"_s));
}

TEST_F(UnsoundTree, AFailedDeletionIsCountedAndNamedWithItsReason)
{
    AddDump(u"cam1"_s);
    tree.WriteFile(u"prj/orphan_v1.prj"_s, "XREF\r\n");
    QFile::setPermissions(tree.Path(u"prj/orphan_v1.prj"_s), QFile::ReadOwner);
    core.Catalogue().TestFolders();
    const TBatchSummary summary = core.Batch().CreateAll();
    EXPECT_EQ(summary.Errors, 1);
    EXPECT_FALSE(frontEnd.Log.join(u'\n').contains(u"Delete Projectfile"_s))
        << "the log keeps no line for it";
    EXPECT_EQ(frontEnd.Warnings,
              QStringList{u"Cannot delete file \"%1\". The file is read-only."_s.arg(
                  tree.Path(u"prj/orphan_v1.prj"_s))});
    EXPECT_TRUE(tree.Exists(u"prj/orphan_v1.prj"_s));
    QFile::setPermissions(tree.Path(u"prj/orphan_v1.prj"_s), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
