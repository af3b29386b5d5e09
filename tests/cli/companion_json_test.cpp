// The companion's --json report and its --only selection.
#include "base/errors.h"
#include "base/paths.h"
#include "capturedrun.h"
#include "companion.h"
#include "companionoptions.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "work/stoprequest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <string_view>

#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The dumps of camera "locked" cannot be opened; once Vanish is set, the head of camera
// "miss"'s dump reads as gone, as if it went between the scan and the batch.
class TLockedFileSystem : public TDefaultFileSystem
{
public:
    // Gives -1 for the vanished dump instead of throwing. SizeIfFile and ReadAll do not look at
    // Vanish and still answer for it.
    qint64 ReadHead(const QString& path, char* buffer, qint64 len) const override
    {
        // The separators on both sides tie the match to the camera's folder, so the project file
        // miss_v1.prj is not hit. NativePath puts the pattern in the form that the paths have on
        // this system.
        if (Vanish && path.contains(NativePath(u"/miss/"_s)))
            return -1;
        return TDefaultFileSystem::ReadHead(path, buffer, len);
    }
    // Locking covers the size and the whole content, the two calls that throw here; ReadHead has
    // no such check. The word "Locked" in the message is looked for later, in the reason of the
    // start check.
    qint64 SizeIfFile(QStringView path) const override
    {
        if (path.contains(NativePath(u"/locked/"_s)))
            throw TFileOpenError(u"Cannot open file \"%1\". Locked."_s.arg(path));
        return TDefaultFileSystem::SizeIfFile(path);
    }
    QByteArray ReadAll(QStringView path, TFileStamp* stamp = nullptr,
                       qint64 limit = -1) const override
    {
        if (path.contains(NativePath(u"/locked/"_s)))
            throw TFileOpenError(u"Cannot open file \"%1\". Locked."_s.arg(path));
        return TDefaultFileSystem::ReadAll(path, stamp, limit);
    }
    bool Vanish = false;
};

// state, reason and scan_state of each entry, by project file name.
using TStates = std::map<QString, QStringList>;

