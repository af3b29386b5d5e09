#include "fixturetree.h"

#include <QFile>
#include <QProcess>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TProcessRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

TProcessRun RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return TProcessRun{process.exitCode(), process.readAllStandardOutput(),
                       process.readAllStandardError()};
}

// The real program, copied into the fixture so that its settings beside it are the test's.
class CompanionProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.MakeFolder(u"bin"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLEXU_CLI_EXECUTABLE), Program()));
    }

    QString Program() const { return tree.Path(u"bin/plexu-projects-cli"_s); }

    TFixtureTree tree;
};

TEST_F(CompanionProcess, ReadsTheSettingsBesideItAndKeepsTheStreamsApart)
{
    tree.WriteFile(u"platform/sx220/sub/100c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.WriteFile(u"platform/zz/sub/1/PRIMARY.BIN"_s, TFixtureTree::Dump(64));
    tree.MakeFolder(u"projects"_s);
    const QByteArray settings = "[FMain]\nPlatformPath=" + tree.Path(u"platform/"_s).toUtf8() +
                                "\nProjectPath=" + tree.Path(u"projects/"_s).toUtf8() + "\n";
    tree.WriteFile(u"bin/plexu-projects.ini"_s, settings);

    const TProcessRun run = RunProgram(Program(), {u"--all"_s});
    EXPECT_EQ(run.Status, 1) << "one dump has no marker";
    EXPECT_EQ(run.Err, QByteArray());
    EXPECT_TRUE(run.Out.startsWith("Firmware Start Addresses (Built-in):\n")) << run.Out.data();
    EXPECT_TRUE(run.Out.contains("\nCount Firms: 2\n")) << run.Out.data();
    EXPECT_TRUE(
        run.Out.contains("\nWrite Projectfile: sx220_100c.prj [os: dry; start: 0xFF000000]\n"));
    EXPECT_TRUE(run.Out.endsWith("\nFiles ERROR: 1\n")) << run.Out.data();
    EXPECT_FALSE(run.Out.contains('\r'));
    EXPECT_TRUE(tree.Exists(u"projects/sx220_100c.prj"_s));
    EXPECT_EQ(tree.ReadFile(u"bin/plexu-projects.ini"_s), settings);
}

TEST_F(CompanionProcess, VersionAndUsageError)
{
    const TProcessRun version = RunProgram(Program(), {u"--version"_s});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, QByteArray("plexu-projects-cli 1.3\n"));

    const TProcessRun wrong = RunProgram(Program(), {u"--bogus"_s});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, QByteArray());
    EXPECT_TRUE(wrong.Err.startsWith("plexu-projects-cli: unknown option --bogus\n"));
}

} // namespace
