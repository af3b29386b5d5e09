#include "batch/replacedfiles.h"

#include "fs/storage.h"
#include "work/iopool.h"

#include <utility>

namespace {

// A hold is one open descriptor: a few runs of them in flight keep every thread busy letting
// go while the batch goes on.
constexpr int kMostHeld = 64;
// Handed to a thread together, so that a hand-over costs less than the holds it carries.
constexpr size_t kRun = 8;

} // namespace

TReplacedFiles::TReplacedFiles(TFileSystem& fs, TIoPool& pool, bool enabled)
    : m_fs(fs), m_pool(pool),
      m_enabled(enabled && pool.Threaded() &&
                CallsInFlightForDescriptors(pool.Depth() + kMostHeld) == pool.Depth() + kMostHeld)
{}

TReplacedFiles::~TReplacedFiles()
{
    if (!m_run.empty())
        PostRun();
}

std::unique_ptr<TFileHold> TReplacedFiles::Hold(const QString& path)
{
    if (!m_enabled || m_held->load(std::memory_order_relaxed) >= kMostHeld)
        return nullptr;
    std::unique_ptr<TFileHold> hold = m_fs.HoldFile(path);
    if (hold)
        m_held->fetch_add(1, std::memory_order_relaxed);
    return hold;
}

void TReplacedFiles::LetGo(std::unique_ptr<TFileHold> hold)
{
    if (!hold)
        return;
    m_run.push_back(std::move(hold));
    if (m_run.size() >= kRun)
        PostRun();
}

void TReplacedFiles::PostRun()
{
    auto run = std::make_shared<std::vector<std::unique_ptr<TFileHold>>>(std::move(m_run));
    m_run.clear();
    m_pool.RunAside([run, held = m_held] {
        const int count = int(run->size());
        run->clear();
        held->fetch_sub(count, std::memory_order_relaxed);
    });
}