// GoogleTest builds this fixture anew for each test, so a test may move folders or set Vanish
// without putting things back for the next one.
class CompanionJson : public testing::Test
{
protected:
    // A tree with an entry in each state a scan gives: "cur" up to date, "outd" with a grown
    // dump, "miss" and "bad" (a dump without a marker) missing, "orph" an orphan, "locked" a
    // dump that cannot be read and, on Unix, "held" whose project file is a link that leads
    // nowhere.
    CompanionJson()
    {
        tree.WriteFile(u"plexu.ini"_s, QByteArray());
        for (const char* camera : {"cur", "outd", "miss", "locked", "held"}) {
            // Without a link to hold its project file, "held" would be one more missing file.
            if (!HasHeld() && camera == std::string_view("held"))
                continue;
            tree.WriteFile(u"platform/%1/sub/v1/PRIMARY.BIN"_s.arg(QLatin1StringView(camera)),
                           TFixtureTree::Dump(64, "dry"));
        }
        tree.WriteFile(u"platform/bad/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(64));
        tree.MakeFolder(u"projects"_s);
        // Gives "cur" and "outd" their project files, selecting one by camera name and the other
        // by camera and version. It has to come before the dump of "outd" grows from 64 to 128: a
        // project file made afterwards would fit the new size and the entry would not be outdated.
        Run({u"--all"_s, u"--only"_s, u"cur"_s, u"--only=outd_v1"_s});
        EXPECT_TRUE(tree.Exists(u"projects/cur_v1.prj"_s));
        EXPECT_TRUE(tree.Exists(u"projects/outd_v1.prj"_s));
        tree.WriteFile(u"platform/outd/sub/v1/PRIMARY.BIN"_s, TFixtureTree::Dump(128, "dry"));
        tree.WriteFile(u"projects/orph_v1.prj"_s, "XREF\r\n");
#ifndef _WIN32
        EXPECT_EQ(::symlink("/nonexistent/plexu/held_v1.prj",
                            QFile::encodeName(tree.Path(u"projects/held_v1.prj"_s)).constData()),
                  0);
#endif
    }

    // Puts the fixed options first and the caller's after them. All folders lie in the test's own
    // tree, and the settings file is an empty one, so the settings of the machine's user play no
    // part.
    TCapturedRun Run(const QStringList& arguments)
    {
        return RunCaptured(QStringList{u"--settings"_s, tree.Path(u"plexu.ini"_s), u"--platform"_s,
                                       tree.Path(u"platform"_s), u"--projects"_s,
                                       tree.Path(u"projects"_s), u"--no-progress"_s} +
                               arguments,
                           tree.Path(u"bin/plexu-projects-cli"_s), fs);
    }

    // The report of a run with --json, which is all that standard output holds.
    QJsonObject Report(const QStringList& arguments, int status)
    {
        // The checks in this helper are of the EXPECT kind, since ASSERT cannot be used in a
        // function that returns a value. If the output is not valid JSON, an empty object comes
        // back and the caller's own checks run on it.
        const TCapturedRun run = Run(arguments + QStringList{u"--json"_s});
        EXPECT_EQ(run.Status, status) << run.ErrText().toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(document.isObject());
        return document.object();
    }

    // An absent or null reason becomes an empty string, which is why the expected tables can write
    // {} for it. Two entries with the same project file would fall together into one here; the
    // entry count in the summary is what tells them apart.
    static TStates States(const QJsonObject& report)
    {
        TStates states;
        for (const QJsonValue& value : report[u"entries"_s].toArray()) {
            const QJsonObject entry = value.toObject();
            states[entry[u"project_file"_s].toString()] = {entry[u"state"_s].toString(),
                                                           entry[u"reason"_s].toString(),
                                                           entry[u"scan_state"_s].toString()};
        }
        return states;
    }

    // Fails the test but still returns an object when the name is not found, so that the caller's
    // lookups give empty values and do not crash.
    static QJsonObject Entry(const QJsonObject& report, const QString& prjFN)
    {
        for (const QJsonValue& value : report[u"entries"_s].toArray())
            if (value[u"project_file"_s].toString() == prjFN)
                return value.toObject();
        ADD_FAILURE() << prjFN.toStdString() << " is not reported";
        return {};
    }

    // A function and not a macro, so that the code for both cases is compiled on each platform and
    // only the expected values differ.
    static bool HasHeld()
    {
#ifdef _WIN32
        return false;
#else
        return true;
#endif
    }

    TFixtureTree tree;
    TLockedFileSystem fs;
};

TEST_F(CompanionJson, AScanReportsEveryEntryWithTheStateTheScanFound)
{
    const QJsonObject report = Report({}, kExitFailure);
    EXPECT_EQ(report[u"format"_s].toString(), u"plexu-projects-report"_s);
    EXPECT_EQ(report[u"format_version"_s].toInt(), 1);
    EXPECT_EQ(report[u"folders"_s][u"platform"_s].toString(), tree.Path(u"platform/"_s));
    EXPECT_EQ(report[u"folders"_s][u"projects"_s].toString(), tree.Path(u"projects/"_s));
    const QJsonArray table = report[u"start_table"_s][u"entries"_s].toArray();
    // Has to be an ASSERT, as the lines below index the array up to element 2.
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0][u"start"_s].toString(), u"0xFF810000"_s);
    EXPECT_TRUE(table[0][u"default"_s].toBool());
    EXPECT_EQ(table[2][u"prefixes"_s].toArray(), (QJsonArray{u"sx220"_s, u"sx230"_s}));
    EXPECT_FALSE(report[u"start_table"_s][u"from_settings"_s].toBool());

    // Each row holds state, reason and scan_state. Without a batch the first and the last are
    // equal. For "outd" the reason is the size: its project file was made from a dump of 64 and
    // the dump now has 128.
    TStates expected{
        {u"bad_v1.prj"_s, {u"missing"_s, {}, u"missing"_s}},
        {u"cur_v1.prj"_s, {u"up_to_date"_s, {}, u"up_to_date"_s}},
        {u"locked_v1.prj"_s,
         {u"dump_unreadable"_s, u"dump cannot be read"_s, u"dump_unreadable"_s}},
        {u"miss_v1.prj"_s, {u"missing"_s, {}, u"missing"_s}},
        {u"orph_v1.prj"_s, {u"orphan"_s, {}, u"orphan"_s}},
        {u"outd_v1.prj"_s, {u"outdated"_s, u"Firm Size"_s, u"outdated"_s}},
    };
    if (HasHeld())
        expected[u"held_v1.prj"_s] = {
            u"held"_s, u"the type of an entry it pairs with cannot be told"_s, u"held"_s};
    EXPECT_EQ(States(report), expected);

    const QJsonObject outdated = Entry(report, u"outd_v1.prj"_s);
    EXPECT_EQ(outdated[u"camera"_s].toString(), u"outd"_s);
    EXPECT_EQ(outdated[u"version"_s].toString(), u"v1"_s);
    EXPECT_EQ(outdated[u"dump_path"_s].toString(),
              tree.Path(u"platform/outd/sub/v1/PRIMARY.BIN"_s));
    EXPECT_EQ(outdated[u"dump_size"_s].toInteger(), 128);
    EXPECT_EQ(outdated[u"start"_s].toString(), u"0xFF810000"_s);
    EXPECT_TRUE(outdated[u"project_file_exists"_s].toBool());
    // A check that was not asked for leaves the key out altogether, unlike the values of an orphan
    // below, which are present and null.
    EXPECT_FALSE(outdated.contains(u"start_check"_s)) << "not checked";
    const QJsonObject orphan = Entry(report, u"orph_v1.prj"_s);
    // isNull is false for a key that does not exist, so these lines demand that the key is there
    // with the value null. The same goes for the batch and the start check further down.
    EXPECT_TRUE(orphan[u"dump_path"_s].isNull());
    EXPECT_TRUE(orphan[u"start"_s].isNull());

    const QJsonObject states = report[u"summary"_s][u"states"_s].toObject();
    // The two are "bad" and "miss". That the first has no marker is not noticed by the scan; it
    // comes out only when a batch tries to write its project file.
    EXPECT_EQ(states[u"missing"_s].toInt(), 2);
    EXPECT_EQ(states[u"written"_s].toInt(), 0);
    EXPECT_EQ(report[u"summary"_s][u"entries"_s].toInt(), HasHeld() ? 7 : 6);
    EXPECT_TRUE(report[u"batch"_s].isNull());
    EXPECT_TRUE(report[u"start_check"_s].isNull());
    // An unreadable dump makes the run end with 1, as without --json.
    EXPECT_EQ(report[u"ended"_s].toObject(),
              (QJsonObject{{u"result"_s, u"done"_s}, {u"exit_status"_s, 1}, {u"message"_s, {}}}));
}

