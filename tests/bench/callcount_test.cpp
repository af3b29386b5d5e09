// On a network share the time of a job is its file-system calls times the round trip, so the
// number of calls is held here: on a share that counts them, each job must make no more per
// dump than the least work by path does, nor more than it makes today.

#include "benchtree.h"
#include "latencyfs.h"
#include "timedjobs.h"
#include "work/iodepth.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace {

struct TJobCase
{
    friend void PrintTo(const TJobCase& c, std::ostream* os) { *os << OperationName(c.Job); }
    TOperation Job;
    // The calls the job makes today on this tree of 200 dumps, at any depth: 14.11, 19.63
    // and 3.13 per dump, where the least work by path makes 16.16, 22.62 and 3.77. Both take
    // each project file's identity when they read it, and each orphan's, and look at it again
    // before replacing or deleting it, so that a file changed since the scan is never
    // replaced or deleted.
    std::uint64_t MostCalls;
};

class CallCounts : public testing::TestWithParam<TJobCase>
{
protected:
    void SetUp() override
    {
#ifdef PLEXU_FS_PORTABLE
        GTEST_SKIP() << "the portable back end walks every path and looks before it opens";
#endif
        std::string why;
        if (!TLatencyFs::CanMount(why))
            GTEST_SKIP() << "cannot mount here: " << why;
        ASSERT_TRUE(m_base.isValid());
        const QString share = m_base.path() + QStringLiteral("/share");
        const QString disk = m_base.path() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(share));
        m_tree = std::make_unique<TBenchTree>(share, kDumps, disk);
        m_fs = std::make_unique<TLatencyFs>(QFile::encodeName(disk).toStdString(),
                                            QFile::encodeName(share).toStdString(),
                                            std::chrono::microseconds(0));
    }

    // The calls that job made, from a project folder in the outdated state.
    template <typename Job> TFsCounts Calls(Job job)
    {
        m_tree->SetState(TProjectState::Outdated);
        TFsCounts before;
        job([&] {
            m_fs->WaitForReleases();
            before = m_fs->Counts();
        });
        m_fs->WaitForReleases();
        m_tree->Touch();
        return m_fs->Counts() - before;
    }

    static constexpr int kDumps = 200;
    QTemporaryDir m_base;
    std::unique_ptr<TBenchTree> m_tree;
    std::unique_ptr<TLatencyFs> m_fs;
};

TEST_P(CallCounts, NoMoreThanTheLeastWorkByPathNorThanToday)
{
    const TJobCase& c = GetParam();
    const TFsCounts floor = Calls([&](const std::function<void()>& clockStarts) {
        clockStarts();
        TimeFloor(*m_tree, c.Job, TProjectState::Outdated);
    });
    for (const int depth : {1, kDefaultIoDepth}) {
        SCOPED_TRACE(depth);
        const TFsCounts tool = Calls([&](const std::function<void()>& clockStarts) {
            TimeOperation(*m_tree, c.Job, nullptr, clockStarts, depth);
        });
        EXPECT_LE(tool.Total(), floor.Total());
        // A kernel short of memory drops cached names, and then looks some up again: the
        // count of such a run says nothing about the tool.
        if (tool[TFsCall::Forget] == 0) {
            EXPECT_LE(tool.Total(), c.MostCalls);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, CallCounts,
                         testing::Values(TJobCase{TOperation::Refresh, 2222},
                                         TJobCase{TOperation::All, 3926},
                                         TJobCase{TOperation::Update, 626}),
                         [](const testing::TestParamInfo<TJobCase>& info) {
                             return std::string(OperationName(info.param.Job));
                         });

} // namespace
