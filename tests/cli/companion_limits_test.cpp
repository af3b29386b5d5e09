// The companion under the limits a user or an administrator may set: a low limit of open
// files, and of address space, leaves it fewer calls in flight or fewer threads, never a
// dump reported unreadable or a run cut short.
#include "fixturetree.h"

#include <QProcess>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; // their shadow memory needs more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

struct TLimitedRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

TLimitedRun RunLimited(const QStringList& arguments, int resource, rlim_t limit)
{
    QProcess process;
    if (resource >= 0) {
        process.setChildProcessModifier([resource, limit] {
            const rlimit value{limit, limit};
            ::setrlimit(resource, &value);
        });
    }
    process.start(QStringLiteral(PLEXU_CLI_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

struct TLimit
{
    const char* Name;
    int Resource;
    rlim_t Value;
};

class CompanionUnderLimits : public testing::TestWithParam<TLimit>
{};

TEST_P(CompanionUnderLimits, WritesAndReportsAsWithoutThem)
{
    const TLimit& limit = GetParam();
    if (limit.Resource == RLIMIT_AS && kSanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit a limit of address space";
    TFixtureTree tree;
    // Enough cameras and dumps that the threads have many calls in flight at once.
    for (int c = 0; c < 40; ++c) {
        for (int v = 0; v < 5; ++v)
            tree.WriteFile(u"plat/cam%1/sub/v%2/PRIMARY.BIN"_s.arg(c).arg(v),
                           TFixtureTree::Dump(64, v % 2 ? "dry" : "vx"));
    }
    tree.WriteFile(u"prj/gone_v1.prj"_s, "XREF\r\n");
    tree.WriteFile(u"empty.ini"_s, "");
    const QStringList arguments{u"--settings"_s, tree.Path(u"empty.ini"_s),
                                u"--platform"_s, tree.Path(u"plat"_s),
                                u"--projects"_s, tree.Path(u"prj"_s)};

    const TLimitedRun all =
        RunLimited(arguments + QStringList{u"--all"_s}, limit.Resource, limit.Value);
    EXPECT_EQ(all.Status, 0) << all.Err.constData();
    EXPECT_FALSE(all.Err.contains("Cannot")) << all.Err.constData();
    EXPECT_TRUE(all.Out.contains("Files OK       : 201")) << all.Out.constData();

    const TLimitedRun limited = RunLimited(arguments, limit.Resource, limit.Value);
    const TLimitedRun free = RunLimited(arguments, -1, 0);
    EXPECT_EQ(limited.Status, 0) << limited.Err.constData();
    EXPECT_EQ(limited.Out, free.Out);
    EXPECT_TRUE(limited.Out.contains("Count Projectfiles: 200")) << limited.Out.constData();
    EXPECT_FALSE(limited.Err.contains("Cannot")) << limited.Err.constData();
}

INSTANTIATE_TEST_SUITE_P(Limits, CompanionUnderLimits,
                         testing::Values(TLimit{"open_files", RLIMIT_NOFILE, 24},
                                         TLimit{"address_space", RLIMIT_AS, 512ull << 20}),
                         [](const testing::TestParamInfo<TLimit>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
