/*
 * Runs TDefaultFileSystem against real entries on disk: a test builds a TFixtureTree, calls the
 * file system on its paths and compares the results, the exceptions and what is left in the
 * folder. The order of listings is also checked on plain lists of names, with ListingOrderLess as
 * the reference. Cases that need FIFOs, links, modes or fork() are built outside Windows, and the
 * one that reads /proc on Linux. Names() turns entries into short strings, so one comparison
 * covers order, names and kinds.
 */
#include "base/errors.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/savetempnames.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// FIFOs, symbolic links that anyone may make, modes and fork() are Unix's.
#ifndef Q_OS_WIN
QStringList Names(const std::vector<TDirEntry>& entries)
{
    QStringList names;
    // The folder mark wins over the unknown mark, and a plain file gets none: a folder "dir" gives
    // "dir/", an entry with a non-empty Unknown such as "loop" gives "loop?". The suffix is added
    // after listing, so it has no part in the order.
    for (const TDirEntry& e : entries)
        names.append(e.Name + (e.IsFolder ? u"/"_s : e.Unknown.isEmpty() ? QString() : u"?"_s));
    return names;
}

TEST(FileSystem, ListingIsSortedAndHoldsFoldersFilesAndLinksThatLeadNowhere)
{
    TFixtureTree tree;
    // "b" and "B", and "a_1" and "A1", are there for the order; ".hidden" must be missing from the
    // first listing below and present in the one that asks for hidden entries.
    for (const char* name : {"b", "B", "a_1", "A1", "_x", "c.prj", ".hidden"})
        tree.WriteFile(QString::fromLatin1(name), "x");
    tree.MakeFolder(u"dir"_s);
    // The FIFO has the same extension as a real file here, yet the expected list lacks it: an
    // entry is left out for its type, whatever its name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(u"fifo.prj"_s)).constData(), 0644), 0);
    // Link targets are relative, so the system resolves them from the folder that holds the link,
    // not from the working directory of the test.
    ASSERT_EQ(::symlink("dir", QFile::encodeName(tree.Path(u"linkdir"_s)).constData()), 0);
    ASSERT_EQ(::symlink("c.prj", QFile::encodeName(tree.Path(u"linkfile"_s)).constData()), 0);
    ASSERT_EQ(::symlink("missing", QFile::encodeName(tree.Path(u"dangling"_s)).constData()), 0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(tree.Path(u"loop"_s)).constData()), 0);

    TDefaultFileSystem fs;
    // "_" (0x5F) sorts after the upper-cased letters; "B" before "b" on the tie. A link that
    // leads nowhere or in a loop is listed as neither folder nor file ("?").
    EXPECT_EQ(Names(fs.ListFolder(tree.Root(), false).Entries),
              (QStringList{u"A1"_s, u"a_1"_s, u"B"_s, u"b"_s, u"c.prj"_s, u"dangling?"_s, u"dir/"_s,
                           u"linkdir/"_s, u"linkfile"_s, u"loop?"_s, u"_x"_s}));
    EXPECT_TRUE(Names(fs.ListFolder(tree.Root(), true).Entries).contains(u".hidden"_s));
    // A folder that does not exist gives an empty listing here, not an exception.
    EXPECT_TRUE(fs.ListFolder(tree.Path(u"missing"_s), true).Entries.empty());
}

// A name beyond ASCII is decoded, also for a link that leads nowhere, which carries its
// reason beside it; a name that does not decode is only counted.
TEST(FileSystem, ListingDecodesNamesBeyondAsciiAndCountsThoseThatDoNotDecode)
{
    TFixtureTree tree;
    tree.WriteFile(u"b"_s, "x");
    tree.WriteFile(u"\u00e9t\u00e9.prj"_s, "x");
    tree.MakeFolder(u"\u00c9T"_s);
    ASSERT_EQ(::symlink("missing", QFile::encodeName(tree.Path(u"\u00e9gar\u00e9"_s)).constData()),
              0);
    // Made with raw bytes, since the byte 0xFF occurs nowhere in valid UTF-8 and a QString could
    // not carry this name through encodeName().
    ASSERT_EQ(::mkdir((QFile::encodeName(tree.Root()) + "/bad\xff").constData(), 0755), 0);

    TDefaultFileSystem fs;
    const TFolderListing listing = fs.ListFolder(tree.Root(), false);
    EXPECT_EQ(Names(listing.Entries),
              (QStringList{u"b"_s, u"\u00e9gar\u00e9?"_s, u"\u00c9T/"_s, u"\u00e9t\u00e9.prj"_s}));
    EXPECT_EQ(listing.Undecodable, 1);
}
#endif