TEST_F(CompanionJson, AnUpdateReportsWhatItDidWithEachEntryAndTheCheckItsVerdicts)
{
    const QJsonObject report = Report({u"--update"_s, u"--check-starts=all"_s}, kExitFailure);
    // Now the first column tells what the batch did and the last still tells what the scan had
    // found: "miss" goes from missing to written, "outd" from outdated to patched. "bad" turns
    // into an error because its dump has no marker to tell the system by.
    TStates expected{
        {u"bad_v1.prj"_s, {u"error"_s, u"Unknown OS"_s, u"missing"_s}},
        {u"cur_v1.prj"_s, {u"up_to_date"_s, {}, u"up_to_date"_s}},
        {u"locked_v1.prj"_s, {u"error"_s, u"dump cannot be read"_s, u"dump_unreadable"_s}},
        {u"miss_v1.prj"_s, {u"written"_s, {}, u"missing"_s}},
        {u"orph_v1.prj"_s, {u"deleted"_s, {}, u"orphan"_s}},
        {u"outd_v1.prj"_s, {u"patched"_s, {}, u"outdated"_s}},
    };
    if (HasHeld())
        expected[u"held_v1.prj"_s] = {
            u"held"_s, u"the type of an entry it pairs with cannot be told"_s, u"held"_s};
    EXPECT_EQ(States(report), expected);

    const QJsonObject batch = report[u"batch"_s].toObject();
    EXPECT_EQ(batch[u"mode"_s].toString(), u"update"_s);
    // The five are "bad", "locked", "miss", "outd" and "orph". Three succeed (written, patched,
    // deleted) and two fail ("bad" and "locked"). "cur" and "held" need or allow no work and are
    // not counted.
    EXPECT_EQ(batch[u"total"_s].toInt(), 5);
    EXPECT_EQ(batch[u"ok"_s].toInt(), 3);
    EXPECT_EQ(batch[u"errors"_s].toInt(), 2);
    EXPECT_TRUE(batch[u"ended"_s].toBool());
    QStringList results;
    for (const QJsonValue& r : batch[u"results"_s].toArray())
        results << r[u"project_file"_s].toString() + u' ' + r[u"result"_s].toString();
    EXPECT_EQ(results.size(), 5);
    EXPECT_TRUE(results.contains(u"orph_v1.prj deleted"_s));
    EXPECT_EQ(results.constLast(), u"orph_v1.prj deleted"_s) << "orphans come last";

    // Tiny dumps hold too few strings to tell; the locked one cannot be read.
    EXPECT_EQ(Entry(report, u"miss_v1.prj"_s)[u"start_check"_s][u"verdict"_s].toString(),
              u"cannot_tell"_s);
    const QJsonObject locked = Entry(report, u"locked_v1.prj"_s)[u"start_check"_s].toObject();
    EXPECT_EQ(locked[u"verdict"_s].toString(), u"error"_s);
    EXPECT_TRUE(locked[u"reason"_s].toString().contains(u"Locked"_s));
    EXPECT_FALSE(Entry(report, u"orph_v1.prj"_s).contains(u"start_check"_s));
    const QJsonObject check = report[u"start_check"_s].toObject();
    EXPECT_TRUE(check[u"all_versions"_s].toBool());
    EXPECT_EQ(check[u"errors"_s].toInt(), 1);
    // The one error is the locked dump, which counts as checked too; the rest must all be
    // cannot_tell. Stated as a sum because the number of dumps differs with HasHeld.
    EXPECT_EQ(check[u"checked"_s].toInt(), check[u"cannot_tell"_s].toInt() + 1);
    // Entries that fail do not change how the run ended: it went through to its end, although its
    // exit status is a failure.
    EXPECT_EQ(report[u"ended"_s][u"result"_s].toString(), u"done"_s);
}

