// What a scan cannot judge, and what changes between a scan and a batch, is never written,
// patched or deleted on the scan's word: links that lead nowhere or in a loop, entries whose
// type the system cannot read, dumps that cannot be read, and project files that appear or
// change after the scan.

#include "base/errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"
#include "work/stoprequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The words come from strerror, so the expected messages below follow the system's own text and
// locale instead of fixed English wording.
QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// What the user put into a project file, which no batch may lose.
const QByteArray kMine = "WORKDIR,/somewhere/\r\n; my notes\r\nXREF\r\n";

// Each test gets its own tree with an empty project folder and an empty platform folder, and
// builds its own core, because the file system behind the core differs from test to test. The
// front end outlives such a core, so a test that runs several passes clears Log or Warnings before
// it counts or searches them again.
class HeldEntries : public testing::Test
{
protected:
    HeldEntries()
    {
        tree.MakeFolder(u"prj"_s);
        tree.MakeFolder(u"plat"_s);
    }

    // Both paths end in a separator. TFailingTypeFileSystem relies on that: it recognises the
    // camera level by a folder that ends in "/plat/".
    void Start(TFMainCore& core) const
    {
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    }

    // A dump pairs with the project file named after its camera and version, so "cam1" with the
    // default version belongs to cam1_v1.prj. The 64 bytes give a last offset of 0x3F, which
    // matters where a test writes a project file with another size.
    void AddDump(const QString& camera, const QString& version = u"v1"_s) const
    {
        tree.WriteFile(u"plat/%1/sub/%2/PRIMARY.BIN"_s.arg(camera, version),
                       TFixtureTree::Dump(64, "dry"));
    }

    // The target is stored as given and need not exist; a relative one is resolved from the folder
    // the link lies in. A failed ASSERT leaves only this helper, and the test that called it goes
    // on.
    void Link(const QString& relative, const char* target) const
    {
        ASSERT_EQ(::symlink(target, QFile::encodeName(tree.Path(relative)).constData()), 0)
            << relative.toStdString();
    }