// ASCII listings take a faster path than others; both must give the order the comparison
// defines: upper-cased code units, ties by code units, a prefix first.
TEST(FileSystem, ListingOrderIsTheSameWithAndWithoutNamesBeyondAscii)
{
    const QStringList ascii{u"b"_s, u"B"_s, u"a_1"_s, u"A1"_s, u"_x"_s, u"ab"_s, u"AB_"_s, u"aB"_s,
                            u"`a"_s, u"[a"_s, u"{a"_s, u"z"_s, u"Z~"_s, u"~"_s, u"a"_s, u"A"_s,
                            u"0"_s, u"a.prj"_s, u"A.PRJ"_s, u"a-1"_s, u"@"_s,
                            // Eight bytes and more, upper-cased eight at a time: the units
                            // around "a" and "z" and those 32 below them.
                            u"@bcdefghi"_s, u"Abcdefghi"_s, u"`bcdefghi"_s, u"Zbcdefghi"_s,
                            u"_bcdefghi"_s, u"{bcdefghi"_s, u"aBCDEFGHI"_s, u"Bbcdefghi"_s,
                            u"zzzzzzzz"_s, u"ZZZZZZZ["_s,
                            // Around the 16 units that most comparisons end on.
                            u"sx220c0001_v003.prj"_s, u"SX220C0001_V003.PRJ"_s,
                            u"sx220c0001_v002.prj"_s, u"sx220c0001_v00"_s, u"SX220C0001_V0031"_s,
                            u"sx220c0001_v003"_s, u"sx220c0001_v003."_s, u"sx220c0001_v003.p"_s};
    // The same ASCII names run twice. The second time a few accented names are added, which takes
    // the whole list off the ASCII path, so both paths face the same hard cases.
    for (const QStringList& names :
         {ascii, ascii + QStringList{u"\u00e9t\u00e9"_s, u"\u00c9T"_s, u"\u00e9t\u00e9_v003.prj"_s,
                                     u"\u00c9T\u00c9_V003.PRJ"_s, u"\u00e9t\u00e9_v003"_s,
                                     u"\u00c9T\u00c9_V00"_s}}) {
        std::vector<TDirEntry> entries;
        for (const QString& name : names)
            entries.push_back(TDirEntry{name, false, QString()});
        SortByListingOrder(entries);
        QStringList expected = names;
        // The names are all different and ties in letter case are settled by code units, so just
        // one order is right and an unstable sort can serve as the reference.
        std::sort(expected.begin(), expected.end(), ListingOrderLess);
        QStringList sorted;
        for (const TDirEntry& e : entries)
            sorted.append(e.Name);
        EXPECT_EQ(sorted, expected) << names.size() << " names";
    }
    // And as a back end that has the names as bytes sorts them.
    std::vector<QByteArray> bytes;
    // The views do not own their text: they point into the arrays in bytes, which must stay alive
    // and unchanged until the order has been computed.
    std::vector<QLatin1StringView> views;
    for (const QString& name : ascii)
        bytes.push_back(name.toLatin1());
    for (const QByteArray& name : bytes)
        views.emplace_back(name);
    QStringList sorted;
    // The result holds positions, not names. Since views was filled in the order of ascii,
    // position i means the same name in both lists.
    for (const qsizetype i : AsciiListingOrder(views))
        sorted.append(ascii[i]);
    QStringList expected = ascii;
    std::sort(expected.begin(), expected.end(), ListingOrderLess);
    EXPECT_EQ(sorted, expected);
}

TEST(FileSystem, SizeIfFileTellsFilesFromOtherThings)
{
    TFixtureTree tree;
    tree.WriteFile(u"f"_s, "0123456789abcdef");
    tree.MakeFolder(u"d"_s);
#ifndef Q_OS_WIN
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(u"p"_s)).constData(), 0644), 0);
#endif
    TDefaultFileSystem fs;
    EXPECT_EQ(fs.SizeIfFile(tree.Path(u"f"_s)), 16);
    // -1 stands for "not a regular file" and so stays apart from the size 0 of an empty file.
    EXPECT_EQ(fs.SizeIfFile(tree.Path(u"d"_s)), -1);
