#include "companionoptions.h"

#include "qtprinters.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using TBatch = TCompanionOptions::TBatch;

struct TParseCase
{
    // GoogleTest finds this by the type of its argument and prints the case's name. Without it a
    // failure would show the bytes of the struct.
    friend void PrintTo(const TParseCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QStringList Arguments;
    // Left empty where the option is not given: an empty QString equals a null one, so {} also
    // checks that the parser left the field alone.
    QString Settings, Platform, Projects;
    TBatch Batch;
};

class CompanionArguments : public testing::TestWithParam<TParseCase>
{};

// Compares all four fields in each case, so a value that lands in the wrong option shows up as
// well.
TEST_P(CompanionArguments, AreRead)
{
    const TParseCase& c = GetParam();
    TCompanionOptions options;
    QString error;
    ASSERT_TRUE(ParseCompanionArguments(c.Arguments, options, error)) << error.toStdString();
    EXPECT_EQ(options.SettingsFile, c.Settings);
    EXPECT_EQ(options.PlatformFolder, c.Platform);
    EXPECT_EQ(options.ProjectFolder, c.Projects);
    EXPECT_EQ(options.Batch, c.Batch);
}

// An option that needs a value takes the next argument whatever it looks like: "--platform --all"
// gives a folder named "--all" and no batch. With "=", the value starts after the first equals
// sign, so "--platform=a=b" gives "a=b". The lambda names the cases; GoogleTest needs these names
// unique, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionArguments,
    testing::Values(TParseCase{"nothing_only_refreshes", {}, {}, {}, {}, TBatch::None},
                    TParseCase{"values_as_next_argument",
                               {u"--settings"_s, u"s.ini"_s, u"--platform"_s, u"p"_s,
                                u"--projects"_s, u"j"_s, u"--all"_s},
                               u"s.ini"_s,
                               u"p"_s,
                               u"j"_s,
                               TBatch::All},
                    TParseCase{"values_after_equals_sign",
                               {u"--update"_s, u"--platform=a=b"_s, u"--projects=j"_s},
                               {},
                               u"a=b"_s,
                               u"j"_s,
                               TBatch::Update},
                    TParseCase{"folder_may_look_like_an_option",
                               {u"--platform"_s, u"--all"_s},
                               {},
                               u"--all"_s,
                               {},
                               TBatch::None}),
    [](const testing::TestParamInfo<TParseCase>& info) { return std::string(info.param.Name); });

struct TUsageErrorCase
{
    friend void PrintTo(const TUsageErrorCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QStringList Arguments;
    // A part of the reason given.
    QString Reason;
};

class CompanionUsageError : public testing::TestWithParam<TUsageErrorCase>
{};

// A refusal is the false result together with a text. Only a part is compared, so the wording
// around it may change.
TEST_P(CompanionUsageError, IsRefusedWithAReason)
{
    TCompanionOptions options;
    QString error;
    EXPECT_FALSE(ParseCompanionArguments(GetParam().Arguments, options, error));
    EXPECT_TRUE(error.contains(GetParam().Reason)) << error.toStdString();
}

// Reading goes from left to right and the first wrong argument is the one reported: with
// "--io-depth=0 --force" the reason is about the number, not the unknown option. 257 is the first
// number above the range of --jobs. An option whose value is missing is reported as such even if
// it had a value earlier. "--" is an unknown option here and does not end the options.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionUsageError,
    testing::Values(
        TUsageErrorCase{"all_and_update_together", {u"--all"_s, u"--update"_s}, u"--update"_s},
        TUsageErrorCase{"batch_twice", {u"--all"_s, u"--all"_s}, u"only once"_s},
        TUsageErrorCase{
            "folder_twice", {u"--platform=a"_s, u"--platform=b"_s}, u"more than once"_s},
        TUsageErrorCase{
            "missing_value", {u"--all"_s, u"--projects"_s}, u"--projects needs a value"_s},
        TUsageErrorCase{"empty_value", {u"--settings="_s}, u"non-empty"_s},
        TUsageErrorCase{"value_for_a_switch", {u"--all=yes"_s}, u"takes no value"_s},
        TUsageErrorCase{"unknown_option", {u"--force"_s}, u"--force"_s},
        TUsageErrorCase{"stray_argument", {u"examples/platform"_s}, u"examples/platform"_s},
        TUsageErrorCase{"single_dash_word", {u"-hx"_s}, u"unknown option -hx"_s},
        TUsageErrorCase{"long_form_of_the_short_help", {u"--h"_s}, u"unknown option --h"_s},
        TUsageErrorCase{"double_dash_ends_no_options", {u"--"_s, u"x"_s}, u"unknown option --"_s},
        TUsageErrorCase{"value_missing_after_an_earlier_one",
                        {u"--platform=a"_s, u"--platform"_s},
                        u"--platform needs a value"_s},
        TUsageErrorCase{"check_starts_value", {u"--check-starts=some"_s}, u"not \"some\""_s},
        TUsageErrorCase{"number_out_of_range", {u"--jobs"_s, u"257"_s}, u"from 1 to 256"_s},
        TUsageErrorCase{"first_wrong_argument_is_named",
                        {u"--io-depth=0"_s, u"--force"_s},
                        u"--io-depth takes a number"_s}),
    [](const testing::TestParamInfo<TUsageErrorCase>& info) {
        return std::string(info.param.Name);
    });

