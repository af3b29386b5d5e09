/*
 * Runs the settings through starts and shut-downs of a core and compares both ends: what the core
 * holds after a read and the exact text on disk after a write. A start reads the file and puts the
 * result into the core; a shut-down takes the core's state back and writes it. The settings object
 * kept between the two carries what the read found, so a shut-down needs a read before it. Further
 * tests feed syntax cases to the reader, check which table lines may be rewritten, and make writes
 * fail, where the old file has to stay whole.
 */
#include "base/errors.h"
#include "coresettings.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "recordingfrontend.h"
#include "settingsfile.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The C library's own words for an errno value, so the expected message follows the platform and
// locale.
QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The text in an encoding with its byte-order mark, as editors save it.
QByteArray Encoded(const QString& text, QStringConverter::Encoding encoding)
{
    // A new encoder for each call writes the mark once, before the first character.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QByteArray Utf16(const QString& text)
{
    return Encoded(text, QStringConverter::Utf16LE);
}

class SettingsFile : public testing::Test
{
protected:
    // Start-up and shut-down as far as the settings go.
    void StartUp()
    {
        // InitState comes first, then the settings go on top. Tests call StartUp repeatedly on the
        // one core to stand for restarts; each read replaces settings as a whole, so nothing of
        // the earlier run stays in it.
        core.InitState();
        settings = ReadSettings(TSettingsLocation{IniPath()}, fs);
        PutSettingsIntoCore(settings, core);
    }
    void ShutDown()
    {
        // Without this step the write would repeat what the start read. A write that fails throws
        // TSettingsWriteError out of ShutDown, which the failure tests expect.
        TakeSettingsFromCore(core, settings);
        WriteSettings(settings, fs);
    }

    QString IniPath() const { return tree.Path(u"plexu-projects.ini"_s); }
    // As text, so that a failure prints it readably.
    QString IniText() const { return QString::fromUtf8(tree.ReadFile(u"plexu-projects.ini"_s)); }
    void SetIniText(const QByteArray& text) const { tree.WriteFile(u"plexu-projects.ini"_s, text); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
    TSettings settings;
};

// The table is the same before and after the restart; iniFwStart() is what tells a table taken
// from the file from the fallback.
TEST_F(SettingsFile, FirstStartUsesDefaultsAndShutDownWritesThem)
{
    StartUp();
    EXPECT_EQ(core.Catalogue().PlatformPath(), QString());
    EXPECT_EQ(core.Catalogue().ProjectPath(), QString());
    EXPECT_EQ(core.FwStart().sFwStart(), BuiltInFwStartTable());
    EXPECT_FALSE(core.FwStart().iniFwStart());
    EXPECT_FALSE(tree.Exists(u"plexu-projects.ini"_s)) << "reading creates nothing";

    ShutDown();
    EXPECT_EQ(IniText(), u"[FMain]\n"
                         u"PlatformPath=\n"
                         u"ProjectPath=\n"
                         u"[FW_START]\n"
                         u"FF810000=\n"
                         u"FFC00000=a,sx120is\n"
                         u"FF000000=sx220,sx230\n"_s);

    StartUp();
    EXPECT_EQ(core.FwStart().sFwStart(), BuiltInFwStartTable());
    EXPECT_TRUE(core.FwStart().iniFwStart()) << "the next start reads the table from the file";
}

TEST_F(SettingsFile, FoldersSurviveARestartAsTheyWere)
{
    StartUp();
    core.Catalogue().SetPlatformPath(u"/data/Plätze mit Leerzeichen/"_s);
    // A value with a semicolon and an equals sign of its own: the name ends at the first equals
    // sign of the line, and a semicolon further on starts no comment.
    core.Catalogue().SetProjectPath(u"relative;not=checked"_s);
    ShutDown();

    StartUp();
    EXPECT_EQ(core.Catalogue().PlatformPath(), u"/data/Plätze mit Leerzeichen/"_s);
    EXPECT_EQ(core.Catalogue().ProjectPath(), u"relative;not=checked"_s);
}

// Text is the raw file, encoding and mark included. FromFile is false where the file gives no
// table entries, and Table is then the built-in one.
struct TReadCase
{
    friend void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QByteArray Text;
    const char16_t* PlatformPath;
    QStringList Table;
    bool FromFile;
};

// Takes WithParamInterface, not TestWithParam, because SettingsFile already brings testing::Test
// and a second copy of that base would be ambiguous.
class SettingsRead : public SettingsFile, public testing::WithParamInterface<TReadCase>
{};

TEST_P(SettingsRead, ReadsFoldersAndTable)
{
    const TReadCase& c = GetParam();
    SetIniText(c.Text);
    StartUp();
    EXPECT_EQ(core.Catalogue().PlatformPath(), QString::fromUtf16(c.PlatformPath));
    EXPECT_EQ(core.FwStart().sFwStart(), c.Table);
    EXPECT_EQ(core.FwStart().iniFwStart(), c.FromFile);
}

// Rules the expected tables rest on: the first valid entry loses its prefixes, so FFC00000= A ,
// SX120IS becomes FFC00000= when it leads. Names that are not hexadecimal are dropped, such as
// nothex and [FF000000. Lower-casing leaves Ä alone. A repeated name is listed again but gets the
// first one's value, so ff000000=c reads as ff000000=a. In the NUL row the line with /a is
// skipped, which makes the later PlatformPath the first, and [x does not end [FMain].
// QByteArrayLiteral keeps the bytes after the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    testing::Values(
        TReadCase{"keys_in_file_order_not_name_order",
                  "[FW_START]\nFF810000=\nFFC00000=b\nA0000000=c\nFF000000=d\n",
                  u"",
                  {u"FF810000="_s, u"FFC00000=b"_s, u"A0000000=c"_s, u"FF000000=d"_s},
                  true},
        TReadCase{"table_is_normalised",
                  "[FW_START]\nFFC00000= A , SX120IS \nFF000000=SX220, SX230\nnothex=x\n",
                  u"",
                  {u"FFC00000="_s, u"FF000000=sx220,sx230"_s},
                  true},
        TReadCase{"heading_without_keys_counts_as_absent",
                  "[FW_START]\n[FMain]\nPlatformPath=/p/\n", u"/p/", BuiltInFwStartTable(), false},
        TReadCase{"byte_order_mark_and_crlf", "\xEF\xBB\xBF[FMain]\r\nPlatformPath=/p/\r\n", u"/p/",
                  BuiltInFwStartTable(), false},
        TReadCase{"names_ignore_case_and_blanks_around_equals",
                  "[fmain]\nplatformpath = /p/ \n[fw_start]\nFF810000 = \n",
                  u"/p/",
                  {u"FF810000="_s},
                  true},
        TReadCase{"utf8_path", "[FMain]\nPlatformPath=/daten/kamera\xC3\xA4/\n", u"/daten/kameraä/",
                  BuiltInFwStartTable(), false},
        TReadCase{"utf16le_with_crlf_and_non_ascii_path",
                  Utf16(u"[FMain]\r\nPlatformPath=/daten/Kamera ä €/\r\n[FW_START]\r\n"
                        u"FF810000=\r\nFF000000=SX220,Ä\r\n"_s),
                  u"/daten/Kamera ä €/",
                  {u"FF810000="_s, u"FF000000=sx220,Ä"_s},
                  true},
        TReadCase{"utf16be_with_its_mark",
                  Encoded(u"[FMain]\nPlatformPath=/p/\n"_s, QStringConverter::Utf16BE), u"/p/",
                  BuiltInFwStartTable(), false},
        TReadCase{"lines_end_at_cr_alone_and_the_last_needs_no_end",
                  "[FMain]\rPlatformPath=/p/\r[FW_START]\rFF810000=",
                  u"/p/",
                  {u"FF810000="_s},
                  true},
        TReadCase{"double_quotes_around_the_whole_value_go", "[FMain]\nPlatformPath= \" /p/ \" \n",
                  u" /p/ ", BuiltInFwStartTable(), false},
        TReadCase{"single_quotes_around_the_whole_value_go", "[FMain]\nPlatformPath='/p/'\n",
                  u"/p/", BuiltInFwStartTable(), false},
        TReadCase{"a_quote_at_one_end_stays", "[FMain]\nPlatformPath=\"/p/'\n", u"\"/p/'",
                  BuiltInFwStartTable(), false},
        TReadCase{"semicolon_later_in_a_line_is_part_of_the_value",
                  "[FMain]\nPlatformPath=/p;q/ ; no comment\n", u"/p;q/ ; no comment",
                  BuiltInFwStartTable(), false},
        TReadCase{"semicolon_and_hash_lines_are_comments",
                  "[FMain]\n ;PlatformPath=/a/\n\t# PlatformPath=/b/\nPlatformPath=/p/\n", u"/p/",
                  BuiltInFwStartTable(), false},
        TReadCase{"blanks_and_tabs_around_names_and_values_go",
                  "\t[\tFMain ]\n \tPlatformPath\t= \t/p/\t \n", u"/p/", BuiltInFwStartTable(),
                  false},
        TReadCase{"text_after_the_heading_is_ignored",
                  "[FW_START] ; the table\nFF810000=\nFF000000=a\n",
                  u"",
                  {u"FF810000="_s, u"FF000000=a"_s},
                  true},
        TReadCase{"line_without_equals_is_no_key",
                  "[FW_START]\nFF810000\nFF000000=a\n[FMain]\nPlatformPath\n",
                  u"",
                  {u"FF000000="_s},
                  true},
        TReadCase{"repeated_key_in_other_case_lists_twice_and_reads_as_the_first",
                  "[FMain]\nPlatformPath=/first/\nPLATFORMPATH=/second/\n[FW_START]\n"
                  "FF810000=\nFF000000=a\nA0000000=b\nff000000=c\n",
                  u"/first/",
                  {u"FF810000="_s, u"FF000000=a"_s, u"A0000000=b"_s, u"ff000000=a"_s},
                  true},
        TReadCase{"only_the_first_section_of_a_name_counts",
                  "[FMain]\nProjectPath=/j/\n[FW_START]\nFF810000=\n[fmain]\nPlatformPath=/p/\n"
                  "[FW_START]\nFF000000=\n",
                  u"",
                  {u"FF810000="_s},
                  true},
        TReadCase{"bracket_without_close_opens_no_heading",
                  "[FMain]\n[x=1\nPlatformPath=/p/\n[FW_START]\nFF810000=\n[FF000000=a\n",
                  u"/p/",
                  {u"FF810000="_s},
                  true},
        TReadCase{"keys_before_any_heading_belong_to_none", "PlatformPath=/p/\n[FMain]\n", u"",
                  BuiltInFwStartTable(), false},
        TReadCase{"nul_hides_its_line_only",
                  QByteArrayLiteral("[FMain]\nPlatformPath=/a\0b/\n[x\0]\nPlatformPath=/p/\n"
                                    "[FW_START]\nFF810000=\n"),
                  u"/p/",
                  {u"FF810000="_s},
                  true}),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

// The limit counts characters, not bytes: 3000 times é is 6000 bytes in UTF-8 and still leaves
// 2047 characters. The prefix list of 2046 letters plus ,sx220 is cut right after the comma, and
// normalising drops that comma, leaving 2046 letters.
TEST_F(SettingsFile, ValuesAreCutAfter2047Characters)
{
    const QString exact(2047, u'x');
    const QString accented(3000, u'é');
    SetIniText("[FMain]\nPlatformPath=" + exact.toUtf8() + "\nProjectPath=" + accented.toUtf8() +
               "\n[FW_START]\nFF810000=\nFF000000=" + QByteArray(2046, 'a') + ",sx220\n");
    StartUp();
    EXPECT_EQ(core.Catalogue().PlatformPath(), exact);
    EXPECT_EQ(core.Catalogue().ProjectPath(), QString(2047, u'é'));
    EXPECT_EQ(core.FwStart().sFwStart().value(1), u"FF000000="_s + QString(2046, u'a'))
        << "the prefix list lost its tail before it was normalised";
}

// An empty value counts as not given: the default, without a warning. The other values that are
// not whole numbers from 1 to 256 give the default and one warning that quotes them.
TEST_F(SettingsFile, AnIoDepthThatIsNoDepthIsToldAndTheDefaultUsed)
{
    struct TCase
    {
        const char* Value;
        int Depth;
        bool Told;
    };
    // 1 and 256 are the ends of the range, 0 and 257 the nearest values outside it; 8x shows that
    // a leading number is not enough.
    const TCase cases[] = {
        {"1", 1, false},
        {"256", 256, false},
        {"", kDefaultIoDepth, false},
        {"0", kDefaultIoDepth, true},
        {"257", kDefaultIoDepth, true},
        {"-4", kDefaultIoDepth, true},
        {"eight", kDefaultIoDepth, true},
        {"8x", kDefaultIoDepth, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        frontEnd.Warnings.clear();
        SetIniText(QByteArray("[FMain]\nIoDepth=") + c.Value + "\n");
        StartUp();
        EXPECT_EQ(core.Context().IoDepth(), c.Depth);
        // The text names 16 outright while the depth is compared with kDefaultIoDepth, so a new
        // default has to be matched here too.
        EXPECT_EQ(frontEnd.Warnings,
                  c.Told ? QStringList{u"The settings file \"%1\" gives IoDepth=%2, which is not a "
                                       u"whole number from 1 to 256: 16 is used instead."_s.arg(
                                           IniPath(), QLatin1StringView(c.Value))}
                         : QStringList());
    }
}

TEST_F(SettingsFile, ShutDownLeavesTheUsersTableAsWrittenUnlessTheRunChangedIt)
{
    const QByteArray table =
        "[FW_START]\nFFC00000= A , SX120IS \nnothex=x\nFF000000=SX220, SX230\n";
    SetIniText(table);
    StartUp();
    // FFC00000 leads the table and so has lost its prefixes in the core; the file must not lose
    // them.
    EXPECT_EQ(core.FwStart().sFwStart(), (QStringList{u"FFC00000="_s, u"FF000000=sx220,sx230"_s}));
    ShutDown();
    EXPECT_EQ(IniText(), QString::fromUtf8(table) + u"[FMain]\nPlatformPath=\nProjectPath=\n"_s)
        << "a rejected line and the user's spacing are kept";

    SetIniText(table);
    StartUp();
    QStringList edited = core.FwStart().sFwStart();
    // Index 1 is the third line below the heading: nothex was dropped on reading.
    edited[1] = u"FF000000=sx220,sx230,g7"_s;
    edited.append(u"E0000000=g9"_s);
    core.FwStart().SetFwStart(edited);
    core.FwStart().MarkFwStartChanged();
    ShutDown();
    // The FFC00000 entry is the same as after the read, so its line keeps A , SX120IS although the
    // core holds it without prefixes. E0000000 goes below the last entry and still above the new
    // [FMain].
    EXPECT_EQ(IniText(), u"[FW_START]\n"
                         u"FFC00000= A , SX120IS \n"
                         u"nothex=x\n"
                         u"FF000000=sx220,sx230,g7\n"
                         u"E0000000=g9\n"
                         u"[FMain]\n"
                         u"PlatformPath=\n"
                         u"ProjectPath=\n"_s)
        << "a changed table writes the lines it changed, normalised and in table order, and "
           "leaves the others as the user wrote them";
}

// The table's edits as the start check's suggestions make them: each touches its own line.
TEST_F(SettingsFile, AChangedTableRewritesOnlyItsChangedLines)
{
    // FFC0000O ends in the letter O, so it is no hexadecimal number and does not enter the table,
    // but its line has to stay in the file.
    const QByteArray table = "[FW_START]\n"
                             "FF810000=\n"
                             "; cameras of the first series\n"
                             "FFC00000=  A , SX120IS\n"
                             "FFC0000O=typo\n"
                             "FF000000=SX220, SX230\n";
    // Each Section shows where a line lands: directly above the line of the entry that follows it
    // in Table, or at the end. In the third case the old FFC00000 line goes and its new form is
    // put above FF000000, hence below the typo that used to follow it.
    const struct
    {
        const char* Case;
        QStringList Table; // after start-up: FF810000=, FFC00000=a,sx120is, FF000000=sx220,sx230
        QString Section;
    } cases[] = {
        {"a line added at the end",
         {u"FF810000="_s, u"FFC00000=a,sx120is"_s, u"FF000000=sx220,sx230"_s, u"E0000000=g7"_s},
         u"FF810000=\n; cameras of the first series\nFFC00000=  A , SX120IS\nFFC0000O=typo\n"
         u"FF000000=SX220, SX230\nE0000000=g7\n"_s},
        {"a line put above the one that claims the camera",
         {u"FF810000="_s, u"0FF000000=a2000"_s, u"FFC00000=a,sx120is"_s, u"FF000000=sx220,sx230"_s},
         u"FF810000=\n; cameras of the first series\n0FF000000=a2000\nFFC00000=  A , SX120IS\n"
         u"FFC0000O=typo\nFF000000=SX220, SX230\n"_s},
        {"a line in place of another",
         {u"FF810000="_s, u"FFC00000=a,sx120is,g7"_s, u"FF000000=sx220,sx230"_s},
         u"FF810000=\n; cameras of the first series\nFFC0000O=typo\nFFC00000=a,sx120is,g7\n"
         u"FF000000=SX220, SX230\n"_s},
    };
    for (const auto& c : cases) {
        // File and core both carry the last case's edit, so each case sets up both again.
        SetIniText(table);
        StartUp();
        ASSERT_EQ(core.FwStart().sFwStart().size(), 3);
        core.FwStart().SetFwStart(c.Table);
        core.FwStart().MarkFwStartChanged();
        ShutDown();
        EXPECT_EQ(IniText(),
                  u"[FW_START]\n"_s + c.Section + u"[FMain]\nPlatformPath=\nProjectPath=\n"_s)
            << c.Case;
    }
}

// PlatformPath is replaced in place. ProjectPath is new and goes right after the section's last
// key, WindowLeft, so the blank line still parts [FMain] from [FW_START].
TEST_F(SettingsFile, ShutDownKeepsOtherSectionsKeysAndComments)
{
    SetIniText("[Other]\n"
               "; kept for the porters\n"
               "x=1\n"
               "\n"
               "[FMain]\n"
               "PlatformPath=/old/\n"
               "WindowLeft=10\n"
               "\n"
               "[FW_START]\n"
               "# the default first\n"
               "FF810000=\n"
               "A0000000=sx1\n");
    StartUp();
    core.Catalogue().SetPlatformPath(u"/new/"_s);
    core.Catalogue().SetProjectPath(u"/projects/"_s);
    ShutDown();
    const QString written = IniText();
    EXPECT_EQ(written, u"[Other]\n"
                       u"; kept for the porters\n"
                       u"x=1\n"
                       u"\n"
                       u"[FMain]\n"
                       u"PlatformPath=/new/\n"
                       u"WindowLeft=10\n"
                       u"ProjectPath=/projects/\n"
                       u"\n"
                       u"[FW_START]\n"
                       u"# the default first\n"
                       u"FF810000=\n"
                       u"A0000000=sx1\n"_s);

    // A writer that added a key or a blank line each time would pass the first check and fail
    // here.
    StartUp();
    ShutDown();
    EXPECT_EQ(IniText(), written) << "a second shut-down changes nothing";
}

TEST_F(SettingsFile, FailedWriteLeavesThePreviousFileAndNamesIt)
{
    const QByteArray old = "[FMain]\nPlatformPath=/old/\nProjectPath=/older/\n";
    SetIniText(old);
    StartUp();
    core.Catalogue().SetPlatformPath(u"/new/"_s);

    // The steps of ShutDown by hand, because the write has to go to another file system than fs.
    TakeSettingsFromCore(core, settings);
    // Writes fail once a few bytes are out.
    TFillingDiskFileSystem fullDisk;
    // Ten bytes end inside the first key's name, as [FMain] with its line end takes eight, so the
    // write breaks off midway.
    fullDisk.DiskLeft = 10;
    try {
        WriteSettings(settings, fullDisk);
        FAIL() << "a full disk went unnoticed";
    } catch (const TSettingsWriteError& e) {
        EXPECT_EQ(e.Message(), u"Cannot write the settings file \"%1\". %2. The chosen folders "
                               u"were not saved."_s.arg(IniPath(), Reason(ENOSPC)))
            << "the file is named once, and every sentence ends";
    }
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
    // QDir::Hidden lists dot files too, so a temporary file under such a name would also show.
    EXPECT_EQ(QDir(tree.Root()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"plexu-projects.ini"_s})
        << "no temporary file is left behind";

    // A read-only file is refused the same way; root's permissions do not matter here.
    ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
    // Writing a new file and renaming it over this one needs no write permission on the file
    // itself, so the refusal has to come from looking at the file. The write goes through fs
    // again, which has no byte limit set.
    EXPECT_THROW(ShutDown(), TSettingsWriteError);
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
}

TEST_F(SettingsFile, FolderThatCannotHoldTheFileIsReportedByName)
{
    tree.WriteFile(u"blocker"_s, "a file, not a folder");
    core.InitState();
    // A regular file stands where the path needs a folder, so the settings file can be neither
    // read nor created. The path is not IniPath(), hence the steps of StartUp by hand; ShutDown
    // then writes where this read pointed.
    settings = ReadSettings(TSettingsLocation{tree.Path(u"blocker/plexu-projects.ini"_s)}, fs);
    PutSettingsIntoCore(settings, core);
    EXPECT_EQ(core.FwStart().sFwStart(), BuiltInFwStartTable()) << "reading never raises";
    try {
        ShutDown();
        FAIL() << "the write cannot have succeeded";
    } catch (const TSettingsWriteError& e) {
        EXPECT_TRUE(e.Message().contains(core.Settings().IniFileName()))
            << e.Message().toStdString();
    }
}

TEST_F(SettingsFile, SettingsPathThatIsAFolderIsNeitherReadNorOverwritten)
{
    tree.MakeFolder(u"plexu-projects.ini"_s);
    StartUp();
    EXPECT_FALSE(core.FwStart().iniFwStart());
    EXPECT_EQ(settings.Status, TSettingsStatus::Unreadable);
    // Must not throw: with an unreadable path the problem is known since the read, and shut-down
    // keeps quiet.
    ShutDown();
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(SettingsFile, LineBreakInAFolderIsRefusedInsteadOfInjectingLines)
{
    const QByteArray old = "[FMain]\nPlatformPath=/old/\n";
    SetIniText(old);
    StartUp();
    // Written as it stands, this would become three lines: PlatformPath=/odd, a [FW_START] heading
    // and FF000000=x/. The file has no table of its own, so the next start would take its table
    // from the folder name.
    core.Catalogue().SetPlatformPath(u"/odd\n[FW_START]\nFF000000=x/"_s);
    EXPECT_THROW(ShutDown(), TSettingsWriteError);
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
}

} // namespace
