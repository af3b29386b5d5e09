/*
 * Checks how one catalogue entry becomes a project file, in create mode and in update mode, on
 * real files in a fixture tree. A test adds an entry with its dump through AddEntry, adjusts the
 * entry's flags and calls Run, which hands the list to the catalogue and processes the last entry.
 * The outcome is then read from three places: the Counts and Written results, the lines the front
 * end logged and the bytes on disk. Unusable dumps and ranges are logged and still count, while
 * failures to open, save or parse are raised as exceptions and leave no log line.
 */
#include "base/errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"

#include <QDir>
#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

class ProjectWriter : public testing::Test
{
protected:
    ProjectWriter()
    {
        tree.MakeFolder(u"prj"_s);
        core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));
        core.FwStart().SetFwStart(BuiltInFwStartTable());
    }

    // A catalogue entry for <camera>_fw1.prj whose dump holds the given bytes.
    TPlatformRecord& AddEntry(const QString& camera, const QByteArray& dump)
    {
        // The folder ends in a slash because WorkDir is joined directly with a file name and goes
        // into the WORKDIR line as it stands.
        const QString folder = u"fw/"_s + camera + u"/sub/fw1/"_s;
        tree.WriteFile(folder + u"PRIMARY.BIN"_s, dump);
        TPlatformRecord rec;
        rec.WorkDir = tree.Path(folder);
        rec.PrjFN = camera + u"_fw1.prj"_s;
        // FirmSize is the offset of the last byte after rounding down to whole four-byte words: a
        // dump of 18 bytes counts as 16 and gives 15. Below four bytes there is no whole word, and
        // -1 says so.
        rec.FirmSize = dump.size() >= 4 ? (dump.size() & ~qint64(3)) - 1 : -1;
        entries.push_back(rec);
        // The reference lets a test change the entry after adding it. Use it only until the next
        // entry is added, since growing the list may move its elements.
        return entries.back();
    }

    QByteArray Project(const QString& prjFN) const { return tree.ReadFile(u"prj/"_s + prjFN); }
    void PutProject(const QString& prjFN, const QByteArray& bytes) const
    {
        tree.WriteFile(u"prj/"_s + prjFN, bytes);
    }

    // Runs the writer on the last entry.
    bool Run(bool updateMode, bool& written)
    {
        // Cleared before the call, so that it reads false if the writer throws. Tests set their
        // variable to true beforehand to prove this.
        written = false;
        const TProcessResult result =
            Writer().ProcessProjectFile(int(entries.size()) - 1, updateMode);
        written = result.Written;
        return result.Counts;
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    // Members are built in the order they are declared, so frontEnd and fs have to stand above the
    // core that is constructed from them.
    TFMainCore core{frontEnd, fs};
    // The catalogue the writer works on, put in place by Writer.
    TPlatformList entries;

    TBatch& Writer()
    {
        // The list is handed over again at each call. That is how changes made through AddEntry's
        // reference reach the catalogue before the entry is processed.
        core.Catalogue().SetPlatformList(entries);
        return core.Batch();
    }
};

TEST_F(ProjectWriter, FreshFileIsExactlyTheFourLines)
{
    struct TCase
    {
        const char16_t* Camera;
        // The SEARCH end is start plus FirmSize and is not cut to 32 bits: FF000000 + FFFFFF gives
        // FFFFFFFF, while FF810000 + 7FFFFFFF gives the nine digits 17F80FFFF.
        qint64 FirmSize;
        const char* Search;
    };
    // sx220 starts at FF000000; cam1 falls to the default FF810000.
    const TCase cases[] = {
        {u"sx220", 0xFFFFFF, "SEARCH,FF000000,FFFFFFFF,U,N"},
        {u"cam1", 0x7FFFFFFF, "SEARCH,FF810000,17F80FFFF,U,N"},
    };
    for (const TCase& c : cases) {
        const QString camera = QString::fromUtf16(c.Camera);
        TPlatformRecord& rec = AddEntry(camera, TFixtureTree::Dump(16, "vx"));
        // Overrides the 15 that AddEntry derived from the 16-byte dump, so large ranges are tested
        // without large files.
        rec.FirmSize = c.FirmSize;
        // A create run replaces whatever was there, extra lines and all.
        rec.ExistPrjFN = true;
        PutProject(rec.PrjFN, "WORKDIR,/old/\r\n; note\r\nXREF\r\n");
        bool written = false;
        EXPECT_TRUE(Run(false, written));
        EXPECT_TRUE(written);
        const QByteArray segmentStart = camera == u"sx220"_s ? "FF000000" : "FF810000";
        EXPECT_EQ(Project(rec.PrjFN), "WORKDIR," + rec.WorkDir.toUtf8() + "\r\n" +
                                          "SEGMENT,C,ROM," + segmentStart + ",PRIMARY.BIN\r\n" +
                                          c.Search + "\r\nXREF\r\n");
        // The log is not cleared between the cases, so only its last line belongs to this one.
        EXPECT_EQ(frontEnd.Log.last(), u"Write Projectfile: "_s + rec.PrjFN +
                                           u" [os: vx; start: 0x"_s +
                                           QString::fromLatin1(segmentStart) + u']');
    }
}

