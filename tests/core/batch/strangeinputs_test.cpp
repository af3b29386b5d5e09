// Inputs far larger or stranger than a camera tree holds: long lines, big project files,
// odd characters and undecodable bytes in names, thousands of folders of other shapes.
#include "base/errors.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/savetempnames.h"
#include "projectfile/projectfile.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A platform root "plat" and a project folder "prj"; cameras take the default start
// FF810000 and their 64-byte "vx" dumps give FirmSize 0x3F.
class StrangeInputs : public testing::Test
{
protected:
    // Only "prj" is made here; "plat" comes into being with the first dump a test writes. The
    // paths are set but nothing is scanned yet, so a test lays out its files first and then calls
    // TestFolders.
    StrangeInputs()
    {
        tree.MakeFolder(u"prj"_s);
        core.InitState();
        core.FwStart().SetFwStart(BuiltInFwStartTable());
        core.Catalogue().SetPlatformPath(tree.Path(u"plat/"_s));
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
    }

    void AddDump(const QString& camera, const QString& version) const
    {
        tree.WriteFile(u"plat/%1/sub/%2/PRIMARY.BIN"_s.arg(camera, version),
                       TFixtureTree::Dump(64, "vx"));
    }
    // The folder as a WORKDIR line holds it: absolute, with the closing slash, in UTF-8.
    QByteArray WorkDir(const QString& camera, const QString& version) const
    {
        return tree.Path(u"plat/%1/sub/%2/"_s.arg(camera, version)).toUtf8();
    }
    // Creates a folder or file whose name is given as raw bytes, below the tree's root.
    QByteArray RawPath(const QByteArray& relative) const
    {
        // Only the root goes through Qt's encoding. The relative part is appended byte for byte,
        // so it can hold bytes such as 0xFF that are not valid UTF-8.
        return QFile::encodeName(tree.Root()) + '/' + relative;
    }
    // The ASSERT macros return from this helper only, so it has to be void, and the calling test
    // runs on after a failure here.
    void MakeRawFile(const QByteArray& relative, const QByteArray& content) const
    {
        const int fd = ::open(RawPath(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    // Returns at most the first 256 bytes. A file that is missing or cannot be read gives an empty
    // array, just as an empty file does, so compare the result with text that is not empty.
    QByteArray ReadRaw(const QByteArray& relative) const
    {
        QByteArray content(256, '\0');
        const int fd = ::open(RawPath(relative).constData(), O_RDONLY);
        const ssize_t n = fd < 0 ? 0 : ::read(fd, content.data(), size_t(content.size()));
        if (fd >= 0)
            ::close(fd);
        content.truncate(n < 0 ? 0 : qsizetype(n));
        return content;
    }

    // Reflects the last TestFolders call. A batch does not change it, so scan again before asking
    // what is left to do.
    QStringList PendingUpdates() { return core.Catalogue().GetUpdateList(); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    // Declared last because it is built from frontEnd and fs; members are destroyed in reverse
    // order, so both also outlive it.
    TFMainCore core{frontEnd, fs};
};

// Both files stay just below the size bound: the long text is 1024 bytes short of it, and the
// WORKDIR line and the 72-byte tail take up part of that room.
TEST_F(StrangeInputs, MegabyteLinesAreKeptOrReplacedWhole)
{
    AddDump(u"cam1"_s, u"fw1"_s);
    AddDump(u"cam2"_s, u"fw1"_s);
    // As long as a file that is read may hold.
    const QByteArray longText(kMaxProjectFileSize - 1024, 'x');
    // The search range ends at FF81001F, which covers 32 bytes, while the 64-byte dumps need
    // FF81003F. That makes Firm Size outdated in both files.
    const QByteArray tail = "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nSEARCH,FF810000,FF81001F,U,N\r\n"
                            "XREF\r\n";
    // cam1: a long line of its own, kept; cam2: a long folder field, replaced.
    tree.WriteFile(u"prj/cam1_fw1.prj"_s,
                   "WORKDIR," + WorkDir(u"cam1"_s, u"fw1"_s) + "\r\n" + longText + "\r\n" + tail);
    tree.WriteFile(u"prj/cam2_fw1.prj"_s, "WORKDIR,/" + longText + "\r\n" + tail);

    core.Catalogue().TestFolders();
    EXPECT_EQ(PendingUpdates(),
              (QStringList{u"cam1_fw1 [Firm Size]"_s, u"cam2_fw1 [Work Dir, Firm Size]"_s}));
    core.Batch().Update();
    const QByteArray fixedTail = "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                                 "SEARCH,FF810000,FF81003F,U,N\r\nXREF\r\n";
    // EXPECT_TRUE on the comparison, where EXPECT_EQ would print both texts of some 4 MiB on a
    // failure.
    EXPECT_TRUE(tree.ReadFile(u"prj/cam1_fw1.prj"_s) ==
                "WORKDIR," + WorkDir(u"cam1"_s, u"fw1"_s) + "\r\n" + longText + "\r\n" + fixedTail)
        << "the long line is kept byte for byte";
    EXPECT_EQ(tree.ReadFile(u"prj/cam2_fw1.prj"_s),
              "WORKDIR," + WorkDir(u"cam2"_s, u"fw1"_s) + "\r\n" + fixedTail);
}

// The rounds build on each other: All rewrites cam2 and leaves cam1 and cam3, so when Update scans
// the same folder nothing is pending, yet the two large files are still warned about and counted
// as errors.
TEST_F(StrangeInputs, ProjectFilesLargerThanAnyOfOursAreLeftAsTheyAreAndTheOthersGoOn)
{
    for (const QString& camera : {u"cam1"_s, u"cam2"_s, u"cam3"_s})
        AddDump(camera, u"fw1"_s);
    const QByteArray head = "WORKDIR,/old/\r\n";
    // Sparse, so that they cost no disk: a byte past the bound, and 2 GiB.
    const std::pair<QString, qint64> large[] = {{u"cam1_fw1.prj"_s, kMaxProjectFileSize + 1},
                                                {u"cam3_fw1.prj"_s, qint64(2) << 30}};
    for (const auto& [name, size] : large) {
        tree.WriteFile(u"prj/"_s + name, head);
        ASSERT_TRUE(QFile::resize(tree.Path(u"prj/"_s + name), size));
    }
    tree.WriteFile(u"prj/cam2_fw1.prj"_s, head);

    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "All");
        frontEnd.Warnings.clear();
        core.Catalogue().TestFolders();
        ASSERT_EQ(frontEnd.Warnings.size(), 2) << frontEnd.Log.join(u'\n').toStdString();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(
                frontEnd.Warnings[i],
                u"Cannot read file \"%1\". It is larger than 4 MiB. It is left as it is."_s.arg(
                    tree.Path(u"prj/"_s + large[i].first)));
        // A file too large to read still counts as present: its firmware is not reported as
        // lacking a project, nor is the file taken for an orphan.
        EXPECT_TRUE(frontEnd.Log.contains(u"Absent Firms: 0"_s));
        EXPECT_TRUE(frontEnd.Log.contains(u"Absent Projectfiles: 0"_s));
        EXPECT_EQ(PendingUpdates(), update ? QStringList() : QStringList{u"cam2_fw1 [Work Dir]"_s});
        EXPECT_EQ(core.Catalogue().UnreadFileCount(), 2);
        ASSERT_TRUE(core.Catalogue().CanProcess().Allowed());

        frontEnd.Log.clear();
        const TBatchSummary summary = update ? core.Batch().Update() : core.Batch().CreateAll();
        EXPECT_EQ(summary.Errors, 2);
        for (const auto& [name, size] : large) {
            EXPECT_TRUE(
                frontEnd.Log.contains(u"ERROR Projectfile: %1 [too large to be read]"_s.arg(name)))
                << frontEnd.Log.join(u'\n').toStdString();
            const QString path = tree.Path(u"prj/"_s + name);
            EXPECT_EQ(QFileInfo(path).size(), size);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.read(head.size()), head);
        }
        EXPECT_TRUE(tree.ReadFile(u"prj/cam2_fw1.prj"_s)
                        .startsWith("WORKDIR," + WorkDir(u"cam2"_s, u"fw1"_s)));
        EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{u"cam1_fw1.prj"_s, u"cam2_fw1.prj"_s, u"cam3_fw1.prj"_s}))
            << "nothing deleted, no temporary file left";
    }
}