    // The project folder's names, hidden ones included.
    QStringList ProjectFolder(const QString& folder = u"prj"_s) const
    {
        // Hidden brings in names with a leading dot. System is needed too, because Qt counts a
        // link without a target as a system file and would otherwise leave it out.
        return QDir(tree.Path(folder))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
};

// The trouble sits at four levels here: a camera, a version, a "sub" folder and the project file
// itself. Whatever could lie behind such a link is unknown, so a project file whose name could
// belong there must survive both batches, while gone_v1.prj, which no link accounts for, must go.
TEST_F(HeldEntries, LinksThatLeadNowhereOrLoopHoldTheProjectFilesTheyWouldPairWith)
{
    AddDump(u"cam1"_s);
    AddDump(u"cam2"_s);
    // A camera on a disk that is not mounted, a version that links to itself, a "sub" folder
    // gone, and a project file that is a link to nowhere.
    Link(u"plat/lost"_s, "/nonexistent/plexu/lost");
    // The target is relative to the link's own folder, so v2 points at itself and following it
    // fails with ELOOP, not ENOENT.
    Link(u"plat/cam2/sub/v2"_s, "v2");
    tree.MakeFolder(u"plat/cam3"_s);
    Link(u"plat/cam3/sub"_s, "/nonexistent/plexu/sub");
    Link(u"prj/cam1_v1.prj"_s, "/nonexistent/plexu/cam1_v1.prj");
    // Each name could belong to something behind a link: both "lost" files to the camera, in
    // whichever letter case, cam2_v2 to the one unreadable version, and cam3_v9 to the camera
    // whose versions cannot be listed at all.
    const QStringList held{u"lost_v1.prj"_s, u"LOST_100a.prj"_s, u"cam2_v2.prj"_s,
                           u"cam3_v9.prj"_s};
    for (const QString& name : held)
        tree.WriteFile(u"prj/"_s + name, kMine);
    tree.WriteFile(u"prj/gone_v1.prj"_s, kMine);

    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    core.Catalogue().TestFolders();
    // The warnings are compared by position, so this order is part of the expectation: entries of
    // the platform folder itself, then what lies deeper camera by camera, and the project folder
    // last.
    const QStringList links{tree.Path(u"plat/lost"_s), tree.Path(u"plat/cam2/sub/v2"_s),
                            tree.Path(u"plat/cam3/sub"_s), tree.Path(u"prj/cam1_v1.prj"_s)};
    ASSERT_EQ(frontEnd.Warnings.size(), links.size())
        << frontEnd.Warnings.join(u'\n').toStdString();
    for (qsizetype i = 0; i < links.size(); ++i)
        EXPECT_TRUE(frontEnd.Warnings[i].startsWith(u"Cannot tell what \"%1\" is"_s.arg(links[i])))
            << frontEnd.Warnings[i].toStdString();
    // The four held files have no dump that was found either, yet they are not counted as absent.
    // Likewise cam1_v1.prj does not count as a missing project file, because its name is taken by
    // the link.
    EXPECT_TRUE(frontEnd.Log.contains(u"Absent Firms: 1"_s)) << "only gone_v1 lost its dump";
    EXPECT_TRUE(frontEnd.Log.contains(u"Absent Projectfiles: 1"_s)) << "only cam2_v1 is missing";

    // The first pass deletes gone_v1.prj and creates cam2_v1.prj; neither is reset, so the second
    // pass checks that Update leaves that result and the held files alone after a fresh scan.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        core.Catalogue().TestFolders();
        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_EQ(summary.Errors, 0) << frontEnd.Log.join(u'\n').toStdString();
        for (const QString& name : held)
            EXPECT_EQ(tree.ReadFile(u"prj/"_s + name), kMine) << name.toStdString();
        // isSymLink looks at the link itself. An existence check would follow it and report false
        // although the link is still there.
        EXPECT_TRUE(QFileInfo(tree.Path(u"prj/cam1_v1.prj"_s)).isSymLink());
        EXPECT_TRUE(tree.Exists(u"prj/cam2_v1.prj"_s));
        EXPECT_FALSE(tree.Exists(u"prj/gone_v1.prj"_s));
    }
}

// Here the folders can be read down to the version and only PRIMARY.BIN is a link. One that leads
// nowhere holds its project file; one that leads to a dump counts as that dump.
TEST_F(HeldEntries, ADumpThatIsALinkLeadingNowhereHoldsItsProjectFile)
{
    AddDump(u"cam1"_s);
    // Dumps kept on another disk: one not mounted, one there.
    tree.MakeFolder(u"plat/cam2/sub/v1"_s);
    Link(u"plat/cam2/sub/v1/PRIMARY.BIN"_s, "/nonexistent/plexu/cam2/PRIMARY.BIN");
    tree.WriteFile(u"other/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.MakeFolder(u"plat/cam3/sub/v1"_s);
    // From plat/cam3/sub/v1 the four steps up pass sub, cam3 and plat and end at the root of the
    // tree, where the folder "other" lies.
    Link(u"plat/cam3/sub/v1/PRIMARY.BIN"_s, "../../../../other/PRIMARY.BIN");
    tree.WriteFile(u"prj/cam2_v1.prj"_s, kMine);

    TDefaultFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        // The batch of the pass before deletes this orphan, so it is written anew to give each
        // kind of batch one to delete.
        tree.WriteFile(u"prj/gone_v1.prj"_s, kMine);
        // Without clearing, the searches of the log below could be satisfied by lines of the pass
        // before, and the count of warnings would add up.
        frontEnd.Log.clear();
        frontEnd.Warnings.clear();
        core.Catalogue().TestFolders();
        ASSERT_EQ(frontEnd.Warnings.size(), 1) << frontEnd.Warnings.join(u'\n').toStdString();
        EXPECT_EQ(frontEnd.Warnings[0],
                  u"Cannot tell what \"%1\" is: %2. It is taken to hold no dump, and no project "
                  "file is written or deleted for it."_s.arg(
                      tree.Path(u"plat/cam2/sub/v1/PRIMARY.BIN"_s), Reason(ENOENT)));
        // The two are cam1 and cam3. The version folder of cam2 exists but is taken to hold no
        // dump.
        EXPECT_TRUE(frontEnd.Log.contains(u"Count Firms: 2"_s))
            << frontEnd.Log.join(u'\n').toStdString();
        EXPECT_TRUE(frontEnd.Log.contains(u"Absent Firms: 1"_s)) << "gone_v1 alone";
        ASSERT_TRUE(core.Catalogue().CanProcess().Allowed());

        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_EQ(summary.Errors, 0) << frontEnd.Log.join(u'\n').toStdString();
        EXPECT_EQ(tree.ReadFile(u"prj/cam2_v1.prj"_s), kMine);
        EXPECT_FALSE(tree.Exists(u"prj/gone_v1.prj"_s)) << "a true orphan still goes";
        EXPECT_TRUE(tree.Exists(u"prj/cam1_v1.prj"_s));
        EXPECT_TRUE(tree.Exists(u"prj/cam3_v1.prj"_s)) << "a link that leads to a dump is one";
    }
}