// Goes through three ends in turn: refused, stopped and error. The order matters, since the last
// run needs the projects folder back in place and its entries not yet worked on by an earlier
// batch.
TEST_F(CompanionJson, ARefusedBatchAndAnErrorAreToldAsTheEndOfTheRun)
{
    const QString projects = tree.Path(u"projects"_s);
    // With its projects folder moved away the update has nowhere to write. The folder is moved
    // back right after the run, before the results are looked at.
    ASSERT_TRUE(QDir(projects).rename(projects, tree.Path(u"elsewhere"_s)));
    const TCapturedRun refused = Run({u"--update"_s, u"--json"_s});
    ASSERT_TRUE(QDir(projects).rename(tree.Path(u"elsewhere"_s), projects));
    EXPECT_EQ(refused.Status, kExitUsage);
    EXPECT_FALSE(refused.Err.isEmpty()) << "messages still go to standard error";
    const QJsonObject end = QJsonDocument::fromJson(refused.Out)[u"ended"_s].toObject();
    EXPECT_EQ(end[u"result"_s].toString(), u"refused"_s);
    EXPECT_EQ(end[u"exit_status"_s].toInt(), kExitUsage);
    EXPECT_FALSE(end[u"message"_s].toString().isEmpty());

    TStopRequest stop;
    // The stop is requested before the run begins, so the outcome does not hang on timing. No
    // platform or projects folder is named in the arguments, yet the run must be told as stopped
    // and not as refused; its status is the signal base plus 15.
    stop.Request(15);
    const TCapturedRun signalled =
        RunCaptured({u"--settings"_s, tree.Path(u"plexu.ini"_s), u"--update"_s, u"--json"_s},
                    tree.Path(u"bin/plexu-projects-cli"_s), fs, &stop);
    EXPECT_EQ(signalled.Status, kExitSignalBase + 15);
    EXPECT_EQ(QJsonDocument::fromJson(signalled.Out)[u"ended"_s][u"result"_s].toString(),
              u"stopped"_s);

    // A dump gone between scan and batch stops the run; what was done before is reported.
    fs.Vanish = true;
    const TCapturedRun stopped = Run({u"--update"_s, u"--json"_s});
    EXPECT_EQ(stopped.Status, kExitFailure);
    const QJsonObject report = QJsonDocument::fromJson(stopped.Out).object();
    EXPECT_EQ(report[u"ended"_s][u"result"_s].toString(), u"error"_s);
    const QString message = report[u"ended"_s][u"message"_s].toString();
    EXPECT_TRUE(message.contains(tree.Path(u"platform/miss/sub/v1/PRIMARY.BIN"_s)))
        << message.toStdString();
    EXPECT_TRUE(stopped.ErrText().contains(message));
    // An update that went through has true here, even with failed entries; false marks a batch
    // that was broken off.
    EXPECT_FALSE(report[u"batch"_s][u"ended"_s].toBool());
    const TStates states = States(report);
    // The failing entry keeps the state the scan gave it and is not turned into an error, unlike
    // "bad" in a full update. Orphans come last in a batch, so a stop at "miss" leaves "orph"
    // untouched.
    EXPECT_EQ(states.at(u"miss_v1.prj"_s)[0], u"missing"_s);
    EXPECT_EQ(states.at(u"orph_v1.prj"_s)[0], u"orphan"_s) << "never reached";
}

