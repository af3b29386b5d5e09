// What a shut-down writes into a file that exists: the same encoding and mark, the same line
// ends, and every byte of what the tool does not own.
#include "coresettings.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "recordingfrontend.h"
#include "settingsfile.h"

#include <QStringEncoder>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One kind of settings file. Encoding, Mark and LineEnd build the bytes on disk; Found and
// FoundEnd are what ReadSettings must then report. UTF-8 with and without the mark are two
// different findings, Utf8Bom and Utf8.
struct TRoundTripCase
{
    friend void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QStringConverter::Encoding Encoding;
    bool Mark;
    const char16_t* LineEnd;
    TTextEncoding Found;
    TLineEnd FoundEnd;
};

class SettingsRoundTrip : public testing::TestWithParam<TRoundTripCase>
{
protected:
    // Builds both the file a test starts from and the file it expects, so the two differ only
    // where their texts do and EXPECT_EQ compares whole files byte for byte. Each call makes a new
    // encoder, which puts the mark, if asked for, once at the front. With CR LF and marked
    // UTF-16LE, "y\n" becomes FF FE 79 00 0D 00 0A 00.
    QByteArray Bytes(QString text) const
    {
        text.replace(u"\n"_s, QString::fromUtf16(GetParam().LineEnd));
        QStringEncoder encoder(GetParam().Encoding, GetParam().Mark
                                                        ? QStringConverter::Flag::WriteBom
                                                        : QStringConverter::Flag::Default);
        return encoder.encode(text);
    }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
};

// The run changes nothing but the platform folder, so just that line may differ. It keeps the
// file's own spelling of the name, platformpath, but loses the blanks around the equals sign.
// ProjectPath stays quoted: its value, read without the quotes, is still the one the core holds.
TEST_P(SettingsRoundTrip, ShutDownChangesOnlyWhatTheToolOwns)
{
    // Names spelt otherwise than the tool spells them, a quoted value that stays as it is,
    // comments of both kinds, a NUL, a table the run did not change and a last line without
    // end.
    tree.WriteFile(u"plexu-projects.ini"_s, Bytes(u"; settings of the tool\n"
                                                  u"[Other]\n"
                                                  u"x = 1 ; kept\n"
                                                  u"junk\0 after a NUL\n"
                                                  u"[fmain]\n"
                                                  u"platformpath = /alt/\n"
                                                  u"ProjectPath=\"/Projekte ä/\"\n"
                                                  u"\n"
                                                  u"[FW_START] ; the table\n"
                                                  u"# the default comes first\n"
                                                  u"FF810000=\n"
                                                  u"FF000000=SX220, sx230\n"
                                                  u"[Last]\n"
                                                  u"y=2"_s));
    TFMainCore core{frontEnd, fs};
    core.InitState();
    TSettings settings = ReadSettings(TSettingsLocation{tree.Path(u"plexu-projects.ini"_s)}, fs);
    EXPECT_EQ(settings.Encoding, GetParam().Found);
    EXPECT_EQ(settings.LineEnd, GetParam().FoundEnd);
    PutSettingsIntoCore(settings, core);
    ASSERT_EQ(core.Catalogue().ProjectPath(), u"/Projekte ä/"_s);

    // The euro sign lies outside Latin-1: E2 82 AC in UTF-8, AC 20 in UTF-16LE, 20 AC in UTF-16BE.
    // It shows that new text is encoded the way the file was found.
    core.Catalogue().SetPlatformPath(u"/neu €/"_s);
    TakeSettingsFromCore(core, settings);
    WriteSettings(settings, fs);
    // The table line keeps its capitals and its blank, SX220, sx230, since nothing marked the
    // table as changed. The last line still has no end, and the NUL is part of the comparison
    // because the _s literals carry their length.
    EXPECT_EQ(tree.ReadFile(u"plexu-projects.ini"_s), Bytes(u"; settings of the tool\n"
                                                            u"[Other]\n"
                                                            u"x = 1 ; kept\n"
                                                            u"junk\0 after a NUL\n"
                                                            u"[fmain]\n"
                                                            u"platformpath=/neu €/\n"
                                                            u"ProjectPath=\"/Projekte ä/\"\n"
                                                            u"\n"
                                                            u"[FW_START] ; the table\n"
                                                            u"# the default comes first\n"
                                                            u"FF810000=\n"
                                                            u"FF000000=SX220, sx230\n"
                                                            u"[Last]\n"
                                                            u"y=2"_s));
}

