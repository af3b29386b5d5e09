// The Windows back end on what Windows (or Wine) does: replacing a file that others hold
// open, a file a second program holds with no sharing, read-only files, paths past the
// classic limit of 260 characters, names that differ only in letter case, and the hidden and
// system attributes of listings.
#include "base/errors.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"

#include <QDir>
#include <QProcess>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <windows.h>
// The back end's method, not the Win32 macro of that name.
#undef DeleteFile

using namespace Qt::StringLiterals;

namespace {

QStringList Names(const TFolderListing& listing)
{
    QStringList names;
    for (const TDirEntry& e : listing.Entries)
        names.append(e.Name);
    return names;
}

// Everything in the folder, hidden files (a save's temporary one) included.
QStringList AllFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

std::wstring Wide(const QString& path)
{
    return path.toStdWString();
}

// The helper is built beside the test program.
QString HoldFileProgram()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const QString path = QString::fromWCharArray(self, int(length));
    return path.left(path.lastIndexOf(u'\\') + 1) + u"holdfile.exe"_s;
}

TEST(WindowsFiles, Win32CodesFallIntoTheirKinds)
{
    const struct
    {
        DWORD Code;
        TFaultKind Kind;
    } rows[] = {
        {ERROR_FILE_NOT_FOUND, TFaultKind::NotFound},
        {ERROR_PATH_NOT_FOUND, TFaultKind::NotFound},
        {ERROR_DIRECTORY, TFaultKind::NotAFolder},
        {ERROR_ACCESS_DENIED, TFaultKind::Permission},
        {ERROR_WRITE_PROTECT, TFaultKind::Permission},
        {ERROR_CRC, TFaultKind::Io},
        {ERROR_IO_DEVICE, TFaultKind::Io},
        {ERROR_DISK_FULL, TFaultKind::NoSpace},
        {ERROR_HANDLE_DISK_FULL, TFaultKind::NoSpace},
        {ERROR_TOO_MANY_OPEN_FILES, TFaultKind::TooManyOpenFiles},
        {ERROR_FILENAME_EXCED_RANGE, TFaultKind::NameTooLong},
        {ERROR_CANT_RESOLVE_FILENAME, TFaultKind::Loop},
        {ERROR_SHARING_VIOLATION, TFaultKind::SharingViolation},
        {ERROR_LOCK_VIOLATION, TFaultKind::SharingViolation},
        {ERROR_INVALID_PARAMETER, TFaultKind::Other},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(KindOfWin32(row.Code), row.Kind) << row.Code;
        const TFileFault fault = Win32Fault(u"f"_s, row.Code);
        EXPECT_EQ(fault.Source, TCodeSource::Win32) << row.Code;
        EXPECT_EQ(fault.Reason, WindowsReason(row.Code)) << row.Code;
    }
}

TEST(WindowsFiles, AReplaceIsOneStepAlsoWhileAReaderHoldsTheFile)
{
    TFixtureTree tree;
    tree.WriteFile(u"a_1.prj"_s, "old content\r\n");
    TDefaultFileSystem fs;
    fs.SaveFile(tree.Path(u"a_1.prj"_s), "new content\r\n");
    EXPECT_EQ(tree.ReadFile(u"a_1.prj"_s), "new content\r\n");
    EXPECT_NO_THROW(fs.FlushToDisk(tree.Root()));

    // A reader that shares everything, as the disassembler's file loading does. Windows
    // replaces the file under it; Wine refuses. Either way the reader keeps what it opened
    // whole, and the file is the old one or the new one, never a mix nor missing.
    const HANDLE reader = CreateFileW(Wide(tree.Path(u"a_1.prj"_s)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    bool replaced = true;
    try {
        fs.SaveFile(tree.Path(u"a_1.prj"_s), "newer content\r\n");
    } catch (const TFileCreateError& e) {
        replaced = false;
        EXPECT_TRUE(e.Message().contains(tree.Path(u"a_1.prj"_s))) << e.Message().toStdString();
    }
    char buffer[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &got, nullptr));
    CloseHandle(reader);
    EXPECT_EQ(QByteArray(buffer, int(got)), "new content\r\n");
    EXPECT_EQ(tree.ReadFile(u"a_1.prj"_s), replaced ? "newer content\r\n" : "new content\r\n");
    EXPECT_EQ(AllFiles(tree.Root()), QStringList{u"a_1.prj"_s}) << "no temporary file is left";
}

// A second process, so that the sharing rules apply as between two programs.
class HeldBySecondProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.WriteFile(u"a_1.prj"_s, "held content\r\n");
        holder.start(HoldFileProgram(), {tree.Path(u"a_1.prj"_s)});
        ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.errorString().toStdString();
        ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");
    }
    void TearDown() override
    {
        holder.closeWriteChannel();
        holder.waitForFinished(60000);
    }

    TFixtureTree tree;
    TDefaultFileSystem fs;
    QProcess holder;
};

