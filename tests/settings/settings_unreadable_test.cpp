// Settings files that are there but cannot be read, or not as text, are told apart from no
// file and never overwritten; a file that is a link is written through it.
#include "base/errors.h"
#include "coresettings.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "hookedfilesystem.h"
#include "recordingfrontend.h"
#include "settingsfile.h"
#include "starttable/fwstarttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Differs from the built-in table, which has no entry for cam, so a test can tell this file being
// read from the fallback.
const QByteArray kCustomTable = "[FW_START]\nFF810000=\nFF000000=cam\n";

// What stands at the settings path. RefusedFile is an ordinary file whose reading the hooked file
// system refuses, so the case does not depend on permissions, which root would pass.
enum class TThing
{
    RefusedFile,
    Folder,
    Fifo,
    DanglingLink,
    HugeFile,
};

// Sparse, so that it costs no disk: the table, then zeros.
constexpr qint64 kHugeSize = 200 * 1024 * 1024;

struct TUnreadableCase
{
    friend void PrintTo(const TUnreadableCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    TThing Thing;
    const char16_t* Reason;
};

class SettingsUnreadable : public testing::TestWithParam<TUnreadableCase>
{
protected:
    QString IniPath() const { return tree.Path(u"plexu-projects.ini"_s); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    THookedFileSystem fs;
};

// Each case goes through a whole run: the thing is put in place, ReadSettings reports it in Status
// and Problem, the core falls back to the built-in table, and a shut-down with a newly chosen
// folder neither throws nor touches the thing.
TEST_P(SettingsUnreadable, IsToldByNameAndReasonAndNeverWritten)
{
    const QByteArray native = QFile::encodeName(IniPath());
    switch (GetParam().Thing) {
    case TThing::RefusedFile:
        tree.WriteFile(u"plexu-projects.ini"_s, kCustomTable);
        fs.RefuseReads = true;
        break;
    case TThing::Folder:
        tree.MakeFolder(u"plexu-projects.ini"_s);
        break;
    case TThing::Fifo:
        // Opening a FIFO for reading waits for a writer. None comes here, so a reader that opened
        // it the plain way would hang the test.
        ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
        break;
    case TThing::DanglingLink:
        ASSERT_TRUE(QFile::link(tree.Path(u"gone.ini"_s), IniPath()));
        break;
    case TThing::HugeFile:
        tree.WriteFile(u"plexu-projects.ini"_s, kCustomTable);
        // The table stays in front of the zeros, so a reader that took just the first part would
        // return cam instead of the built-in table.
        ASSERT_TRUE(QFile::resize(IniPath(), kHugeSize));
        break;
    }

    TFMainCore core{frontEnd, fs};
    core.InitState();
    TSettings settings = ReadSettings(TSettingsLocation{IniPath()}, fs);
    EXPECT_EQ(settings.Status, TSettingsStatus::Unreadable);
    // The two-argument arg() fills both places in one pass, so a percent sign in the path is not
    // taken for a place marker.
    EXPECT_EQ(settings.Problem, u"Cannot read the settings file \"%1\". %2"_s.arg(
                                    IniPath(), QString::fromUtf16(GetParam().Reason)));
    PutSettingsIntoCore(settings, core);
    EXPECT_EQ(core.FwStart().sFwStart(), BuiltInFwStartTable());

    // Shut-down says nothing more and leaves the thing as it was.
    fs.RefuseReads = false;
    // Reads work again by now and there is something new to save. For the refused file, what holds
    // the write back can therefore only be what the first read left in settings.
    core.Catalogue().SetPlatformPath(u"/chosen/"_s);
    TakeSettingsFromCore(core, settings);
    WriteSettings(settings, fs);
    const QFileInfo after(IniPath());
    switch (GetParam().Thing) {
    case TThing::RefusedFile:
        EXPECT_EQ(tree.ReadFile(u"plexu-projects.ini"_s), kCustomTable);
        break;
    case TThing::Folder:
        EXPECT_TRUE(after.isDir());
        break;
    case TThing::Fifo: {
        struct stat st
        {};
        EXPECT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
    }
    case TThing::DanglingLink:
        EXPECT_TRUE(after.isSymLink());
        // A write through the link would have created its target.
        EXPECT_FALSE(tree.Exists(u"gone.ini"_s));
        break;
    case TThing::HugeFile: {
        EXPECT_EQ(after.size(), kHugeSize);
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(kCustomTable.size()), kCustomTable);
        break;
    }
    }
    // One entry means that no temporary file was left. QDir::System is needed for the FIFO to be
    // listed at all.
    EXPECT_EQ(QDir(tree.Root())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u"plexu-projects.ini"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsUnreadable,
    testing::Values(TUnreadableCase{"file_refused", TThing::RefusedFile, u"Permission denied."},
                    TUnreadableCase{"folder", TThing::Folder, u"It is a folder."},
                    TUnreadableCase{"fifo", TThing::Fifo, u"It is not a regular file."},
                    TUnreadableCase{"dangling_link", TThing::DanglingLink,
                                    u"It is a link to a file that does not exist."},
                    TUnreadableCase{"far_larger_than_any_of_ours", TThing::HugeFile,
                                    u"It is larger than 4 MiB."}),
    [](const testing::TestParamInfo<TUnreadableCase>& info) {
        return std::string(info.param.Name);
    });

// The file is readable at start-up and outgrows the bound during the run, so the write has to
// check the size anew. This time it throws: start-up had no problem to tell, and silence would
// lose the chosen folder unnoticed.
TEST(SettingsGrown, PastTheBoundBeforeShutDownIsToldAndNotReplaced)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    const QString path = tree.Path(u"plexu-projects.ini"_s);
    tree.WriteFile(u"plexu-projects.ini"_s, kCustomTable);
    TSettings settings = ReadSettings(TSettingsLocation{path}, fs);
    ASSERT_EQ(settings.Status, TSettingsStatus::Read);