// The system's answer when the type of a camera entry is asked for, as the back ends pass it
// on: a link that leads nowhere or loops is listed as of unknown type, any other failure is
// the listing's.
class TFailingTypeFileSystem : public TDefaultFileSystem
{
public:
    // The real listing is taken first and only the chosen entry is altered, and only directly
    // below "/plat/", so deeper folders of the same name stay as they are. ENOENT and ELOOP mark
    // the entry as unknown and the listing goes on; any other error ends it with an exception.
    TFolderListing ListFolder(const QString& folder, bool includeHidden) const override
    {
        TFolderListing listing = TDefaultFileSystem::ListFolder(folder, includeHidden);
        for (TDirEntry& entry : listing.Entries) {
            if (entry.Name != Entry || !folder.endsWith(u"/plat/"_s))
                continue;
            if (Error != ELOOP && Error != ENOENT)
                throw TFolderError(
                    u"Cannot tell what \"%1\" is: %2"_s.arg(folder + entry.Name, Reason(Error)));
            entry.IsFolder = false;
            entry.Unknown = Reason(Error);
        }
        return listing;
    }
    // While this is not set no listed name equals it, and the class lists as its base does. The
    // locked-folder test uses that where the system itself refuses.
    QString Entry;
    int Error = 0;
};

// On disk cam2 is a healthy folder; only the answer about its type is forged. Its two project
// files stand for both kinds of damage: cam2_v1.prj has a dump and could be overwritten,
// cam2_v2.prj has none and could be deleted as an orphan. They are written once before the loop,
// so harm done under one error would also show under the next.
TEST_F(HeldEntries, AnEntryWhoseTypeCannotBeReadDeletesAndOverwritesNothing)
{
    AddDump(u"cam1"_s);
    AddDump(u"cam2"_s);
    tree.WriteFile(u"prj/cam2_v1.prj"_s, kMine);
    tree.WriteFile(u"prj/cam2_v2.prj"_s, kMine);
    for (const int err : {EIO, ESTALE, EACCES, ELOOP, ENOENT}) {
        SCOPED_TRACE(Reason(err).toStdString());
        TFailingTypeFileSystem fs;
        fs.Entry = u"cam2"_s;
        fs.Error = err;
        TFMainCore core(frontEnd, fs);
        Start(core);
        frontEnd.Warnings.clear();
        // An optional tells a refresh that raised nothing from one that raised an error with an
        // empty message.
        std::optional<QString> message;
        try {
            core.Catalogue().TestFolders();
        } catch (const TPlatformError& e) {
            message = e.Message();
        }
        const QString entry = tree.Path(u"plat/cam2"_s);
        // An unknown entry costs one warning and the batch may run without errors. With any other
        // error the refresh itself fails, and CanProcess then keeps a batch from working on the
        // incomplete catalogue.
        if (err == ELOOP || err == ENOENT) {
            EXPECT_FALSE(message.has_value()) << message->toStdString();
            ASSERT_EQ(frontEnd.Warnings.size(), 1);
            EXPECT_TRUE(frontEnd.Warnings[0].contains(entry));
            ASSERT_TRUE(core.Catalogue().CanProcess().Allowed());
            EXPECT_EQ(core.Batch().CreateAll().Errors, 0);
        } else {
            ASSERT_TRUE(message.has_value()) << "the refresh went on";
            EXPECT_EQ(*message, u"Cannot tell what \"%1\" is: %2"_s.arg(entry, Reason(err)));
            EXPECT_FALSE(core.Catalogue().CanProcess().Allowed());
        }
        EXPECT_EQ(tree.ReadFile(u"prj/cam2_v1.prj"_s), kMine);
        EXPECT_EQ(tree.ReadFile(u"prj/cam2_v2.prj"_s), kMine);
    }
}