struct TMarkerCase
{
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const TMarkerCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QByteArray Dump;
    const char16_t* OsName; // empty: no marker
};

class DumpMarker : public ProjectWriter, public testing::WithParamInterface<TMarkerCase>
{};

TEST_P(DumpMarker, DecidesWhetherTheDumpIsUsable)
{
    const TMarkerCase& c = GetParam();
    // The same valid size for every case, because AddEntry would give the empty dump -1 and the
    // range check could then refuse it. This way the marker alone decides.
    AddEntry(u"cam1"_s, c.Dump).FirmSize = 0xFF;
    bool written = true;
    // An entry refused for its marker still counts as processed; only Written tells it from a
    // success.
    EXPECT_TRUE(Run(false, written));
    const QString os = QString::fromUtf16(c.OsName);
    EXPECT_EQ(written, !os.isEmpty());
    EXPECT_EQ(!Project(u"cam1_fw1.prj"_s).isEmpty(), !os.isEmpty());
    EXPECT_EQ(frontEnd.Log,
              QStringList{
                  os.isEmpty()
                      ? u"ERROR Projectfile: cam1_fw1.prj [Unknown OS]"_s
                      : u"Write Projectfile: cam1_fw1.prj [os: %1; start: 0xFF810000]"_s.arg(os)});
}

// Gives size zero bytes with text laid over them from offset on, cut where the buffer ends:
// Padded(15, 8, "Copyrigh") has room for seven letters and drops the "h". As many bytes are
// replaced as are put in, so the size stays as asked. The offset must lie within the size.
QByteArray Padded(qint64 size, qint64 offset, const QByteArray& text)
{
    QByteArray bytes(size, '\0');
    bytes.replace(offset, std::min<qint64>(text.size(), size - offset), text.left(size - offset));
    return bytes;
}

// An eight-letter marker at offset 4 needs 12 bytes and one at offset 8 needs 16, so the 12 and 16
// byte dumps just fit and those of 11 and 15 bytes lose the last letter. The case with a zero byte
// passes its length of 8, as the text would otherwise end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpMarker,
    testing::Values(TMarkerCase{"dry_at_offset_4", TFixtureTree::Dump(64, "dry"), u"dry"},
                    TMarkerCase{"vx_at_offset_8", TFixtureTree::Dump(64, "vx"), u"vx"},
                    TMarkerCase{"dry_in_a_12_byte_dump", TFixtureTree::Dump(12, "dry"), u"dry"},
                    TMarkerCase{"vx_in_a_16_byte_dump", TFixtureTree::Dump(16, "vx"), u"vx"},
                    TMarkerCase{"vx_cut_off_in_a_15_byte_dump", Padded(15, 8, "Copyrigh"), u""},
                    TMarkerCase{"dry_cut_off_in_an_11_byte_dump", Padded(11, 4, "gaonisoy"), u""},
                    TMarkerCase{"upper_case_is_no_marker", Padded(64, 4, "GAONISOY"), u""},
                    TMarkerCase{"vx_text_at_offset_4_is_no_marker", Padded(64, 4, "Copyrigh"), u""},
                    TMarkerCase{"dry_text_at_offset_8_is_no_marker", Padded(64, 8, "gaonisoy"),
                                u""},
                    TMarkerCase{"marker_with_a_zero_byte_inside",
                                Padded(64, 4, QByteArray("gaon\0soy", 8)), u""},
                    TMarkerCase{"empty_dump", QByteArray(), u""}),
    [](const testing::TestParamInfo<TMarkerCase>& info) { return std::string(info.param.Name); });