#ifndef Q_OS_WIN
    EXPECT_EQ(fs.SizeIfFile(tree.Path(u"p"_s)), -1) << "a FIFO never blocks the scan";
    ASSERT_EQ(::symlink("f", QFile::encodeName(tree.Path(u"link"_s)).constData()), 0);
    EXPECT_EQ(fs.SizeIfFile(tree.Path(u"link"_s)), 16);
    // What it stands for may be on a disk that is not mounted: that is no "no file".
    ASSERT_EQ(
        ::symlink("/nonexistent/plexu/f", QFile::encodeName(tree.Path(u"gone"_s)).constData()), 0);
    // Both ways of failing are covered: a normal return reaches ADD_FAILURE, and an exception of
    // another type is not caught here and fails the test as well.
    try {
        fs.SizeIfFile(tree.Path(u"gone"_s));
        ADD_FAILURE() << "a link that leads nowhere passed for no file";
    } catch (const TFileOpenError& e) {
        EXPECT_EQ(e.Fault().Kind, TFaultKind::NotFound);
        EXPECT_EQ(e.Path(), tree.Path(u"gone"_s));
    }
#endif
    // A name that is simply absent is an ordinary answer for SizeIfFile, unlike the dangling link
    // above, but an error for ReadAll, which has no value to stand for it.
    EXPECT_EQ(fs.SizeIfFile(tree.Path(u"none"_s)), -1);
    EXPECT_THROW(fs.ReadAll(tree.Path(u"none"_s)), TFileOpenError);
    EXPECT_TRUE(fs.FolderExists(tree.Path(u"d"_s)));
    EXPECT_FALSE(fs.FolderExists(tree.Path(u"f"_s)));
    EXPECT_FALSE(fs.FolderExists(QString()));
}

TEST(FileSystem, ReadAllGivesEveryByteAndRefusesWhatIsNoFile)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    // Around the size of the first read and well past it.
    for (int size : {0, 1, 150, 4095, 4096, 4097, 70000}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The period of 26 does not divide 4096, so a block put at the wrong place shows up: byte
        // 4096 is 'a' + 14 = 'o', not 'a' again.
        for (int i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        const QString name = u"f"_s + QString::number(size);
        tree.WriteFile(name, bytes);
        EXPECT_EQ(fs.ReadAll(tree.Path(name)), bytes) << size;
    }

    tree.MakeFolder(u"d"_s);
#ifdef Q_OS_WIN
    const QStringList noFiles{tree.Path(u"d"_s)};
#else
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(u"p"_s)).constData(), 0644), 0);
    // The type has to be checked before reading: /dev/zero never ends, /dev/null would pass for an
    // empty file, and opening a FIFO to read can wait for a writer.
    const QStringList noFiles{tree.Path(u"d"_s), tree.Path(u"p"_s), u"/dev/zero"_s, u"/dev/null"_s};
#endif
    for (const QString& path : noFiles) {
        try {
            fs.ReadAll(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const TFileOpenError& e) {
            EXPECT_TRUE(e.Message().contains(u"not a regular file"_s)) << e.what();
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
    }
}

TEST(FileSystem, ReadAllWithALimitGivesAFileUpToItAndRefusesOneByteMore)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    // Below the size of the first read and above it; each with and without a stamp.
    for (const qint64 limit : {100, 5000}) {
        // For the limit 100 the sizes are 99, 100, 101 and 300, so the limit itself must still be
        // accepted and the next byte refused.
        for (const qint64 size : {limit - 1, limit, limit + 1, 3 * limit}) {
            const QByteArray bytes(size, 'x');
            const QString name = u"f%1_%2"_s.arg(limit).arg(size);
            tree.WriteFile(name, bytes);
            for (const bool stamped : {false, true}) {
                SCOPED_TRACE(name.toStdString() + (stamped ? " stamped" : ""));
                TFileStamp stamp;
                // The two branches check opposite conditions: a read that returns needs size <=
                // limit, one that throws needs size > limit. Neither a missing refusal nor a
                // needless one can pass.
                try {
                    EXPECT_EQ(fs.ReadAll(tree.Path(name), stamped ? &stamp : nullptr, limit),
                              bytes);
                    EXPECT_LE(size, limit);
                } catch (const TFileOpenError& e) {
                    EXPECT_GT(size, limit) << e.what();
                    EXPECT_EQ(e.Fault().Kind, TFaultKind::TooLarge);
                    EXPECT_EQ(e.Message(), u"Cannot read file \"%1\". It is larger than %2 bytes."_s
                                               .arg(tree.Path(name))
                                               .arg(limit));
                }
            }
        }
    }
    // Sparse, so that it costs no disk; refused before any room is made for it.
    tree.WriteFile(u"huge"_s, "x");
    // 2 << 30 is 2147483648, one more than a 32-bit int holds, hence the qint64 before the shift.
    ASSERT_TRUE(QFile::resize(tree.Path(u"huge"_s), qint64(2) << 30));
    try {
        fs.ReadAll(tree.Path(u"huge"_s), nullptr, 4 * 1024 * 1024);
        ADD_FAILURE() << "read whole";
    } catch (const TFileOpenError& e) {
        // A limit of whole mebibytes is worded in MiB, 4 * 1024 * 1024 as "4 MiB", while 100 and
        // 5000 above are given in bytes.
        EXPECT_EQ(e.Message(),
                  u"Cannot read file \"%1\". It is larger than 4 MiB."_s.arg(tree.Path(u"huge"_s)));
    }
}

