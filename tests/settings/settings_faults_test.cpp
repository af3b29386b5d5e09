// A settings file that cannot be written at shut-down, and one far larger than people write:
// the message names the file and the cause, the previous settings stay whole, the core keeps
// working, and a table of ten thousand entries comes through reading and writing intact.
#include "coresettings.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/fileerrors.h"
#include "recordingfrontend.h"
#include "settingsfile.h"
#include "starttable/fwstarttable.h"

#include <QDir>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Start-up and shut-down as far as the settings go.
TSettings LoadInto(TFMainCore& core, const QString& path)
{
    const TSettings settings = ReadSettings(TSettingsLocation{path}, core.Context().FileSystem());
    PutSettingsIntoCore(settings, core);
    return settings;
}

void Store(const TFMainCore& core, TSettings& settings)
{
    TakeSettingsFromCore(core, settings);
    WriteSettings(settings, core.Context().FileSystem());
}

// A disk that fills up after a few bytes, or a read-only file system, which root cannot be
// given on demand.
class TFaultyFileSystem : public TFillingDiskFileSystem
{
public:
    TStagedSave StageSave(const QString& path, const QByteArray& content) override
    {
        if (ReadOnly)
            throw CreateFileError(ErrnoFault(path, EROFS));
        return TFillingDiskFileSystem::StageSave(path, content);
    }

    bool ReadOnly = false;
};

enum class TFault
{
    DiskFull,
    FolderRemoved,
    ReadOnly,
};

struct TFaultCase
{
    friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    TFault Fault;
    int Errno;
};