// The size is checked again when the batch comes to the file, not only during the scan. The entry
// is still listed as [Work Dir] and would be patched if the batch relied on the scan alone.
TEST_F(StrangeInputs, AFileThatGrowsPastTheBoundAfterTheScanIsNotPatched)
{
    AddDump(u"cam1"_s, u"fw1"_s);
    AddDump(u"cam2"_s, u"fw1"_s);
    for (const QString& name : {u"cam1_fw1.prj"_s, u"cam2_fw1.prj"_s})
        tree.WriteFile(u"prj/"_s + name, "WORKDIR,/old/\r\n");
    core.Catalogue().TestFolders();
    ASSERT_EQ(PendingUpdates(), (QStringList{u"cam1_fw1 [Work Dir]"_s, u"cam2_fw1 [Work Dir]"_s}));

    ASSERT_TRUE(QFile::resize(tree.Path(u"prj/cam1_fw1.prj"_s), qint64(1) << 30));
    const TBatchSummary summary = core.Batch().Update();
    EXPECT_TRUE(frontEnd.Log.contains(u"ERROR Projectfile: cam1_fw1.prj [too large to be read]"_s))
        << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_EQ(summary.Errors, 1);
    EXPECT_EQ(summary.Ok, 1) << "the batch goes on";
    EXPECT_EQ(QFileInfo(tree.Path(u"prj/cam1_fw1.prj"_s)).size(), qint64(1) << 30);
}

