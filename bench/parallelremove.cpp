/*
 * Deletes files and folder trees with several unlinks in flight. Removing a tree first walks it on
 * one thread, gathering files and folders, then deletes the files in parallel, then the folders
 * level by level. A failure is remembered but stops nothing, so as much as possible gets removed.
 */
#include "parallelremove.h"

#include <QFile>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kThreads = 8;

// Collects the files below folder, and its folders by depth.
bool Collect(const QByteArray& folder, int depth, std::vector<QByteArray>& files,
             std::map<int, std::vector<QByteArray>, std::greater<>>& folders)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    folders[depth].push_back(folder);
    bool ok = true;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        // Built before the recursion, because the entry's name belongs to the directory stream. A
        // symbolic link to a folder is not DT_DIR, so the link itself is deleted and its target is
        // left alone.
        const QByteArray path = folder + '/' + n;
        if (e->d_type == DT_DIR)
            ok = Collect(path, depth + 1, files, folders) && ok;
        else
            files.push_back(path);
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool UnlinkInParallel(int folderFd, const std::vector<QByteArray>& names, int flags)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The shared counter hands each index to one thread. With 3 names, indices 0 to 2 are
            // unlinked and the eight threads stop on 3 to 10.
            for (size_t i = next++; i < names.size(); i = next++) {
                if (::unlinkat(folderFd, names[i].constData(), flags) != 0)
                    ok = false;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    return ok;
}

bool RemoveTreeInParallel(const QString& folder)
{
    std::vector<QByteArray> files;
    std::map<int, std::vector<QByteArray>, std::greater<>> folders;
    bool ok = Collect(QFile::encodeName(folder), 0, files, folders);
    // The call stands before "&& ok" so that it runs even after an earlier failure.
    ok = UnlinkInParallel(AT_FDCWD, files, 0) && ok;
    // Deepest first, so that every folder is empty when its turn comes.
    for (const auto& level : folders)
        ok = UnlinkInParallel(AT_FDCWD, level.second, AT_REMOVEDIR) && ok;
    return ok;
}