class SettingsFault : public testing::TestWithParam<TFaultCase>
{
protected:
    SettingsFault()
    {
        tree.WriteFile(u"plat/cam/sub/fw1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.MakeFolder(u"prj"_s);
        tree.WriteFile(u"conf/plexu-projects.ini"_s, OldSettings());
    }

    QByteArray OldSettings() const
    {
        return "[FMain]\nPlatformPath=" + tree.Path(u"plat/"_s).toUtf8() +
               "\nProjectPath=/old/\n[FW_START]\nFF810000=\nFF000000=cam\n[Other]\nkeep=1\n";
    }
    QString IniPath() const { return tree.Path(u"conf/plexu-projects.ini"_s); }

    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TFaultyFileSystem fs;
    TFMainCore core{frontEnd, fs};
};

TEST_P(SettingsFault, ShutDownThatCannotWriteKeepsThePreviousSettings)
{
    core.InitState();
    TSettings settings = LoadInto(core, IniPath());
    core.Catalogue().SetProjectPath(tree.Path(u"prj/"_s));

    switch (GetParam().Fault) {
    case TFault::DiskFull:
        fs.DiskLeft = 16;
        break;
    case TFault::FolderRemoved:
        ASSERT_TRUE(QDir(tree.Path(u"conf"_s)).removeRecursively());
        break;
    case TFault::ReadOnly:
        fs.ReadOnly = true;
        break;
    }
    try {
        Store(core, settings);
        FAIL() << "the failed write went unnoticed";
    } catch (const TSettingsWriteError& e) {
        EXPECT_TRUE(e.Message().contains(IniPath())) << e.Message().toStdString();
        // Windows words a folder that is gone itself, not as the C library does.
        const bool windowsWords = kPathSep == u'\\' && GetParam().Fault == TFault::FolderRemoved;
        if (!windowsWords) {
            EXPECT_TRUE(e.Message().contains(Reason(GetParam().Errno)))
                << e.Message().toStdString();
        }
    }
    const QStringList expected = GetParam().Fault == TFault::FolderRemoved
                                     ? QStringList()
                                     : QStringList{u"plexu-projects.ini"_s};
    EXPECT_EQ(QDir(tree.Path(u"conf"_s)).entryList(QDir::Files | QDir::Hidden), expected)
        << "no temporary file is left behind";
    if (GetParam().Fault != TFault::FolderRemoved) {
        EXPECT_EQ(tree.ReadFile(u"conf/plexu-projects.ini"_s), OldSettings());
    }

    // The state is untouched: a refresh works, and once the fault is gone the write goes through.
    core.Catalogue().TestFolders();
    EXPECT_TRUE(frontEnd.Log.contains(u"Count Firms: 1"_s))
        << frontEnd.Log.join(u'\n').toStdString();
    fs.DiskLeft = -1;
    fs.ReadOnly = false;
    tree.MakeFolder(u"conf"_s);
    Store(core, settings);
    TFMainCore next{frontEnd, fs};
    LoadInto(next, IniPath());
    EXPECT_EQ(next.Catalogue().ProjectPath(), tree.Path(u"prj/"_s));
    EXPECT_EQ(next.FwStart().sFwStart(), core.FwStart().sFwStart());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFault,
    testing::Values(TFaultCase{"disk_full_mid_save", TFault::DiskFull, ENOSPC},
                    TFaultCase{"folder_removed", TFault::FolderRemoved, ENOENT},
                    TFaultCase{"read_only_file_system", TFault::ReadOnly, EROFS}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

TEST(SettingsLarge, TenThousandTableEntriesReadWriteAndMatch)
{
    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    QByteArray ini = "[FW_START]\nFF810000=\n";
    QStringList expected{u"FF810000="_s};
    for (int i = 0; i < 10000; ++i) {
        // Every tenth entry has no valid name and is dropped on reading.
        const QString name =
            i % 10 == 9 ? u"zz%1"_s.arg(i) : u"%1"_s.arg(i + 0x1000, 8, 16, QLatin1Char('0'));
        ini += name.toUtf8() + "= CAM" + QByteArray::number(i) + "_ , x" + QByteArray::number(i) +
               "\n";
        if (i % 10 != 9)
            expected.append(name + u"=cam%1_,x%1"_s.arg(i));
    }
    tree.WriteFile(u"plexu-projects.ini"_s, ini);

    TFMainCore core{frontEnd, fs};
    core.InitState();
    TSettings settings = LoadInto(core, tree.Path(u"plexu-projects.ini"_s));
    ASSERT_EQ(core.FwStart().sFwStart().size(), 9001);
    EXPECT_EQ(core.FwStart().sFwStart(), expected);
    EXPECT_EQ(core.FwStart().FindFwStartIndex(u"cam7777_fw1.prj"_s), 7001)
        << "the 7001st valid entry";
    EXPECT_EQ(core.FwStart().FindFwStartIndex(u"other_fw1.prj"_s), 0);

    // Written anew, as a table the run changed would be.
    core.FwStart().MarkFwStartChanged();
    Store(core, settings);
    TFMainCore next{frontEnd, fs};
    LoadInto(next, core.Settings().IniFileName());
    EXPECT_EQ(next.FwStart().sFwStart(), expected);
}

TEST(SettingsStrange, ValueThatBeginsWithAByteOrderMarkSurvivesRestarts)
{
    // Dropping the mark would bare the blank behind it, which the next start trims away.
    TFixtureTree tree;
    TRecordingFrontEnd frontEnd;
    TDefaultFileSystem fs;
    tree.WriteFile(u"plexu-projects.ini"_s,
                   "[FMain]\nPlatformPath=\xEF\xBB\xBF b\n[FW_START]\n\xEF\xBB\xBF x=\n");
    for (int start = 0; start < 3; ++start) {
        TFMainCore core{frontEnd, fs};
        core.InitState();
        TSettings settings = LoadInto(core, tree.Path(u"plexu-projects.ini"_s));
        EXPECT_EQ(core.Catalogue().PlatformPath(), u"\uFEFF b"_s) << "start " << start;
        EXPECT_EQ(core.FwStart().sFwStart(), QStringList{u"\uFEFF x="_s}) << "start " << start;
        Store(core, settings);
    }
}

} // namespace