TEST_F(StrangeInputs, BlanksCommasQuotesAndNonAsciiLettersInNames)
{
    const QString cameras[] = {u"cam one"_s, u"cam,two"_s, u"cam \"q\""_s, u"kämera"_s, u"相机"_s};
    for (const QString& camera : cameras)
        AddDump(camera, u"v 1.0ß"_s);
    // The extension is in upper case and there is no dump for the name, so this file is an orphan
    // that CreateAll has to delete.
    tree.WriteFile(u"prj/or,phan \"ä\".PRJ"_s, "XREF\r\n");

    core.Catalogue().TestFolders();
    ASSERT_TRUE(frontEnd.Buttons.value(TButton::CreateAll));
    core.Batch().CreateAll();
    EXPECT_TRUE(frontEnd.Log.contains(u"Files Total    : 6"_s))
        << frontEnd.Log.join(u'\n').toStdString();
    // Six are five files written and one orphan deleted; a deletion counts as OK like a write.
    EXPECT_TRUE(frontEnd.Log.contains(u"Files OK       : 6"_s));
    QStringList expected;
    for (const QString& camera : cameras) {
        const QString name = camera + u"_v 1.0ß.prj"_s;
        expected.append(name);
        EXPECT_EQ(DecodeProjectText(tree.ReadFile(u"prj/"_s + name)).Lines.front(),
                  u"WORKDIR,"_s + QString::fromUtf8(WorkDir(camera, u"v 1.0ß"_s)));
    }
    expected.sort();
    QStringList listed = QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden);
    listed.sort();
    EXPECT_EQ(listed, expected) << "the orphan went, nothing else appeared";

    // The comma cuts the folder into fields, which join back to it: every file is current.
    core.Catalogue().TestFolders();
    EXPECT_EQ(PendingUpdates(), QStringList());
}

