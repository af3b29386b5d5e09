// Where the settings live: beside a program run from its own folder, in the user's
// configuration folder for an installed one, and never in an installed program's folders.
#include "coresettings.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "recordingfrontend.h"
#include "settingsfile.h"

#include <QDirIterator>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One executable path and the settings file expected for it. Name becomes part of the test's name,
// so it has to be unique and made of letters, digits and underscores.
struct TIniNameCase
{
    // GoogleTest finds this through the argument's type and prints the case's name instead of the
    // struct's raw bytes.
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

// Only a dot after the last separator starts an extension: in "/opt/v1.3/tool" the dot belongs to
// the folder, so ".ini" is appended and the folder keeps its name. The colon case asks the same of
// "a.b:tool".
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

// Each value after the first adds one empty file to the tree that the fixture builds: first the
// marker, then also the ini file beside the program.
enum class TInstall
{
    Portable,        // run from its build folder or a folder of its own
    Installed,       // the install step's marker beside bin/
    InstalledWithIni // an installed copy that the user made portable
};

struct TLocationCase
{
    friend void PrintTo(const TLocationCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    TInstall Install;
    const char16_t* Expected; // below the fixture's root
    // The value expected in the location's own MakeFolder; true also makes the test check that the
    // prefix stays as it was.
    bool MakeFolder;
};

// Gives each case a prefix and a home of its own below a temporary folder, and points
// XDG_CONFIG_HOME there, so that the expected paths do not depend on who runs the test.
class SettingsLocation : public testing::TestWithParam<TLocationCase>
{
protected:
    SettingsLocation()
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tree.Path(u"home/.config"_s)));
        // Only .config itself is made; the program's own folder below it is still absent when the
        // settings are first saved.
        tree.MakeFolder(u"home/.config"_s);
        tree.MakeFolder(u"prefix/bin"_s);
        if (GetParam().Install != TInstall::Portable)
            tree.WriteFile(u"prefix/share/plexu-projects/installed"_s, QByteArray());
        if (GetParam().Install == TInstall::InstalledWithIni)
            tree.WriteFile(u"prefix/bin/plexu-projects.ini"_s, QByteArray());
    }
    // A variable that was unset was read as empty and is put back as empty, which the XDG rules
    // treat like unset.
    ~SettingsLocation() override { qputenv("XDG_CONFIG_HOME", m_oldConfig); }

    // Every file and folder below the prefix, to see that nothing was added there.
    QStringList PrefixContent() const
    {
        QStringList names;
        QDirIterator it(tree.Path(u"prefix"_s),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next());
        // The iterator promises no order, so two lists can be compared only once sorted. They hold
        // paths alone: a file rewritten in place does not show.
        names.sort();
        return names;
    }

    QString Executable(const QString& name) const { return tree.Path(u"prefix/bin/"_s + name); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;

private:
    QByteArray m_oldConfig;
};

TEST_P(SettingsLocation, FirstStartShutDownAndNextStartKeepTheFoldersWhereTheyBelong)
{
    const TLocationCase& c = GetParam();
    const TSettingsLocation location = SettingsLocationFor(Executable(u"plexu-projects"_s), fs);
    EXPECT_EQ(location.FileName, tree.Path(QString::fromUtf16(c.Expected)));
    EXPECT_EQ(location.MakeFolder, c.MakeFolder);
    EXPECT_EQ(SettingsLocationFor(Executable(u"plexu-projects-cli"_s), fs).FileName,
              location.FileName)
        << "the companion reads the window program's file";
    const QStringList prefixBefore = PrefixContent();

    TFMainCore first{frontEnd, fs};
    first.InitState();
    TSettings settings = ReadSettings(location, fs);
    PutSettingsIntoCore(settings, first);
    first.Catalogue().SetPlatformPath(u"/fw/"_s);
    first.Catalogue().SetProjectPath(u"/prj/"_s);
    TakeSettingsFromCore(first, settings);
    WriteSettings(settings, fs);

    TFMainCore next{frontEnd, fs};
    next.InitState();
    PutSettingsIntoCore(ReadSettings(SettingsLocationFor(Executable(u"plexu-projects"_s), fs), fs),
                        next);
    EXPECT_EQ(next.Catalogue().PlatformPath(), u"/fw/"_s);
    EXPECT_EQ(next.Catalogue().ProjectPath(), u"/prj/"_s);
    EXPECT_TRUE(next.FwStart().iniFwStart());
    if (c.MakeFolder || c.Install == TInstall::InstalledWithIni) {
        EXPECT_EQ(PrefixContent(), prefixBefore) << "nothing is added where it is installed";
    }
}

#ifdef Q_OS_WIN
// A Windows copy keeps its settings beside it wherever it lies.
constexpr TLocationCase kInstalledCase{"installed_still_beside_the_program", TInstall::Installed,
                                       u"prefix/bin/plexu-projects.ini", false};
#else
constexpr TLocationCase kInstalledCase{"installed_in_the_users_configuration_folder",
                                       TInstall::Installed,
                                       u"home/.config/plexu-projects/plexu-projects.ini", true};
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    testing::Values(TLocationCase{"portable_beside_the_program", TInstall::Portable,
                                  u"prefix/bin/plexu-projects.ini", false},
                    kInstalledCase,
                    TLocationCase{"installed_copy_with_a_file_beside_it_stays_portable",
                                  TInstall::InstalledWithIni, u"prefix/bin/plexu-projects.ini",
                                  false}),
    [](const testing::TestParamInfo<TLocationCase>& info) { return std::string(info.param.Name); });

} // namespace