TEST_F(ProjectWriter, RefusesStartsAndEndsOutOfRange)
{
    struct TCase
    {
        const char* Name;
        const char16_t* DefaultName;
        qint64 FirmSize;
        const char* Marker;
        const char16_t* Log; // empty: written
    };
    // The starts are parsed as 64-bit values, so sixteen F digits mean -1. For the wrap,
    // 7FFFFFFFFFFFFFF0 + 1F passes the largest qint64 and comes out negative. The second case
    // breaks two rules at once and shows that the missing marker is reported ahead of the bad
    // range.
    const TCase cases[] = {
        {"negative start", u"FFFFFFFFFFFFFFFF", 0xFF, "vx", u"ERROR Projectfile: cam1_fw1.prj"},
        {"negative start and no marker", u"FFFFFFFFFFFFFFFF", 0xFF, "",
         u"ERROR Projectfile: cam1_fw1.prj [Unknown OS]"},
        {"end below start", u"0", -1, "vx", u"ERROR Projectfile: cam1_fw1.prj"},
        {"end past the top wraps negative", u"7FFFFFFFFFFFFFF0", 0x1F, "vx",
         u"ERROR Projectfile: cam1_fw1.prj"},
        {"start zero passes", u"0", 0xFF, "vx", u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        frontEnd.Log.clear();
        entries.clear();
        // Starts each case with an empty project folder, so the check for a missing file cannot be
        // misled by one from an earlier case.
        QDir(tree.Path(u"prj"_s)).removeRecursively();
        tree.MakeFolder(u"prj"_s);
        // A table of one line, with the default start in hex before the equals sign; cam1 has no
        // line of its own and falls to it.
        core.FwStart().SetFwStart({QString::fromUtf16(c.DefaultName) + u'='});
        AddEntry(u"cam1"_s, TFixtureTree::Dump(16, c.Marker)).FirmSize = c.FirmSize;
        bool written = true;
        EXPECT_TRUE(Run(false, written));
        const QString log = QString::fromUtf16(c.Log);
        EXPECT_EQ(written, log.isEmpty());
        if (log.isEmpty()) {
            EXPECT_TRUE(Project(u"cam1_fw1.prj"_s).contains("SEARCH,00000000,000000FF,U,N\r\n"));
        } else {
            EXPECT_FALSE(tree.Exists(u"prj/cam1_fw1.prj"_s));
            EXPECT_EQ(frontEnd.Log, QStringList{log});
        }
    }
}

TEST_F(ProjectWriter, BadDefaultStartRaisesEvenWithoutMarker)
{
    // The text before the equals sign is taken as a hex number, and "default" is not one. The dump
    // has no marker either, yet the conversion error is raised and no "Unknown OS" is logged, so
    // the start is worked out before the marker can end the run.
    core.FwStart().SetFwStart({u"default="_s});
    AddEntry(u"cam1"_s, TFixtureTree::Dump(16));
    bool written = true;
    try {
        Run(false, written);
        FAIL() << "no error raised";
    } catch (const TNumberConversionError& e) {
        EXPECT_TRUE(e.Message().contains(u"$default"_s)) << e.what();
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(frontEnd.Log.isEmpty());
}

TEST_F(ProjectWriter, EntriesThatAreNotDueAreLeftAlone)
{
    TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    rec.ExistPrjFN = true;
    PutProject(rec.PrjFN, "old\r\n");
    bool written = true;
    // The project file exists and no update flag is set, so there is nothing to do and the entry
    // does not count.
    EXPECT_FALSE(Run(true, written)) << "up to date in update mode";
    EXPECT_FALSE(written);
    // An index outside the list is tolerated in both modes. It counts in create mode but not in
    // update mode, just like the entries with a blank field below.
    EXPECT_FALSE(Writer().ProcessProjectFile(-1, true).Counts);
    EXPECT_TRUE(Writer().ProcessProjectFile(-1, false).Counts);
    // A copy, because the entries pushed in the loop may move the list's elements and leave rec
    // dangling.
    const TPlatformRecord due = rec;
    for (QString TPlatformRecord::*field : {&TPlatformRecord::WorkDir, &TPlatformRecord::PrjFN}) {
        TPlatformRecord blank = due;
        blank.*field = QString();
        entries.push_back(blank);
        EXPECT_TRUE(Run(false, written));
        EXPECT_FALSE(Run(true, written));
        EXPECT_FALSE(written);
    }
    EXPECT_TRUE(frontEnd.Log.isEmpty());
    EXPECT_EQ(Project(due.PrjFN), "old\r\n");
}

// ExistPrjFN is left unset here, so update mode takes the create path: all lines are written and
// the log says "Write", not "Update".
TEST_F(ProjectWriter, UpdateModeWritesAMissingFileAfresh)
{
    AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "dry"));
    bool written = false;
    EXPECT_TRUE(Run(true, written));
    EXPECT_TRUE(written);
    EXPECT_TRUE(Project(u"cam1_fw1.prj"_s).startsWith("WORKDIR,"));
    EXPECT_EQ(frontEnd.Log,
              QStringList{u"Write Projectfile: cam1_fw1.prj [os: dry; start: 0xFF810000]"_s});
}