TEST(FileSystem, ReadHeadReadsTheStartOfAFileAndTellsOtherThingsApart)
{
    TFixtureTree tree;
    tree.WriteFile(u"long"_s, "0123456789abcdefXYZ");
    tree.WriteFile(u"short"_s, "0123");
    tree.MakeFolder(u"d"_s);
#ifndef Q_OS_WIN
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(u"p"_s)).constData(), 0644), 0);
#endif
    TDefaultFileSystem fs;
    char head[16];
    // The count is asserted before the buffer is looked at, because only that many bytes are
    // meaningful. The text has no terminating zero, so the comparisons pass the length themselves.
    ASSERT_EQ(fs.ReadHead(tree.Path(u"long"_s), head, sizeof head), 16);
    EXPECT_EQ(QByteArray(head, 16), "0123456789abcdef");
    // A file shorter than the buffer is no failure: the count is 4, and the rest of head may still
    // hold bytes from the read before.
    ASSERT_EQ(fs.ReadHead(tree.Path(u"short"_s), head, sizeof head), 4);
    EXPECT_EQ(QByteArray(head, 4), "0123");
    EXPECT_EQ(fs.ReadHead(tree.Path(u"d"_s), head, sizeof head), -1);
#ifndef Q_OS_WIN
    EXPECT_EQ(fs.ReadHead(tree.Path(u"p"_s), head, sizeof head), -1) << "and it never blocks";
#endif
    EXPECT_EQ(fs.ReadHead(tree.Path(u"none"_s), head, sizeof head), -1);
}

#ifndef Q_OS_WIN
TEST(FileSystem, SaveFileReplacesTheContentAndKeepsTheMode)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    // umask() can only be read by setting it, so the old mask is put back at once. It is needed
    // below for the mode of a new file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const auto modeOf = [&tree](const QString& name) {
        struct stat st
        {};
        EXPECT_EQ(::stat(QFile::encodeName(tree.Path(name)).constData(), &st), 0);
        // Drops the file type bits but keeps set-user-ID, set-group-ID and sticky beside the
        // permissions; with 0777 the case 02664 would compare as 0664.
        return st.st_mode & 07777;
    };
    // Modes the creation mask leaves whole, modes it would cut, and more than permissions.
    for (const mode_t mode : {0600, 0640, 0644, 0666, 0777, 02664}) {
        const QString name = u"m"_s + QString::number(mode, 8);
        tree.WriteFile(name, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(tree.Path(name)).constData(), mode), 0);
        fs.SaveFile(tree.Path(name), "new");
        EXPECT_EQ(tree.ReadFile(name), "new");
        EXPECT_EQ(modeOf(name), mode) << std::oct << mode;
    }
    fs.SaveFile(tree.Path(u"fresh"_s), "x");
    // With no earlier file to take a mode from, the mask applies: 022 gives 0644.
    EXPECT_EQ(modeOf(u"fresh"_s), 0666 & ~mask);
    // Six files from the loop and "fresh" make seven. Hidden entries are asked for because a
    // save's temporary name begins with a dot.
    EXPECT_EQ(fs.ListFolder(tree.Root(), true).Entries.size(), 7u)
        << "no temporary file stays behind";
}

// Ends the process in the middle of a save's first write, as a kill would: nothing cleans up
// after it.
class TKilledSaveFileSystem : public TDefaultFileSystem
{
protected:
    TWriteResult WriteChunk(TWriteFile& file, const char* data, qint64 len) override
    {
        // Writes half through the real method so that a partial file exists: of a chunk of 11
        // bytes, 5 are written. _Exit() then runs no destructors or exit handlers, and its status
        // 0 tells the parent that this point was reached.
        TDefaultFileSystem::WriteChunk(file, data, len / 2);
        std::_Exit(0);
    }
};