// The two patterns show that case is ignored ("MI*" finds "miss") and that a name with its version
// but without the ending .prj is enough ("orph_v1"). The exit status is still a failure, as the
// locked dump is reported although it is not selected.
TEST_F(CompanionJson, OnlyRestrictsTheBatchToTheMatchingEntriesAndTheReportStillCoversAll)
{
    const QJsonObject report =
        Report({u"--update"_s, u"--only"_s, u"MI*"_s, u"--only"_s, u"orph_v1"_s}, kExitFailure);
    // The at lookups below throw for a name that is not in the report, so they also prove that
    // entries outside the selection are listed.
    const TStates states = States(report);
    EXPECT_EQ(states.at(u"miss_v1.prj"_s)[0], u"written"_s);
    EXPECT_EQ(states.at(u"orph_v1.prj"_s)[0], u"deleted"_s);
    EXPECT_EQ(states.at(u"outd_v1.prj"_s)[0], u"outdated"_s) << "not selected";
    EXPECT_EQ(states.at(u"bad_v1.prj"_s)[0], u"missing"_s) << "not selected";
    EXPECT_EQ(report[u"only"_s].toArray(), (QJsonArray{u"MI*"_s, u"orph_v1"_s}));
    EXPECT_EQ(report[u"batch"_s][u"total"_s].toInt(), 2);
    EXPECT_FALSE(tree.Exists(u"projects/bad_v1.prj"_s));
    EXPECT_FALSE(tree.Exists(u"projects/orph_v1.prj"_s));
}

TEST_F(CompanionJson, OnlyRestrictsTheLogsBatchAndStartCheckAsWell)
{
    // "?ad" stands for one character followed by "ad", which among the cameras of the fixture fits
    // only "bad". Both the batch and the start check must therefore count exactly one.
    const TCapturedRun run = Run({u"--update"_s, u"--check-starts"_s, u"--only"_s, u"?ad"_s});
    EXPECT_EQ(run.Status, kExitFailure) << "the locked dump is still told of";
    const QStringList lines = run.OutLines();
    const qsizetype at = lines.indexOf(u"Process Projectfiles ..."_s);
    // If the heading were not found, at would be -1 and the comparison below would start from the
    // first line of the log.
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 6),
              (QStringList{u"ERROR Projectfile: bad_v1.prj [Unknown OS]"_s, QString(),
                           u"Summary Process Projectfiles"_s, u"Files Total    : 1"_s,
                           u"Files OK       : 0"_s, u"Files ERROR: 1"_s}));
    EXPECT_TRUE(lines.contains(u"Start Address Check (newest dump per camera):"_s));
    EXPECT_TRUE(lines.constLast().startsWith(u"Start addresses: 1 checked"_s))
        << lines.constLast().toStdString();
}

// Both spellings, the pattern as the next argument and after an equals sign, add to one list in
// the order given.
TEST(CompanionOnlyOption, IsRepeatableAndNeedsAPattern)
{
    TCompanionOptions options;
    QString error;
    ASSERT_TRUE(ParseCompanionArguments({u"--only"_s, u"a*"_s, u"--only=b_1"_s, u"--json"_s},
                                        options, error))
        << error.toStdString();
    EXPECT_EQ(options.Only, (QStringList{u"a*"_s, u"b_1"_s}));
    EXPECT_TRUE(options.Json);
    // A pattern is missing when the arguments end after the option and also when nothing follows
    // the equals sign. The last case is the reverse: --json takes no value, so giving it one is an
    // error.
    EXPECT_FALSE(ParseCompanionArguments({u"--only"_s}, options, error));
    EXPECT_FALSE(ParseCompanionArguments({u"--only="_s}, options, error));
    EXPECT_FALSE(ParseCompanionArguments({u"--json=yes"_s}, options, error));
}

} // namespace