struct TUpdateCase
{
    friend void PrintTo(const TUpdateCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    bool WorkDir, FirmStart, FirmSize;
    QByteArray Old;
    QByteArray New; // "@" stands for the entry's WorkDir
    // The text logged in brackets, one part for each replaced line that has a description. It is
    // empty when no flagged line was found, and the log then ends in "[]".
    const char16_t* Description;
};

class UpdateInPlace : public ProjectWriter, public testing::WithParamInterface<TUpdateCase>
{};

TEST_P(UpdateInPlace, ReplacesOnlyTheFlaggedLines)
{
    const TUpdateCase& c = GetParam();
    // The table gives cam1 FF810000; the scan left another start in FirmStart, which only a
    // size update takes.
    TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    rec.ExistPrjFN = true;
    // With FirmSize FFFFF the scanned start gives the end FFCFFFFF, and the table's FF810000 gives
    // FF90FFFF, so the expected SEARCH line shows which start was used.
    rec.FirmStart = 0xFFC00000;
    rec.FirmSize = 0xFFFFF;
    rec.UpdateWorkDir = c.WorkDir;
    rec.UpdateFirmStart = c.FirmStart;
    rec.UpdateFirmSize = c.FirmSize;
    PutProject(rec.PrjFN, c.Old);
    bool written = false;
    EXPECT_TRUE(Run(true, written));
    EXPECT_TRUE(written);
    QByteArray expected = c.New;
    // The fixture's folder is known only at run time, so the table carries a placeholder for it.
    expected.replace("@", rec.WorkDir.toUtf8());
    EXPECT_EQ(Project(rec.PrjFN), expected);
    EXPECT_EQ(frontEnd.Log, QStringList{u"Update Projectfile: cam1_fw1.prj ["_s +
                                        QString::fromUtf16(c.Description) + u']'});
}

// Holds near misses beside the real lines: a keyword counts only in upper case and at the very
// start of a line. The ",extra" shows that a replaced SEGMENT line is built anew, while an
// untouched one keeps its tail.
const QByteArray kOld = "; kept\r\n"
                        "WORKDIR,/old/\r\n"
                        "workdir,lower case is not a keyword\r\n"
                        "SEGMENT,C,ROM,FF000000,PRIMARY.BIN,extra\r\n"
                        " SEARCH,leading blank is not a keyword\r\n"
                        "SEARCH,FF000000,FF00FFFF,U,N\r\n"
                        "XREF\r\n";

// Descriptions follow the order of the lines in the file, not that of the flags, and a second
// SEGMENT line is replaced and described again. With start and size both flagged, the scanned
// start goes into SEGMENT as well as SEARCH. A start update alone also rewrites SEARCH but is
// described once. Input lines may end in LF, CR or nothing; each comes out with CR LF. The UTF-16
// case passes its length of 30, since every second byte of its text is zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateInPlace,
    testing::Values(
        TUpdateCase{"work_dir_only", true, false, false, kOld,
                    "; kept\r\nWORKDIR,@\r\nworkdir,lower case is not a keyword\r\n"
                    "SEGMENT,C,ROM,FF000000,PRIMARY.BIN,extra\r\n"
                    " SEARCH,leading blank is not a keyword\r\n"
                    "SEARCH,FF000000,FF00FFFF,U,N\r\nXREF\r\n",
                    u"Work Dir"},
        TUpdateCase{"start_replaces_segment_and_search", false, true, false, kOld,
                    "; kept\r\nWORKDIR,/old/\r\nworkdir,lower case is not a keyword\r\n"
                    "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\n"
                    " SEARCH,leading blank is not a keyword\r\n"
                    "SEARCH,FF810000,FF90FFFF,U,N\r\nXREF\r\n",
                    u"Firm Start: 0xFF810000"},
        TUpdateCase{"size_uses_the_scanned_start", false, false, true, kOld,
                    "; kept\r\nWORKDIR,/old/\r\nworkdir,lower case is not a keyword\r\n"
                    "SEGMENT,C,ROM,FF000000,PRIMARY.BIN,extra\r\n"
                    " SEARCH,leading blank is not a keyword\r\n"
                    "SEARCH,FFC00000,FFCFFFFF,U,N\r\nXREF\r\n",
                    u"Firm Size"},
        TUpdateCase{"all_flags_in_line_order", true, true, true,
                    "SEARCH,0,0,U,N\nSEGMENT,C,ROM,0,PRIMARY.BIN\nWORKDIR,/old/\nSEGMENT,x",
                    "SEARCH,FFC00000,FFCFFFFF,U,N\r\nSEGMENT,C,ROM,FFC00000,PRIMARY.BIN\r\n"
                    "WORKDIR,@\r\nSEGMENT,C,ROM,FFC00000,PRIMARY.BIN\r\n",
                    u"Firm Size, Firm Start: 0xFFC00000, Work Dir, Firm Start: 0xFFC00000"},
        TUpdateCase{"missing_line_is_not_added", true, false, false,
                    "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\rXREF",
                    "SEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nXREF\r\n", u""},
        TUpdateCase{"marked_utf16_file_is_written_back_without_mark", true, false, false,
                    QByteArray("\xFF\xFEW\0O\0R\0K\0D\0I\0R\0,\0/\0\n\0X\0R\0E\0F\0", 30),
                    "WORKDIR,@\r\nXREF\r\n", u"Work Dir"}),
    [](const testing::TestParamInfo<TUpdateCase>& info) { return std::string(info.param.Name); });