TEST(CompanionArguments, RepeatedNumbersAndSwitchesCountTheLastAndOnlyEqualsGivesAValueToAFlag)
{
    TCompanionOptions options;
    QString error;
    ASSERT_TRUE(ParseCompanionArguments({u"--jobs"_s, u"2"_s, u"--jobs=3"_s, u"--progress"_s,
                                         u"--io-depth=4"_s, u"--no-progress"_s, u"--check-step"_s,
                                         u"0x10"_s, u"--check-starts=all"_s},
                                        options, error))
        << error.toStdString();
    EXPECT_EQ(options.Jobs, 3);
    EXPECT_EQ(options.IoDepth, 4);
    EXPECT_EQ(options.CheckStep, 0x10);
    EXPECT_EQ(options.Progress, TCompanionOptions::TProgress::Off);
    EXPECT_EQ(options.CheckStarts, TCompanionOptions::TCheckStarts::All);

    TCompanionOptions newest;
    ASSERT_TRUE(ParseCompanionArguments({u"--check-starts"_s, u"--all"_s}, newest, error))
        << error.toStdString();
    EXPECT_EQ(newest.CheckStarts, TCompanionOptions::TCheckStarts::Newest);
    EXPECT_EQ(newest.Batch, TBatch::All) << "--all is no value of --check-starts";
}

// Only the Linux build installs manual pages.
#ifndef _WIN32
// The manual page is written by hand: it must know every option that --help knows, and no
// other.
TEST(CompanionManualPage, ListsTheOptionsOfTheHelp)
{
    QFile page(QStringLiteral(PLEXU_CLI_MANUAL_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString roff = QString::fromUtf8(page.readAll()).replace(u"\\-"_s, u"-"_s);
    const QString usage = CompanionUsage();

    const auto options = [](const QString& text) {
        QStringList names;
        static const QRegularExpression name(u"(?<![\\w-])--?[a-z][a-z-]*"_s);
        for (const QRegularExpressionMatch& m : name.globalMatch(text))
            names.append(m.captured());
        names.removeDuplicates();
        names.sort();
        return names;
    };
    const qsizetype optionsAt = usage.indexOf(u"\nOptions:\n"_s);
    const QString helpOptions =
        usage.mid(optionsAt, usage.indexOf(u"\n\n"_s, optionsAt + 1) - optionsAt);
    const qsizetype pageAt = roff.indexOf(u"\n.SH OPTIONS\n"_s);
    const QString pageOptions = roff.mid(pageAt, roff.indexOf(u"\n.SH "_s, pageAt + 1) - pageAt);
    ASSERT_GE(optionsAt, 0);
    ASSERT_GE(pageAt, 0);
    EXPECT_EQ(options(pageOptions), options(helpOptions));
    EXPECT_TRUE(
        roff.contains(u"\"plexu-projects "_s + QString::fromUtf16(kCompanionVersion) + u"\""_s))
        << "the version in the page's title";
}
#endif

TEST(CompanionArguments, HelpAndVersionAreRecognised)
{
    for (const QString& arg : {u"--help"_s, u"-h"_s, u"--version"_s}) {
        TCompanionOptions options;
        QString error;
        EXPECT_TRUE(ParseCompanionArguments({arg}, options, error)) << error.toStdString();
        // One of the two must be set for each argument, and the next check says which: --version
        // alone sets Version, so --help and -h must have set Help.
        EXPECT_EQ(options.Help || options.Version, true) << arg.toStdString();
        EXPECT_EQ(options.Version, arg == u"--version") << arg.toStdString();
    }
    EXPECT_TRUE(CompanionUsage().startsWith(
        u"Usage: plexu-projects-cli [--settings FILE] [--platform DIR] [--projects DIR] "
        u"[--all | --update]\n"_s));
}

} // namespace