TEST_F(HeldBySecondProgram, EveryAccessFailsNamingTheFileAndNothingIsLost)
{
    const QString path = tree.Path(u"a_1.prj"_s);
    const auto expectNamed = [&path](const TPlatformError& e) {
        EXPECT_TRUE(e.Message().contains(u'"' + path + u'"')) << e.Message().toStdString();
    };
    try {
        fs.SaveFile(path, "new content\r\n");
        ADD_FAILURE() << "a held file was replaced";
    } catch (const TFileCreateError& e) {
        expectNamed(e);
    }
    try {
        fs.ReadAll(path);
        ADD_FAILURE() << "a held file was read";
    } catch (const TFileOpenError& e) {
        expectNamed(e);
    }
    try {
        fs.DeleteFile(path);
        ADD_FAILURE() << "a held file was deleted";
    } catch (const TFileDeleteError& e) {
        expectNamed(e);
    }

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(tree.ReadFile(u"a_1.prj"_s), "held content\r\n");
    EXPECT_EQ(AllFiles(tree.Root()), QStringList{u"a_1.prj"_s}) << "no temporary file is left";
}

TEST(WindowsFiles, AReadOnlyFileIsNeitherReplacedNorDeleted)
{
    TFixtureTree tree;
    tree.WriteFile(u"a_1.prj"_s, "kept\r\n");
    const QString path = tree.Path(u"a_1.prj"_s);
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    TDefaultFileSystem fs;
    EXPECT_THROW(fs.SaveFile(path, "new\r\n"), TFileCreateError);
    EXPECT_THROW(fs.DeleteFile(path), TFileDeleteError);
    EXPECT_EQ(tree.ReadFile(u"a_1.prj"_s), "kept\r\n");
    SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(AllFiles(tree.Root()), QStringList{u"a_1.prj"_s});
}

TEST(WindowsFiles, PathsPastTheClassicLimitWork)
{
    TFixtureTree tree;
    QString relative = u"platform"_s;
    while (tree.Path(relative).size() < 300)
        relative += u"\\folder_with_a_long_name_0123456789"_s;
    TDefaultFileSystem fs;
    const QString folder = tree.Path(relative) + u'\\';
    fs.MakeFolders(folder);
    const QString file = folder + u"camera_with_a_long_name_100a.prj"_s;
    ASSERT_GT(file.size(), 300);

    fs.SaveFile(file, "first\r\n");
    fs.SaveFile(file, "second\r\n");
    EXPECT_EQ(fs.ReadAll(file), "second\r\n");
    EXPECT_TRUE(fs.FolderExists(folder));
    EXPECT_EQ(Names(fs.ListFolder(folder, false)),
              QStringList{u"camera_with_a_long_name_100a.prj"_s});
    char head[6] = {};
    EXPECT_EQ(fs.ReadHead(file, head, 6), 6);
    EXPECT_NO_THROW(fs.FlushToDisk(folder));
    EXPECT_TRUE(fs.DeleteFile(file));
    EXPECT_FALSE(fs.DeleteFile(file));
}

TEST(WindowsFiles, NamesThatDifferOnlyInCaseAreOneFile)
{
    TFixtureTree tree;
    tree.WriteFile(u"Cam_100a.prj"_s, "old\r\n");
    TDefaultFileSystem fs;
    fs.SaveFile(tree.Path(u"CAM_100A.PRJ"_s), "new\r\n");
    const QStringList files = AllFiles(tree.Root());
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_EQ(fs.ReadAll(tree.Path(u"cam_100a.prj"_s)), "new\r\n");

    // A save that must create its file finds the name taken whatever its case.
    {
        TStagedSave save = fs.StageSave(tree.Path(u"cam_100A.prj"_s), "newer\r\n");
        save.SetCondition({TSaveCondition::TKind::Absent, {}});
        EXPECT_THROW(fs.CommitSave(save), TFileChangedError);
    }
    EXPECT_EQ(fs.ReadAll(tree.Path(u"Cam_100a.prj"_s)), "new\r\n");

    EXPECT_TRUE(fs.DeleteFile(tree.Path(u"cAM_100a.Prj"_s)));
    EXPECT_TRUE(AllFiles(tree.Root()).isEmpty());
}

TEST(WindowsFiles, ListingsLeaveOutHiddenAndSystemEntriesOnlyUnlessAskedFor)
{
    TFixtureTree tree;
    // Wine marks names that begin with "." hidden too, Windows does not: none here.
    for (const char16_t* name : {u"plain", u"hidden", u"system"})
        tree.MakeFolder(QString::fromUtf16(name));
    tree.WriteFile(u"hidden.prj"_s, "x");
    ASSERT_TRUE(SetFileAttributesW(Wide(tree.Path(u"hidden"_s)).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(Wide(tree.Path(u"system"_s)).c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(
        SetFileAttributesW(Wide(tree.Path(u"hidden.prj"_s)).c_str(), FILE_ATTRIBUTE_HIDDEN));
    TDefaultFileSystem fs;
    EXPECT_EQ(Names(fs.ListFolder(tree.Root(), false)), QStringList{u"plain"_s});
    EXPECT_EQ(Names(fs.ListFolder(tree.Root(), true)),
              (QStringList{u"hidden"_s, u"hidden.prj"_s, u"plain"_s, u"system"_s}));
}

} // namespace
