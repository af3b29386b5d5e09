#include "companionoptions.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using TBatch = TCompanionOptions::TBatch;

struct TParseCase
{
    friend void PrintTo(const TParseCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QStringList Arguments;
    QString Settings, Platform, Projects;
    TBatch Batch;
};

class CompanionArguments : public testing::TestWithParam<TParseCase>
{};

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

TEST_P(CompanionUsageError, IsRefusedWithAReason)
{
    TCompanionOptions options;
    QString error;
    EXPECT_FALSE(ParseCompanionArguments(GetParam().Arguments, options, error));
    EXPECT_TRUE(error.contains(GetParam().Reason)) << error.toStdString();
}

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
        TUsageErrorCase{"stray_argument", {u"examples/platform"_s}, u"examples/platform"_s}),
    [](const testing::TestParamInfo<TUsageErrorCase>& info) {
        return std::string(info.param.Name);
    });

TEST(CompanionArguments, HelpAndVersionAreRecognised)
{
    for (const QString& arg : {u"--help"_s, u"-h"_s, u"--version"_s}) {
        TCompanionOptions options;
        QString error;
        EXPECT_TRUE(ParseCompanionArguments({arg}, options, error)) << error.toStdString();
        EXPECT_EQ(options.Help || options.Version, true) << arg.toStdString();
        EXPECT_EQ(options.Version, arg == u"--version") << arg.toStdString();
    }
    EXPECT_TRUE(CompanionUsage().startsWith(
        u"Usage: plexu-projects-cli [--settings FILE] [--platform DIR] [--projects DIR] "
        u"[--all | --update]\n"_s));
}

} // namespace
