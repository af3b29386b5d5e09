#include "defaultfilesystem.h"
#include "errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fwstarttable.h"
#include "recordingfrontend.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

struct TIniNameCase
{
    friend void PrintTo(const TIniNameCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char16_t* Executable;
    const char16_t* Expected;
};

class IniFileName : public testing::TestWithParam<TIniNameCase>
{};

TEST_P(IniFileName, ReplacesOrAppendsTheExtension)
{
    EXPECT_EQ(IniFileNameFor(QString::fromUtf16(GetParam().Executable)),
              QString::fromUtf16(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileName,
    testing::Values(
        TIniNameCase{"no_extension_gets_one", u"/opt/plexu/plexu-projects",
                     u"/opt/plexu/plexu-projects.ini"},
        TIniNameCase{"extension_is_replaced", u"/opt/plexu/tool.exe", u"/opt/plexu/tool.ini"},
        TIniNameCase{"only_the_last_extension_goes", u"/opt/tool.v1.bin", u"/opt/tool.v1.ini"},
        TIniNameCase{"dot_in_a_folder_name_is_no_extension", u"/opt/v1.3/tool",
                     u"/opt/v1.3/tool.ini"},
        TIniNameCase{"dot_before_a_colon_is_no_extension", u"a.b:tool", u"a.b:tool.ini"}),
    [](const testing::TestParamInfo<TIniNameCase>& info) { return std::string(info.param.Name); });

class SettingsFile : public testing::Test
{
protected:
    // Start-up as far as the settings go.
    void StartUp()
    {
        core.InitState();
        core.IniFileName = IniPath();
        ReadSettings(core);
    }

    QString IniPath() const { return tree.Path(u"plexu-projects.ini"_s); }
    // As text, so that a failure prints it readably.
    QString IniText() const { return QString::fromUtf8(tree.ReadFile(u"plexu-projects.ini"_s)); }
    void SetIniText(const QByteArray& text) const { tree.WriteFile(u"plexu-projects.ini"_s, text); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_F(SettingsFile, FirstStartUsesDefaultsAndShutDownWritesThem)
{
    StartUp();
    EXPECT_EQ(core.PlatformInfo.PlatformPath, QString());
    EXPECT_EQ(core.PlatformInfo.ProjectPath, QString());
    EXPECT_EQ(core.sFwStart, BuiltInFwStartTable());
    EXPECT_FALSE(core.iniFwStart);
    EXPECT_FALSE(tree.Exists(u"plexu-projects.ini"_s)) << "reading creates nothing";

    WriteSettings(core);
    EXPECT_EQ(IniText(), u"[FMain]\n"
                         u"PlatformPath=\n"
                         u"ProjectPath=\n"
                         u"\n"
                         u"\n"
                         u"[FW_START]\n"
                         u"FF810000=\n"
                         u"FFC00000=a,sx120is\n"
                         u"FF000000=sx220,sx230\n"_s);

    StartUp();
    EXPECT_EQ(core.sFwStart, BuiltInFwStartTable());
    EXPECT_TRUE(core.iniFwStart) << "the next start reads the table from the file";
}

TEST_F(SettingsFile, FileNameFollowsTheExecutableWhenNotSetYet)
{
    frontEnd.ExePath = tree.Path(u"bin/tool.exe"_s);
    tree.WriteFile(u"bin/tool.ini"_s, "[FMain]\nPlatformPath=/from/exe/\n");
    core.InitState();
    ReadSettings(core);
    EXPECT_EQ(core.IniFileName, tree.Path(u"bin/tool.ini"_s));
    EXPECT_EQ(core.PlatformInfo.PlatformPath, u"/from/exe/"_s);
}

TEST_F(SettingsFile, FoldersSurviveARestartAsTheyWere)
{
    StartUp();
    core.PlatformInfo.PlatformPath = u"/data/Plätze mit Leerzeichen/"_s;
    core.PlatformInfo.ProjectPath = u"relative;not=checked"_s;
    WriteSettings(core);

    StartUp();
    EXPECT_EQ(core.PlatformInfo.PlatformPath, u"/data/Plätze mit Leerzeichen/"_s);
    EXPECT_EQ(core.PlatformInfo.ProjectPath, u"relative;not=checked"_s);
}

struct TReadCase
{
    friend void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char* Text;
    const char16_t* PlatformPath;
    QStringList Table;
    bool FromFile;
};

class SettingsRead : public SettingsFile, public testing::WithParamInterface<TReadCase>
{};

TEST_P(SettingsRead, ReadsFoldersAndTable)
{
    const TReadCase& c = GetParam();
    SetIniText(c.Text);
    StartUp();
    EXPECT_EQ(core.PlatformInfo.PlatformPath, QString::fromUtf16(c.PlatformPath));
    EXPECT_EQ(core.sFwStart, c.Table);
    EXPECT_EQ(core.iniFwStart, c.FromFile);
}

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
                  BuiltInFwStartTable(), false}),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

TEST_F(SettingsFile, ValuesAreCutAfter2047Characters)
{
    const QString exact(2047, u'x');
    const QString accented(3000, u'é');
    SetIniText("[FMain]\nPlatformPath=" + exact.toUtf8() + "\nProjectPath=" + accented.toUtf8() +
               "\n[FW_START]\nFF810000=\nFF000000=" + QByteArray(2046, 'a') + ",sx220\n");
    StartUp();
    EXPECT_EQ(core.PlatformInfo.PlatformPath, exact);
    EXPECT_EQ(core.PlatformInfo.ProjectPath, QString(2047, u'é'));
    EXPECT_EQ(core.sFwStart.value(1), u"FF000000="_s + QString(2046, u'a'))
        << "the prefix list lost its tail before it was normalised";
}

TEST_F(SettingsFile, ShutDownRewritesTheTableNormalisedAndInTableOrder)
{
    SetIniText("[FW_START]\nFFC00000= A , SX120IS \nnothex=x\nFF000000=SX220, SX230\n");
    StartUp();
    WriteSettings(core);
    EXPECT_EQ(IniText(), u"[FMain]\n"
                         u"PlatformPath=\n"
                         u"ProjectPath=\n"
                         u"\n"
                         u"\n"
                         u"[FW_START]\n"
                         u"FFC00000=\n"
                         u"FF000000=sx220,sx230\n"_s);
}

TEST_F(SettingsFile, ShutDownKeepsOtherSectionsKeysAndComments)
{
    SetIniText("[Other]\n"
               "; kept for the porters\n"
               "x=1\n"
               "[FMain]\n"
               "PlatformPath=/old/\n"
               "WindowLeft=10\n"
               "[FW_START]\n"
               "FF810000=\n"
               "A0000000=sx1\n");
    StartUp();
    core.PlatformInfo.PlatformPath = u"/new/"_s;
    core.PlatformInfo.ProjectPath = u"/projects/"_s;
    WriteSettings(core);
    const QString written = IniText();
    EXPECT_EQ(written, u"[Other]\n"
                       u"\n"
                       u"; kept for the porters\n"
                       u"x=1\n"
                       u"\n"
                       u"\n"
                       u"[FMain]\n"
                       u"PlatformPath=/new/\n"
                       u"WindowLeft=10\n"
                       u"ProjectPath=/projects/\n"
                       u"\n"
                       u"\n"
                       u"[FW_START]\n"
                       u"FF810000=\n"
                       u"A0000000=sx1\n"_s);

    StartUp();
    WriteSettings(core);
    EXPECT_EQ(IniText(), written) << "a second shut-down changes nothing";
}

TEST_F(SettingsFile, FailedWriteLeavesThePreviousFileAndNamesIt)
{
    const QByteArray old = "[FMain]\nPlatformPath=/old/\nProjectPath=/older/\n";
    SetIniText(old);
    StartUp();
    core.PlatformInfo.PlatformPath = u"/new/"_s;

    // Writes fail once a few bytes are out.
    TFillingDiskFileSystem fullDisk;
    fullDisk.DiskLeft = 10;
    TFMainCore onFullDisk{frontEnd, fullDisk};
    onFullDisk.IniFileName = core.IniFileName;
    onFullDisk.PlatformInfo = core.PlatformInfo;
    onFullDisk.sFwStart = core.sFwStart;
    try {
        WriteSettings(onFullDisk);
        FAIL() << "a full disk went unnoticed";
    } catch (const TSettingsWriteError& e) {
        EXPECT_TRUE(e.Message().contains(IniPath())) << e.Message().toStdString();
    }
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
    EXPECT_EQ(QDir(tree.Root()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"plexu-projects.ini"_s})
        << "no temporary file is left behind";

    // A read-only file is refused the same way; root's permissions do not matter here.
    ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
    EXPECT_THROW(WriteSettings(core), TSettingsWriteError);
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
}

TEST_F(SettingsFile, FolderThatCannotHoldTheFileIsReportedByName)
{
    tree.WriteFile(u"blocker"_s, "a file, not a folder");
    core.InitState();
    core.IniFileName = tree.Path(u"blocker/plexu-projects.ini"_s);
    ReadSettings(core);
    EXPECT_EQ(core.sFwStart, BuiltInFwStartTable()) << "reading never raises";
    try {
        WriteSettings(core);
        FAIL() << "the write cannot have succeeded";
    } catch (const TSettingsWriteError& e) {
        EXPECT_TRUE(e.Message().contains(core.IniFileName)) << e.Message().toStdString();
    }
}

TEST_F(SettingsFile, SettingsPathThatIsAFolderIsNeitherReadNorOverwritten)
{
    tree.MakeFolder(u"plexu-projects.ini"_s);
    StartUp();
    EXPECT_FALSE(core.iniFwStart);
    EXPECT_THROW(WriteSettings(core), TSettingsWriteError);
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(SettingsFile, LineBreakInAFolderIsRefusedInsteadOfInjectingLines)
{
    const QByteArray old = "[FMain]\nPlatformPath=/old/\n";
    SetIniText(old);
    StartUp();
    core.PlatformInfo.PlatformPath = u"/odd\n[FW_START]\nFF000000=x/"_s;
    EXPECT_THROW(WriteSettings(core), TSettingsWriteError);
    EXPECT_EQ(IniText(), QString::fromUtf8(old));
}

} // namespace