    ASSERT_TRUE(QFile::resize(path, kHugeSize));
    settings.PlatformPath = u"/chosen/"_s;
    try {
        WriteSettings(settings, fs);
        FAIL() << "shut-down said nothing";
    } catch (const TSettingsWriteError& e) {
        EXPECT_EQ(e.Message(), u"Cannot write the settings file \"%1\". It is larger than 4 MiB. "
                               u"The chosen folders were not saved."_s.arg(path));
    }
    EXPECT_EQ(QFileInfo(path).size(), kHugeSize);
}

struct TUndecodableCase
{
    friend void PrintTo(const TUndecodableCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QByteArray Bytes;
};

class SettingsUndecodable : public testing::TestWithParam<TUndecodableCase>
{};

// Start-up behaves as if there were no file, down to an empty platform folder where the bytes name
// one. Unlike an unreadable file, which shut-down passes over in silence, this one makes it throw.
TEST_P(SettingsUndecodable, ReadsAsAbsentAndIsLeftByteForByteWithAMessage)
{
    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    const QString path = tree.Path(u"plexu-projects.ini"_s);
    tree.WriteFile(u"plexu-projects.ini"_s, GetParam().Bytes);

    TFMainCore core{frontEnd, fs};
    core.InitState();
    TSettings settings = ReadSettings(TSettingsLocation{path}, fs);
    EXPECT_EQ(settings.Status, TSettingsStatus::Undecodable);
    PutSettingsIntoCore(settings, core);
    EXPECT_EQ(core.FwStart().sFwStart(), BuiltInFwStartTable());
    EXPECT_EQ(core.Catalogue().PlatformPath(), QString());

    core.Catalogue().SetPlatformPath(u"/chosen/"_s);
    TakeSettingsFromCore(core, settings);
    try {
        WriteSettings(settings, fs);
        FAIL() << "shut-down said nothing";
    } catch (const TSettingsWriteError& e) {
        EXPECT_EQ(e.Message(),
                  u"The settings file \"%1\" is not text in a known encoding (UTF-8, or UTF-16 "
                  u"with a byte-order mark). It was left as it is, and the chosen folders were "
                  u"not saved."_s.arg(path));
    }
    EXPECT_EQ(tree.ReadFile(u"plexu-projects.ini"_s), GetParam().Bytes);
}

// The UTF-16 rows give their length because a plain literal would end at its first NUL. Nine bytes
// are the mark, three units and half a unit; D800 is a high surrogate that needs a low one after
// it. E9 opens a three-byte sequence in UTF-8, but a slash follows; E2 82 lacks its third byte; ED
// A0 80 would be U+D800, which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsUndecodable,
    testing::Values(
        TUndecodableCase{"utf16_of_odd_length", QByteArray("\xFF\xFE[\0F\0]\0\n", 9)},
        TUndecodableCase{"utf16_with_an_unpaired_surrogate",
                         QByteArray("\xFF\xFE[\0\x00\xD8]\0\n\0", 10)},
        TUndecodableCase{"utf16_ending_in_a_high_surrogate", QByteArray("\xFF\xFEx\0\x00\xD8", 6)},
        TUndecodableCase{"bytes_that_are_no_utf8",
                         "[FMain]\nPlatformPath=/caf\xE9/\n[FW_START]\nFF810000=\n"},
        TUndecodableCase{"utf8_with_mark_and_a_cut_sequence", "\xEF\xBB\xBF[FMain]\nx=\xE2\x82"},
        TUndecodableCase{"encoded_surrogate", "[FMain]\nx=\xED\xA0\x80\n"}),
    [](const testing::TestParamInfo<TUndecodableCase>& info) {
        return std::string(info.param.Name);
    });

TEST(SettingsLink, IsWrittenThroughAndStaysALink)
{
    TFixtureTree tree;
    TDefaultFileSystem fs;
    tree.WriteFile(u"dotfiles/plexu.ini"_s, "[FMain]\nPlatformPath=/old/\n" + kCustomTable);
    // A relative link to a relative link, as people make them.
    const QString link = tree.Path(u"bin/plexu-projects.ini"_s);
    tree.MakeFolder(u"bin"_s);
    // A relative target counts from the folder that holds the link: bin/plexu-projects.ini leads
    // to bin/../middle, and middle to dotfiles/plexu.ini below the root. Resolving the second step
    // from bin would miss the file.
    ASSERT_EQ(::symlink("dotfiles/plexu.ini", QFile::encodeName(tree.Path(u"middle"_s))), 0);
    ASSERT_EQ(::symlink("../middle", QFile::encodeName(link)), 0);

    TSettings settings = ReadSettings(TSettingsLocation{link}, fs);
    ASSERT_EQ(settings.Status, TSettingsStatus::Read);
    settings.PlatformPath = u"/new/"_s;
    WriteSettings(settings, fs);

    // Renaming a new file onto the link's own path would replace the link by a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(tree.Path(u"middle"_s)).isSymLink());
    // ProjectPath was missing and is added empty after the key that was there; the table follows
    // byte for byte.
    EXPECT_EQ(tree.ReadFile(u"dotfiles/plexu.ini"_s),
              "[FMain]\nPlatformPath=/new/\nProjectPath=\n" + kCustomTable);
    EXPECT_EQ(QDir(tree.Path(u"bin"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u"plexu-projects.ini"_s});
}

} // namespace