// A folder with commas spreads over several fields of the WORKDIR line. Patching has to replace
// all of them, or a rest such as "place/" would stay behind the new folder.
TEST_F(StrangeInputs, AFileOfAFolderWithCommasIsPatchedOnceAndThenCurrent)
{
    AddDump(u"cam,one"_s, u"v,1"_s);
    AddDump(u"cam,two"_s, u"v1"_s);
    const QByteArray segment = "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n";
    // Correct for a 64-byte dump, FF810000 + 3F = FF81003F, so it serves both as input for the
    // second file and as the expected end of both.
    const QByteArray current = "SEARCH,FF810000,FF81003F,U,N\r\nXREF\r\n";
    // One with another size, one with another folder; both with a line of the user's.
    tree.WriteFile(u"prj/cam,one_v,1.prj"_s, "WORKDIR," + WorkDir(u"cam,one"_s, u"v,1"_s) +
                                                 "\r\n; mine\r\n" + segment +
                                                 "SEARCH,FF810000,FF81001F,U,N\r\nXREF\r\n");
    tree.WriteFile(u"prj/cam,two_v1.prj"_s,
                   "WORKDIR,/old,place/\r\n; mine\r\n" + segment + current);

    core.Catalogue().TestFolders();
    EXPECT_EQ(PendingUpdates(),
              (QStringList{u"cam,one_v,1 [Firm Size]"_s, u"cam,two_v1 [Work Dir]"_s}));
    EXPECT_EQ(core.Batch().Update().Ok, 2);
    EXPECT_EQ(tree.ReadFile(u"prj/cam,one_v,1.prj"_s),
              "WORKDIR," + WorkDir(u"cam,one"_s, u"v,1"_s) + "\r\n; mine\r\n" + segment + current);
    EXPECT_EQ(tree.ReadFile(u"prj/cam,two_v1.prj"_s),
              "WORKDIR," + WorkDir(u"cam,two"_s, u"v1"_s) + "\r\n; mine\r\n" + segment + current);

    // The new scan has to read the written folder back as the same text; otherwise the same files
    // would be patched at every Update.
    core.Catalogue().TestFolders();
    EXPECT_EQ(PendingUpdates(), QStringList());
    EXPECT_FALSE(core.Catalogue().CanUpdate().Allowed());
}

