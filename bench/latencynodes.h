#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

struct TLatencyNode;

// The nodes a pass-through file system has handed to the kernel, each known by the path of
// its file relative to the backing folder. A node is found again by its file's inode number,
// so that a name looked up twice gives the kernel the same node, as it expects. Nodes keep
// names rather than open descriptors: a tree of 10,000 dumps would need more descriptors
// than a process may hold. Safe to use from several threads.
class TLatencyNodes
{
public:
    static constexpr std::uint64_t kRootId = 1; // the kernel's number for the mount's root

    TLatencyNodes();
    ~TLatencyNodes();
    TLatencyNodes(const TLatencyNodes&) = delete;
    TLatencyNodes& operator=(const TLatencyNodes&) = delete;

    // The node's path relative to the backing folder ("." for the root), or that of the
    // name in the node.
    std::string PathOf(std::uint64_t id);
    std::string PathOf(std::uint64_t parent, const char* name);

    // Gives the kernel a reference to the node of the file st found at parent/name.
    std::uint64_t Remember(std::uint64_t parent, const char* name, const struct stat& st);
    // Takes references away; frees what nobody holds any more.
    void Forget(std::uint64_t id, std::uint64_t lookups);
    // The file of inode ino now answers to parent/name.
    void Moved(ino_t ino, std::uint64_t parent, const char* name);

private:
    TLatencyNode* Node(std::uint64_t id);
    std::string PathLocked(const TLatencyNode* node) const;
    void Reparent(TLatencyNode* node, TLatencyNode* parent, const char* name);
    void Drop(TLatencyNode* node, std::uint64_t lookups, std::uint64_t children);

    std::mutex m_lock;
    TLatencyNode* m_root;
    std::unordered_map<ino_t, TLatencyNode*> m_byIno; // the node that answers to each
    std::unordered_set<TLatencyNode*> m_all;
};
