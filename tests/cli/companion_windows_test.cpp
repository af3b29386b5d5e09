// Windows paths wherever the companion shows or stores one, however the user typed the
// folders: "/" as many Windows programs accept it, a relative folder, a trailing separator.
#include "capturedrun.h"
#include "companion.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"

#include <QDir>

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The platform folder is given with "/" and no separator at its end, the project folder as the
// relative "projects/". Both must come out absolute, with backslashes and one at the end.
TEST(CompanionOnWindows, LogAndWorkDirLinesCarryBackslashPathsEndingInABackslash)
{
    TFixtureTree tree;
    tree.WriteFile(u"platform/sx220/sub/100c/PRIMARY.BIN"_s, TFixtureTree::Dump(64, "dry"));
    tree.MakeFolder(u"projects"_s);
    tree.WriteFile(u"plexu.ini"_s, QByteArray());
    TDefaultFileSystem fs;

    // These two are the expected forms. They are not what is passed to the run.
    const QString platform = tree.Path(u"platform\\"_s);
    const QString projects = tree.Path(u"projects\\"_s);
    ASSERT_EQ(platform.mid(1, 2), u":\\"_s) << "a drive letter";
    const QString oldCurrent = QDir::currentPath();
    // The relative "projects/" is resolved against the current folder, so that has to be the
    // fixture's root.
    ASSERT_TRUE(QDir::setCurrent(tree.Root()));
    const TCapturedRun run =
        RunCaptured({u"--settings"_s, tree.Path(u"plexu.ini"_s), u"--platform"_s,
                     QDir::fromNativeSeparators(tree.Path(u"platform"_s)), u"--projects"_s,
                     u"projects/"_s, u"--all"_s},
                    tree.Path(u"bin/plexu-projects-cli.exe"_s), fs);
    // Restored before the first ASSERT on the run, which would leave the test at once and the
    // whole process in the fixture's folder.
    QDir::setCurrent(oldCurrent);

    ASSERT_EQ(run.Status, 0) << run.ErrText().toStdString();
    const QStringList lines = run.OutLines();
    EXPECT_TRUE(lines.contains(u"Platform Root: "_s + platform)) << run.Out.toStdString();
    EXPECT_TRUE(lines.contains(u"Plexu Projects: "_s + projects)) << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains('/')) << run.Out.toStdString();
    // The root already ends in a backslash, so the dump's folder is appended without another. The
    // line itself ends in CR LF.
    EXPECT_TRUE(tree.ReadFile(u"projects/sx220_100c.prj"_s)
                    .startsWith("WORKDIR," + (platform + u"sx220\\sub\\100c\\\r\n"_s).toUtf8()))
        << tree.ReadFile(u"projects/sx220_100c.prj"_s).toStdString();
}

} // namespace