// The one usable camera has U+FFFD itself in its name, so a name decoded with loss could be
// mistaken for it. Folders and files whose raw bytes do not decode must therefore give no entry,
// no match and no orphan.
TEST_F(StrangeInputs, NamesThatDoNotDecodeAreLeftAlone)
{
    // "cam\xEF\xBF\xBD" is the replacement character, which an undecodable byte turns into.
    tree.WriteFile(u"plat/cam\uFFFD/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
    ASSERT_EQ(::mkdir(RawPath("plat/bad\xFF").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(RawPath("plat/bad\xFF/sub").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(RawPath("plat/bad\xFF/sub/fw1").constData(), 0755), 0);
    // A hex escape in a literal takes in all the hex digits that follow it. Here a slash ends it;
    // a name going on with a letter from a to f would need a split literal.
    MakeRawFile("plat/bad\xFF/sub/fw1/PRIMARY.BIN", TFixtureTree::Dump(64, "vx"));
    ASSERT_EQ(::mkdir(RawPath("plat/cam\xEF\xBF\xBD/sub/v\xFE").constData(), 0755), 0);
    MakeRawFile("plat/cam\xEF\xBF\xBD/sub/v\xFE/PRIMARY.BIN", TFixtureTree::Dump(64, "vx"));
    // Would decode to the same name as the file of the good camera, or be an orphan.
    MakeRawFile("prj/cam\xFF_fw1.prj", "not ours\r\n");
    MakeRawFile("prj/x\xFE.prj", "not ours either\r\n");

    core.Catalogue().TestFolders();
    // Two dumps are passed over: the one below bad\xFF and the one in version folder v\xFE of the
    // good camera.
    ASSERT_EQ(core.Catalogue().PlatformList().size(), 1u) << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_EQ(core.Catalogue().PlatformList().front().PrjFN, u"cam\uFFFD_fw1.prj"_s);
    // cam\xFF_fw1.prj is on disk and would decode to this very name, but it does not count as the
    // project file.
    EXPECT_FALSE(core.Catalogue().PlatformList().front().ExistPrjFN);

    core.Batch().CreateAll();
    EXPECT_TRUE(frontEnd.Log.contains(u"Files Total    : 1"_s))
        << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_TRUE(frontEnd.Log.contains(u"Files OK       : 1"_s));
    EXPECT_EQ(ReadRaw("prj/cam\xFF_fw1.prj"), "not ours\r\n");
    EXPECT_EQ(ReadRaw("prj/x\xFE.prj"), "not ours either\r\n");
    EXPECT_TRUE(tree.Exists(u"prj/cam\uFFFD_fw1.prj"_s));
}

TEST_F(StrangeInputs, TenThousandFoldersOfOtherShapesAreNotEnteredOrSkipped)
{
    AddDump(u"A"_s, u"fw1"_s);
    AddDump(u"B"_s, u"fw1"_s);
    // Made with plain system calls: Qt's path helpers would take most of the test's time.
    for (const char* parent : {"plat/A", "plat/A/sub", "plat/B/sub/fw1", "plat/C"})
        ASSERT_TRUE(QDir().mkpath(tree.Path(QString::fromLatin1(parent))));
    const char* const shapes[] = {
        "plat/A/other%1",        // beside "sub", never entered
        "plat/A/sub/empty%1",    // a version folder without dump
        "plat/B/sub/fw1/deep%1", // deeper than a version folder
        "plat/C/x%1sub",         // ends in "sub" but holds nothing of the right shape
    };
    // The shapes take turns, 2500 folders each, and the running number keeps the names apart: i =
    // 3 gives plat/C/x3sub, i = 4 gives plat/A/other4.
    for (int i = 0; i < 10000; ++i) {
        const QString relative = QString::fromLatin1(shapes[i % 4]).arg(i);
        ASSERT_EQ(::mkdir(QFile::encodeName(tree.Path(relative)).constData(), 0755), 0);
    }
    core.Catalogue().TestFolders();
    ASSERT_EQ(core.Catalogue().PlatformList().size(), 2u);
    EXPECT_EQ(core.Catalogue().PlatformList()[0].PrjFN, u"A_fw1.prj"_s);
    EXPECT_EQ(core.Catalogue().PlatformList()[1].PrjFN, u"B_fw1.prj"_s);
}

// 255 bytes is the usual limit for one name on Linux. It counts bytes, not characters: 227 + 7 =
// 234, 248 + 7 = 255, and 1 + 123 * 2 + 1 + 7 = 255, although the last name has only 132
// characters.
TEST_F(StrangeInputs, ProjectFileNamesOfUpTo255BytesAreWrittenPatchedAndTheirLeftoversKnown)
{
    // "_v1.prj" takes seven of each name's bytes; "é" takes two.
    const QString cameras[] = {QString(227, u'a'), QString(248, u'b'),
                               u"c"_s + QString(123, QChar(0xE9)) + u"d"_s};
    QStringList names;
    for (const QString& camera : cameras) {
        AddDump(camera, u"v1"_s);
        names.append(camera + u"_v1.prj"_s);
    }
    ASSERT_EQ(QFile::encodeName(names[2]).size(), 255);
    // What a killed save of this process left: its temporary name cut to fit.
    const QString leftover = SaveTempName(QStringView(names[1]));
    tree.WriteFile(u"prj/"_s + leftover, "half");

    core.Catalogue().TestFolders();
    EXPECT_FALSE(tree.Exists(u"prj/"_s + leftover)) << "known as a leftover and removed";
    const TBatchSummary all = core.Batch().CreateAll();
    EXPECT_EQ(all.Ok, 3) << frontEnd.Log.join(u'\n').toStdString();
    EXPECT_EQ(all.Errors, 0);

    // A larger dump each: every file is patched in place.
    for (const QString& camera : cameras)
        tree.WriteFile(u"plat/%1/sub/v1/PRIMARY.BIN"_s.arg(camera), TFixtureTree::Dump(128, "vx"));
    // The dumps have grown from 64 to 128 bytes, so a scan has to note the new FirmSize 0x7F
    // before Update can act on it.
    core.Catalogue().TestFolders();
    const TBatchSummary update = core.Batch().Update();
    EXPECT_EQ(update.Ok, 3) << frontEnd.Log.join(u'\n').toStdString();
    for (const QString& name : names) {
        EXPECT_TRUE(frontEnd.Log.contains(u"Update Projectfile: "_s + name + u" [Firm Size]"_s));
        EXPECT_TRUE(tree.ReadFile(u"prj/"_s + name).contains("007F,U,N\r\n"));
    }
    QStringList listed = QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden);
    listed.sort();
    names.sort();
    EXPECT_EQ(listed, names) << "no temporary file is left";
}

} // namespace