TEST_F(ProjectWriter, FileThatWouldNotWriteBackIsLeftUntouched)
{
    // Neither file survives decoding and encoding: the first has a zero byte followed by more
    // text, the second has lone E9 bytes, which are not valid UTF-8. The first needs its length of
    // 30, or the literal would end at the zero.
    const QByteArray cases[] = {
        QByteArray("WORKDIR,/old/\r\nXREF\r\n\0trailing", 30),
        QByteArray("WORKDIR,/\xE9t\xE9/\r\nXREF\r\n"),
    };
    for (const QByteArray& old : cases) {
        frontEnd.Log.clear();
        TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
        rec.ExistPrjFN = true;
        rec.UpdateWorkDir = true;
        PutProject(rec.PrjFN, old);
        bool written = true;
        EXPECT_TRUE(Run(true, written));
        // Refused with a log line instead of an exception, so a batch can go on to the next entry.
        EXPECT_FALSE(written);
        EXPECT_EQ(Project(rec.PrjFN), old);
        EXPECT_EQ(frontEnd.Log, QStringList{u"ERROR Projectfile: cam1_fw1.prj"
                                            u" [cannot be written back unchanged]"_s});
    }
}

TEST_F(ProjectWriter, UpdateFailuresRaiseAndKeepTheFile)
{
    TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    rec.ExistPrjFN = true;
    rec.UpdateWorkDir = true;
    bool written = true;
    // The entry says the file exists but none was put on disk, as when it vanishes after the scan.
    // Update mode has to read the old lines first, so it raises and does not write a fresh file.
    EXPECT_THROW(Run(true, written), TFileOpenError) << "the project file has gone";

    // The empty line in the middle is what raises here; the same file without it is updated
    // normally.
    const QByteArray old = "WORKDIR,/old/\r\n\r\nXREF\r\n";
    PutProject(rec.PrjFN, old);
    try {
        Run(true, written);
        FAIL() << "no error raised";
    } catch (const TListIndexError& e) {
        EXPECT_TRUE(e.Message().contains(u"cam1_fw1.prj"_s)) << e.what();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Project(rec.PrjFN), old);
    EXPECT_TRUE(frontEnd.Log.isEmpty());
}