// Fills the settings by hand, without a core, for a file that has neither section. Its last line
// has no end, so one must be written after x=1 before [FMain] can start a line of its own.
TEST_P(SettingsRoundTrip, SectionsAddedToAFileGetItsLineEnds)
{
    tree.WriteFile(u"plexu-projects.ini"_s, Bytes(u"[Other]\nx=1"_s));
    TSettings settings = ReadSettings(TSettingsLocation{tree.Path(u"plexu-projects.ini"_s)}, fs);
    // Blanks at the ends of a bare value are trimmed on reading, so the writer has to add double
    // quotes.
    settings.PlatformPath = u" /blanks at both ends/ "_s;
    // Written bare, this value would come back without its single quotes. Inside double quotes
    // just the outer pair goes on reading, and 'quoted' returns whole.
    settings.ProjectPath = u"'quoted'"_s;
    settings.FwStart = QStringList{u"FF810000="_s};
    settings.FwStartChanged = true;
    WriteSettings(settings, fs);
    EXPECT_EQ(tree.ReadFile(u"plexu-projects.ini"_s),
              Bytes(u"[Other]\nx=1\n[FMain]\nPlatformPath=\" /blanks at both ends/ \"\n"
                    u"ProjectPath=\"'quoted'\"\n[FW_START]\nFF810000=\n"_s));

    const TSettings again = ReadSettings(TSettingsLocation{tree.Path(u"plexu-projects.ini"_s)}, fs);
    EXPECT_EQ(again.PlatformPath, settings.PlatformPath) << "quoted so that nothing is trimmed";
    EXPECT_EQ(again.ProjectPath, settings.ProjectPath);
}

// UTF-16 appears only with a mark, the one form of it that counts as a known encoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTrip,
    testing::Values(TRoundTripCase{"utf8_lf", QStringConverter::Utf8, false, u"\n",
                                   TTextEncoding::Utf8, TLineEnd::Lf},
                    TRoundTripCase{"utf8_crlf", QStringConverter::Utf8, false, u"\r\n",
                                   TTextEncoding::Utf8, TLineEnd::CrLf},
                    TRoundTripCase{"utf8_cr", QStringConverter::Utf8, false, u"\r",
                                   TTextEncoding::Utf8, TLineEnd::Cr},
                    TRoundTripCase{"utf8_with_mark_crlf", QStringConverter::Utf8, true, u"\r\n",
                                   TTextEncoding::Utf8Bom, TLineEnd::CrLf},
                    TRoundTripCase{"utf8_with_mark_lf", QStringConverter::Utf8, true, u"\n",
                                   TTextEncoding::Utf8Bom, TLineEnd::Lf},
                    TRoundTripCase{"utf16le_crlf_as_notepad_saves_unicode",
                                   QStringConverter::Utf16LE, true, u"\r\n", TTextEncoding::Utf16LE,
                                   TLineEnd::CrLf},
                    TRoundTripCase{"utf16le_lf", QStringConverter::Utf16LE, true, u"\n",
                                   TTextEncoding::Utf16LE, TLineEnd::Lf},
                    TRoundTripCase{"utf16be_crlf", QStringConverter::Utf16BE, true, u"\r\n",
                                   TTextEncoding::Utf16BE, TLineEnd::CrLf}),
    [](const testing::TestParamInfo<TRoundTripCase>& info) {
        // GoogleTest builds the test names from this, so each Name must be unique and hold only
        // letters, digits and underscores.
        return std::string(info.param.Name);
    });

} // namespace
