#pragma once

#include "fs/filesystem.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

class TIoPool;

// The files a batch replaces or deletes, kept open past their names' end and let go of on the
// pool's threads. The batch puts its files in place one at a time, in its order; beyond the
// name, a rename over a file or a delete frees the old file's space, and on a disk with online
// discard that waits for the device every time. Held, the freeing happens beside the next
// files' renames instead of before them. It changes no name and no content: a file held is
// one whose name is already gone or about to go.
class TReplacedFiles
{
public:
    // Holds nothing unless enabled, nor where the limit of open files leaves no room for the
    // holds beside the pool's calls in flight.
    TReplacedFiles(TFileSystem& fs, TIoPool& pool, bool enabled);
    ~TReplacedFiles();
    TReplacedFiles(const TReplacedFiles&) = delete;
    TReplacedFiles& operator=(const TReplacedFiles&) = delete;

    // Right before the file at path is replaced or deleted; null when it is not held.
    std::unique_ptr<TFileHold> Hold(const QString& path);
    // Once the save or the delete is over, whether it succeeded or not.
    void LetGo(std::unique_ptr<TFileHold> hold);

private:
    // Handed to a thread together, so that a hand-over costs less than the holds it carries.
    static constexpr size_t kRun = 8;
    using TRun = std::array<std::unique_ptr<TFileHold>, kRun>;
    // Never raises: holds it cannot hand over go right here.
    void PostRun() noexcept;
    static void LetGoHere(TRun& run);

    TFileSystem& m_fs;
    TIoPool& m_pool;
    const bool m_enabled;
    TRun m_run;
    size_t m_inRun = 0;
    // Holds taken and not yet let go of, counted down by the threads that let them go.
    std::shared_ptr<std::atomic<int>> m_held = std::make_shared<std::atomic<int>>(0);
};
