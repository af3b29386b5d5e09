#include "batch/replacedfiles.h"

#include "fs/storage.h"
#include "work/iopool.h"

#include <utility>

namespace {

// A hold is one open descriptor: a few runs of them in flight keep every thread busy letting
// go while the batch goes on.
constexpr int kMostHeld = 64;

} // namespace

TReplacedFiles::TReplacedFiles(TFileSystem& fs, TIoPool& pool, bool enabled)
    : m_fs(fs), m_pool(pool),
      m_enabled(enabled && pool.Threaded() &&
                CallsInFlightForDescriptors(pool.Depth() + kMostHeld) == pool.Depth() + kMostHeld)
{}

void TReplacedFiles::LetGoHere(TRun& run)
{
    for (std::unique_ptr<TFileHold>& hold : run)
        hold.reset();
}

TReplacedFiles::~TReplacedFiles()
{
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
    m_run[m_inRun++] = std::move(hold);
    if (m_inRun == kRun)
        PostRun();
}

void TReplacedFiles::PostRun() noexcept
{
    const int count = int(std::exchange(m_inRun, 0));
    if (count == 0)
        return;
    try {
        auto run = std::make_shared<TRun>(std::move(m_run));
        m_pool.RunAside([run, count, held = m_held] {
            LetGoHere(*run);
            held->fetch_sub(count, std::memory_order_relaxed);
        });
        return;
    } catch (...) {
        // No memory to hand them over: they go right here, as they would without holds.
    }
    LetGoHere(m_run);
    m_held->fetch_sub(count, std::memory_order_relaxed);
}
