// Faults as the window's user meets them: a message box that names the file and the cause,
// files left whole, and a window that goes on working.
#include "base/errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fs/filesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// The system's own wording for an error number, so that the expected text matches the machine's
// language.
QString Reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A disk that fills up, and memory that runs out while project files are read: neither can be
// made to happen on demand.
class TFaultyFileSystem : public TFillingDiskFileSystem
{
public:
    // A plain flag, to be changed only while no work is running: the tests set it before a click
    // and clear it after WaitForWork.
    bool ExhaustMemory = false;

    // Fails before anything is read; otherwise the read goes through to the base class unchanged.
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (ExhaustMemory)
            throw std::bad_alloc();
        return TFillingDiskFileSystem::ReadAll(path, stamp, limit);
    }
};

// One camera whose project file is outdated, so there is always something to update. Tests open
// the window with a healthy file system and bring in the fault afterwards.
class MainWindowFaults : public testing::Test
{
protected:
    void SetUp() override
    {
        TMessageBox::SetRecordOnly(true);
        TMessageBox::Recorded().clear();
        tree.WriteFile(u"fw/cam1/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "vx"));
        tree.WriteFile(u"prj/cam1_v1.prj"_s, Outdated());
        tree.WriteFile(u"bin/plexu-projects.ini"_s,
                       u"[FMain]\r\nPlatformPath=%1\r\nProjectPath=%2\r\n"_s
                           .arg(tree.Path(u"fw/"_s), tree.Path(u"prj/"_s))
                           .toUtf8());
    }
    void TearDown() override { TMessageBox::SetRecordOnly(false); }

    // The SEARCH range FF810000 to FF81001F spans 32 bytes, but the dump has 64 and would end at
    // FF81003F. That difference is the "Firm Size" reason.
    QByteArray Outdated() const
    {
        return "WORKDIR," + tree.Path(u"fw/cam1/sub/v1/"_s).toUtf8() +
               "\r\nSEGMENT,C,ROM,FF810000,PRIMARY.BIN\r\nSEARCH,FF810000,FF81001F,U,N\r\nXREF\r\n";
    }
    std::unique_ptr<TFMain> Open()
    {
        return std::make_unique<TFMain>(tree.Path(u"bin/plexu-projects"_s), fs);
    }
    // The recorded text starts with the window's title, so the expected text needs it too.
    QString Box(const QString& text) const
    {
        return u"Generate Plexu-Projects for Tessamo [V1.3]: "_s + text;
    }

    TFixtureTree tree;
    TFaultyFileSystem fs;
};

TEST_F(MainWindowFaults, FullDiskDuringUpdateShowsTheFileAndTheCause)
{
    auto window = Open();
    // Enabled without a click, so opening the window has already read the settings and compared
    // the files.
    ASSERT_TRUE(window->BUpdate->isEnabled());
    // Too little for the project file, so the write fails partway and not at its start.
    fs.DiskLeft = 20;
    window->BUpdateClick();
    window->WaitForWork();
    const QString path = tree.Path(u"prj/cam1_v1.prj"_s);
    EXPECT_EQ(TMessageBox::Recorded(),
              QStringList{Box(u"Cannot create file \"%1\". %2"_s.arg(path, Reason(ENOSPC)))});
    // The old file must survive byte for byte. The listing below includes hidden files, so that a
    // temporary file left behind would be noticed too.
    EXPECT_EQ(tree.ReadFile(u"prj/cam1_v1.prj"_s), Outdated());
    EXPECT_EQ(QDir(tree.Path(u"prj"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"cam1_v1.prj"_s});

    // Takes the limit away. The refresh that follows must find the entry still outdated, and the
    // second update must then succeed.
    fs.DiskLeft = -1;
    window->BTestFolderClick();
    window->WaitForWork();
    EXPECT_TRUE(window->LogLines().contains(u"   [1]: cam1_v1 [Firm Size]"_s));
    EXPECT_TRUE(window->BUpdate->isEnabled()) << "the window goes on working";
    window->BUpdateClick();
    window->WaitForWork();
    EXPECT_EQ(window->LogLines().constLast(), u"Files ERROR: 0"_s);
}

TEST_F(MainWindowFaults, MemoryThatRunsOutIsToldInWords)
{
    auto window = Open();
    fs.ExhaustMemory = true;
    window->BTestFolderClick();
    window->WaitForWork();
    // The exception has to arrive as a message and not end the program; no file is named, as none
    // is at fault.
    EXPECT_EQ(TMessageBox::Recorded(), QStringList{Box(u"Out of memory."_s)});
    fs.ExhaustMemory = false;
    window->BTestFolderClick();
    window->WaitForWork();
    EXPECT_TRUE(window->BUpdate->isEnabled()) << "the window goes on working";
}

TEST_F(MainWindowFaults, SettingsThatCannotBeWrittenAtCloseAreReportedByName)
{
    auto window = Open();
    const QByteArray before = tree.ReadFile(u"bin/plexu-projects.ini"_s);
    // Fewer bytes than the settings file needs, so saving it at close fails.
    fs.DiskLeft = 10;
    window->close();
    const QString ini = tree.Path(u"bin/plexu-projects.ini"_s);
    ASSERT_EQ(TMessageBox::Recorded().size(), 1);
    EXPECT_TRUE(TMessageBox::Recorded().front().contains(ini));
    EXPECT_TRUE(TMessageBox::Recorded().front().contains(Reason(ENOSPC)))
        << TMessageBox::Recorded().front().toStdString();
    // The earlier settings stay complete, and again no partial file remains beside them.
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), before);
    EXPECT_EQ(QDir(tree.Path(u"bin"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"plexu-projects.ini"_s});
}

} // namespace