// The split decides between holding one entry and ending the whole listing. ENOTDIR belongs to the
// first group, since a target path that runs through a plain file leads nowhere; a failing disk, a
// refusal or too many open files says nothing about the target.
TEST(EntryTypes, OnlyAMissingTargetOrALoopMakesALinkOfUnknownType)
{
    for (const int err : {ENOENT, ENOTDIR, ELOOP})
        EXPECT_TRUE(LinkLeadsNowhere(KindOfErrno(err))) << Reason(err).toStdString();
    for (const int err : {EIO, ESTALE, EACCES, EMFILE, ENAMETOOLONG})
        EXPECT_FALSE(LinkLeadsNowhere(KindOfErrno(err))) << Reason(err).toStdString();
}

// The system refuses a user the way into a folder; root is refused nothing, so there the
// refusal is the test's.
TEST_F(HeldEntries, ALinkIntoAFolderThatMayNotBeSearchedStopsTheListingNamingIt)
{
    tree.MakeFolder(u"locked"_s);
    tree.WriteFile(u"locked/PRIMARY.BIN"_s, "x");
    Link(u"plat/cam1"_s, "../locked/PRIMARY.BIN");
    // Read permission alone lets the names be listed but not looked up, so following the link into
    // this folder fails with EACCES.
    ASSERT_TRUE(QFile::setPermissions(tree.Path(u"locked"_s), QFileDevice::ReadOwner));
    // The probe asks whether this user is in fact refused. If the file can still be seen, as it
    // can by root, the forged answer takes over, and the same message is expected on both ways.
    const bool refused = !QFileInfo::exists(tree.Path(u"locked/PRIMARY.BIN"_s));
    TFailingTypeFileSystem fs;
    if (!refused) {
        fs.Entry = u"cam1"_s;
        fs.Error = EACCES;
    }
    try {
        fs.ListFolder(tree.Path(u"plat/"_s), false);
        ADD_FAILURE() << "the listing went on";
    } catch (const TFolderError& e) {
        EXPECT_EQ(e.Message(), u"Cannot tell what \"%1\" is: %2"_s.arg(tree.Path(u"plat/cam1"_s),
                                                                       Reason(EACCES)));
    }
    // Write and search permission come back so that the folder's contents can be removed again.
    // ADD_FAILURE does not leave the test, so this line is also reached when the listing went on.
    QFile::setPermissions(tree.Path(u"locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A dump the system will not let this user read; root reads any, so there the refusal is the
// test's.
class TRefusedDumpFileSystem : public TDefaultFileSystem
{
public:
    qint64 SizeIfFile(QStringView path) const override
    {
        // The test compares one fixed message for both kinds of user, so the text thrown here has
        // to be worded like that of a real refused open.
        if (::geteuid() == 0 && path.endsWith(u"/cam1/sub/v1/PRIMARY.BIN"_s))
            throw TFileOpenError(u"Cannot open file \"%1\". %2"_s.arg(path, Reason(EACCES)));
        return TDefaultFileSystem::SizeIfFile(path);
    }
};

TEST_F(HeldEntries, AnUnreadableDumpIsToldOnceAndItsProjectFileLeftWithAnErrorLine)
{
    AddDump(u"cam1"_s);
    AddDump(u"cam2"_s);
    tree.WriteFile(u"prj/cam1_v1.prj"_s, kMine);
    ASSERT_TRUE(QFile::setPermissions(tree.Path(u"plat/cam1/sub/v1/PRIMARY.BIN"_s),
                                      QFileDevice::WriteOwner));
    TRefusedDumpFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    core.Catalogue().TestFolders();
    ASSERT_EQ(frontEnd.Warnings.size(), 1);
    EXPECT_EQ(frontEnd.Warnings[0],
              u"Cannot open file \"%1\". %2. Its project file is left as it is."_s.arg(
                  tree.Path(u"plat/cam1/sub/v1/PRIMARY.BIN"_s), Reason(EACCES)));
    EXPECT_TRUE(frontEnd.Log.contains(u"Count Firms: 2"_s));
    // cam1_v1.prj differs from what its dump would need, but without the dump's size nothing can
    // be decided about it, so it is not offered for update.
    EXPECT_TRUE(frontEnd.Log.contains(u"Projectfiles For Update: 1"_s)) << "cam2_v1 alone";
    EXPECT_EQ(core.Catalogue().UnreadFileCount(), 1);

    // The refusal is reported again in the log of each batch and counted as one error, while the
    // batch goes on to the other camera.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        frontEnd.Log.clear();
        core.Catalogue().TestFolders();
        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_TRUE(
            frontEnd.Log.contains(u"ERROR Projectfile: cam1_v1.prj [dump cannot be read]"_s))
            << frontEnd.Log.join(u'\n').toStdString();
        EXPECT_EQ(summary.Errors, 1);
        EXPECT_EQ(tree.ReadFile(u"prj/cam1_v1.prj"_s), kMine);
        EXPECT_TRUE(tree.Exists(u"prj/cam2_v1.prj"_s));
    }
}

TEST_F(HeldEntries, AFileThatAppearsOrChangesAfterTheScanIsLeftWithAnErrorLine)
{
    // The folder is right but the size is not: the range spans 0xFFFF, while the 64-byte dump ends
    // at 0x3F. The scan therefore marks cam2_v1.prj as outdated, and the batch has a reason to
    // touch it.
    const QByteArray outdated = "WORKDIR," + tree.Path(u"plat/cam2/sub/v1/"_s).toUtf8() +
                                "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                                "SEARCH,FF810000,FF81FFFF,U,N\r\nXREF\r\n";
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        for (const QString& camera : {u"cam1"_s, u"cam2"_s, u"cam3"_s})
            AddDump(camera);
        // Each pass starts from the same state: cam1 and cam3 without a project file, cam2 with an
        // outdated one. The removals undo what the pass before left and do nothing in the first.
        QFile::remove(tree.Path(u"prj/cam1_v1.prj"_s));
        QFile::remove(tree.Path(u"prj/cam3_v1.prj"_s));
        tree.WriteFile(u"prj/cam2_v1.prj"_s, outdated);
        TDefaultFileSystem fs;
        TFMainCore core(frontEnd, fs);
        Start(core);
        frontEnd.Log.clear();
        core.Catalogue().TestFolders();
        // This proves that the scan planned to create cam1_v1.prj. Without it the error line below
        // could have another cause than the file's late appearance.
        ASSERT_TRUE(frontEnd.Log.contains(u"   [1]: cam1_v1 [Create]"_s))
            << frontEnd.Log.join(u'\n').toStdString();

        // Restored from a backup, and edited on another machine, while the report was read.
        tree.WriteFile(u"prj/cam1_v1.prj"_s, kMine);
        tree.WriteFile(u"prj/cam2_v1.prj"_s, kMine);
        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_TRUE(
            frontEnd.Log.contains(u"ERROR Projectfile: cam1_v1.prj [appeared after the scan]"_s))
            << frontEnd.Log.join(u'\n').toStdString();
        EXPECT_TRUE(
            frontEnd.Log.contains(u"ERROR Projectfile: cam2_v1.prj [changed after the scan]"_s));
        // One error for the file that appeared and one for the file that changed; cam3_v1.prj is
        // created as planned and adds none.
        EXPECT_EQ(summary.Errors, 2);
        EXPECT_EQ(tree.ReadFile(u"prj/cam1_v1.prj"_s), kMine);
        EXPECT_EQ(tree.ReadFile(u"prj/cam2_v1.prj"_s), kMine);
        EXPECT_TRUE(tree.Exists(u"prj/cam3_v1.prj"_s)) << "the rest goes on";
        EXPECT_EQ(ProjectFolder(),
                  (QStringList{u"cam1_v1.prj"_s, u"cam2_v1.prj"_s, u"cam3_v1.prj"_s}))
            << "no temporary file is left";
    }
}

#ifndef PLEXU_FS_PORTABLE
// Slow enough for the batch to write ahead on its threads; the folder is moved away after the
// first file is put in place, and the batch is stopped.
class TMovingFileSystem : public TDefaultFileSystem
{
public:
    // Every path is reported as remote storage, whatever disk the test runs on, so the outcome
    // does not depend on where the tree lies.
    TStorage StorageOf(const QString&) const override { return TStorage::Remote; }
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return TDefaultFileSystem::StageSave(path, content);
    }
    void CommitSave(TStagedSave& save) override
    {
        TDefaultFileSystem::CommitSave(save);
        // The count rises after the base class has put the file in place, so ten finished files
        // are in the folder when Move runs. Comparing for equality makes it run once.
        if (++Committed == 10 && Move)
            Move();
    }
    int Committed = 0;
    std::function<void()> Move;
};