TEST_F(ProjectWriter, FailedSaveLeavesThePreviousFile)
{
    // The first few bytes of the save go through, then the disk is full.
    TFillingDiskFileSystem fullDisk;
    // Ten bytes do not even cover the first line, so the save breaks off partway through the
    // content.
    fullDisk.DiskLeft = 10;
    // A second core is needed because the fixture's core is bound to its own file system. It gets
    // the same folders and start table, so the disk is the only difference.
    TFMainCore failing{frontEnd, fullDisk};
    failing.Catalogue().SetPlatformPath(core.Catalogue().PlatformPath());
    failing.Catalogue().SetProjectPath(core.Catalogue().ProjectPath());
    failing.FwStart().SetFwStart(core.FwStart().sFwStart());
    TPlatformRecord rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    rec.ExistPrjFN = true;
    failing.Catalogue().SetPlatformList({rec});
    PutProject(u"cam1_fw1.prj"_s, "WORKDIR,/old/\r\nXREF\r\n");
    EXPECT_THROW(failing.Batch().ProcessProjectFile(0, false), TFileCreateError);
    EXPECT_EQ(Project(u"cam1_fw1.prj"_s), "WORKDIR,/old/\r\nXREF\r\n");
    // Hidden files are listed too, so that a temporary file left by the broken save would show up.
    EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"cam1_fw1.prj"_s});
    EXPECT_TRUE(frontEnd.Log.isEmpty());
}

TEST_F(ProjectWriter, ReadOnlyProjectFileIsNotReplaced)
{
    TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    rec.ExistPrjFN = true;
    PutProject(rec.PrjFN, "old\r\n");
    // Only the file loses its write permission, not the folder. On Unix-like systems renaming
    // another file over it would still succeed, so the refusal has to come from looking at the
    // file itself.
    QFile::setPermissions(tree.Path(u"prj/cam1_fw1.prj"_s), QFile::ReadOwner | QFile::ReadGroup);
    bool written = true;
    EXPECT_THROW(Run(false, written), TFileCreateError);
    EXPECT_FALSE(written);
    EXPECT_EQ(Project(rec.PrjFN), "old\r\n");
}

TEST_F(ProjectWriter, DumpThatCannotBeOpenedRaisesNamingIt)
{
    TPlatformRecord& rec = AddEntry(u"cam1"_s, TFixtureTree::Dump(16, "vx"));
    const QString dump = rec.WorkDir + u"PRIMARY.BIN"_s;
    // The first pass has no dump at all, the second a folder under the dump's name. Both must
    // raise the same error type with the full path.
    for (bool asFolder : {false, true}) {
        QFile::remove(dump);
        if (asFolder)
            QDir().mkpath(dump);
        bool written = true;
        try {
            Run(false, written);
            FAIL() << "no error raised";
        } catch (const TFileOpenError& e) {
            EXPECT_TRUE(e.Message().contains(dump)) << e.what();
        }
        EXPECT_FALSE(written);
    }
    EXPECT_FALSE(tree.Exists(u"prj/cam1_fw1.prj"_s));
    EXPECT_TRUE(frontEnd.Log.isEmpty());
}

} // namespace