TEST(FileSystem, WhatAKilledSaveLeavesIsKnownAsItsLeftoverAndRemoved)
{
    TFixtureTree tree;
    tree.WriteFile(u"cam_1.prj"_s, "old");
    // The name a save takes carries the tool's process number, which a forked copy shares.
    const qint64 ownPid = OwnProcessId();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not fall through into the rest of the test, or two processes would run it. It
    // ends in WriteChunk with 0, or with 1 if the save came back.
    if (child == 0) {
        TKilledSaveFileSystem killed;
        killed.SaveFile(tree.Path(u"cam_1.prj"_s), "new content");
        std::_Exit(1);
    }
    int status = 0;
    // Waiting also sets the order: the folder is listed only after the child has ended.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not cut short";

    TDefaultFileSystem fs;
    const std::vector<TDirEntry> entries = fs.ListFolder(tree.Root(), true).Entries;
    ASSERT_EQ(entries.size(), 2u) << Names(entries).join(u' ').toStdString();
    // The leftover comes first because its name starts with "." (0x2E), which sorts before the "C"
    // of the upper-cased "cam_1.prj".
    const QString leftover = entries[0].Name;
    EXPECT_EQ(entries[1].Name, u"cam_1.prj"_s);
    EXPECT_EQ(tree.ReadFile(u"cam_1.prj"_s), "old");
    const TSaveLeftover parsed = ParseSaveLeftover(leftover);
    EXPECT_TRUE(parsed.IsLeftover && parsed.Ours) << leftover.toStdString();
    EXPECT_EQ(parsed.Pid, ownPid) << leftover.toStdString();
    EXPECT_TRUE(fs.RemoveSaveLeftover(tree.Root() + u'/', leftover));
    EXPECT_FALSE(tree.Exists(leftover)) << "this process saves nothing while it scans";
    // A name that is not a save's leftover is refused and its file stays, so a wrong name passed
    // here cannot delete a project.
    EXPECT_FALSE(fs.RemoveSaveLeftover(tree.Root() + u'/', u"cam_1.prj"_s));
    EXPECT_TRUE(tree.Exists(u"cam_1.prj"_s));
}
#endif

TEST(FileSystem, FlushToDiskNamesAFolderThatIsGone)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    EXPECT_NO_THROW(fs.FlushToDisk(tree.Root()));
    const QString gone = tree.Path(u"gone/"_s);
    try {
        fs.FlushToDisk(gone);
        ADD_FAILURE() << "flushed a folder that is not there";
    } catch (const TFileCreateError& e) {
        EXPECT_TRUE(e.Message().contains(gone)) << e.what();
    }
}

#ifdef Q_OS_LINUX
// What the process has open of path after its name went: "<path> (deleted)" in its list of
// descriptors.
int OpenAfterItsNameWent(const QString& path)
{
    const QByteArray gone = QFile::encodeName(path) + " (deleted)";
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read gives an empty path, which matches
        // nothing, instead of an exception that would end the count.
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error).native() == gone.toStdString())
            ++count;
    }
    return count;
}

TEST(FileSystem, AHeldFileOutlivesItsNameUntilTheHoldGoes)
{
    TFixtureTree tree;
    tree.WriteFile(u"deleted.prj"_s, "old");
    tree.WriteFile(u"saved.prj"_s, "old");
    TDefaultFileSystem fs;
    // Only a probe: the hold it returns is destroyed with the condition and does not add to the
    // counts below.
    if (!fs.HoldFile(tree.Path(u"deleted.prj"_s)))
        GTEST_SKIP() << "this back end keeps no holds";
    EXPECT_EQ(fs.HoldFile(tree.Path(u"none.prj"_s)), nullptr);

    std::unique_ptr<TFileHold> deleted = fs.HoldFile(tree.Path(u"deleted.prj"_s));
    ASSERT_TRUE(fs.DeleteFile(tree.Path(u"deleted.prj"_s)));
    // The hold must be taken before the save. Afterwards the name leads to the new file, and the
    // old one could no longer be opened by it.
    std::unique_ptr<TFileHold> saved = fs.HoldFile(tree.Path(u"saved.prj"_s));
    fs.SaveFile(tree.Path(u"saved.prj"_s), "new");
    EXPECT_EQ(tree.ReadFile(u"saved.prj"_s), "new");
    for (const char* name : {"deleted.prj", "saved.prj"})
        EXPECT_EQ(OpenAfterItsNameWent(tree.Path(QString::fromLatin1(name))), 1) << name;
    // Dropping the holds must close the descriptors, so the counts go from 1 to 0; a descriptor
    // left open would keep the deleted file's disk space in use.
    deleted.reset();
    saved.reset();
    for (const char* name : {"deleted.prj", "saved.prj"})
        EXPECT_EQ(OpenAfterItsNameWent(tree.Path(QString::fromLatin1(name))), 0) << name;
}
#endif

} // namespace