// Ten files are put in place, then the folder is renamed and the batch stopped. What had been
// staged but not yet committed must not stay behind in the renamed folder, although its path is no
// longer the one it was staged under.
TEST_F(HeldEntries, WhatABatchWroteAheadGoesWithItsFolderMovedAway)
{
    for (int i = 0; i < 60; ++i)
        AddDump(u"cam%1"_s.arg(i, 2, 10, QChar(u'0')));
    TMovingFileSystem fs;
    TFMainCore core(frontEnd, fs);
    Start(core);
    core.Context().SetIoDepth(16);
    TStopRequest stop;
    core.Context().SetStopRequest(&stop);
    core.Catalogue().TestFolders();
    // The rename comes before the stop request, so the batch ends with its project folder already
    // gone from the path it knows.
    fs.Move = [&] {
        ASSERT_TRUE(QDir().rename(tree.Path(u"prj"_s), tree.Path(u"moved"_s)));
        stop.Request(1);
    };
    EXPECT_TRUE(core.Batch().CreateAll().Stopped);
    // Two digits with a leading zero make the order by name equal to the order by number, so the
    // first ten cameras, cam00 to cam09, can be compared as a list. Hidden names are listed too,
    // so a leftover temporary file would make the lists differ.
    QStringList written;
    for (int i = 0; i < 10; ++i)
        written.append(u"cam%1_v1.prj"_s.arg(i, 2, 10, QChar(u'0')));
    const QStringList left = ProjectFolder(u"moved"_s);
    EXPECT_EQ(left, written) << left.join(u' ').toStdString();
}
#endif

} // namespace
