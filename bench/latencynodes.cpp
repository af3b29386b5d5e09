/*
 * Keeps the kernel's node numbers tied to paths through a tree in which each node stores only its
 * own name and its parent. Remember finds or makes a node by inode number and adds a reference,
 * PathOf climbs the parents to build a path, and Forget gives references back. A node stays while
 * it has references or children, so the parents a path climbs through are still there. The public
 * calls take m_lock, and the private helpers count on it being held.
 */
#include "latencynodes.h"

#include <algorithm>

struct TLatencyNode
{
    TLatencyNode* Parent = nullptr;
    std::string Name;
    ino_t Ino = 0;
    mode_t Type = 0;
    std::uint64_t Lookups = 0;  // the kernel's references
    std::uint64_t Children = 0; // nodes that name it as their parent
};

TLatencyNodes::TLatencyNodes() : m_root(new TLatencyNode) {}

TLatencyNodes::~TLatencyNodes()
{
    // The kernel forgets nothing at unmount.
    for (TLatencyNode* node : m_all)
        delete node;
    // The root is not entered in m_all, so it is freed apart from the rest.
    delete m_root;
}

TLatencyNode* TLatencyNodes::Node(std::uint64_t id)
{
    // Other ids are the node's own address. None can be 1, because a node is aligned for its
    // pointers.
    return id == kRootId ? m_root : reinterpret_cast<TLatencyNode*>(id);
}

std::string TLatencyNodes::PathLocked(const TLatencyNode* node) const
{
    if (node == m_root)
        return ".";
    std::string path = node->Name;
    // Built from the end: for c in b in a, the path grows from "c" to "b/c" to "a/b/c".
    for (const TLatencyNode* up = node->Parent; up != m_root; up = up->Parent)
        path = up->Name + '/' + path;
    return path;
}

std::string TLatencyNodes::PathOf(std::uint64_t id)
{
    const std::lock_guard guard(m_lock);
    return PathLocked(Node(id));
}

std::string TLatencyNodes::PathOf(std::uint64_t parent, const char* name)
{
    const std::lock_guard guard(m_lock);
    const TLatencyNode* folder = Node(parent);
    return folder == m_root ? std::string(name) : PathLocked(folder) + '/' + name;
}

std::uint64_t TLatencyNodes::Remember(std::uint64_t parentId, const char* name,
                                      const struct stat& st)
{
    const std::lock_guard guard(m_lock);
    TLatencyNode* parent = Node(parentId);
    // A reference into the map, so assigning a new node below also updates the entry. A replaced
    // node stays in m_all until its references are gone.
    TLatencyNode*& node = m_byIno[st.st_ino];
    const mode_t type = st.st_mode & S_IFMT;
    // An inode number the disk gave again to a file of another type is another node: the
    // kernel refuses to see a node change its type.
    if (!node || node->Type != type) {
        node = new TLatencyNode{parent, name, st.st_ino, type};
        m_all.insert(node);
        ++parent->Children;
    } else if (node->Parent != parent || node->Name != name) {
        // Renamed outside the mount, or the inode number went to a new file.
        Reparent(node, parent, name);
    }
    ++node->Lookups;
    return reinterpret_cast<std::uint64_t>(node);
}

void TLatencyNodes::Forget(std::uint64_t id, std::uint64_t lookups)
{
    const std::lock_guard guard(m_lock);
    Drop(Node(id), lookups, 0);
}

void TLatencyNodes::Moved(ino_t ino, std::uint64_t parent, const char* name)
{
    const std::lock_guard guard(m_lock);
    const auto it = m_byIno.find(ino);
    if (it != m_byIno.end())
        Reparent(it->second, Node(parent), name);
}

void TLatencyNodes::Reparent(TLatencyNode* node, TLatencyNode* parent, const char* name)
{
    node->Name = name;
    if (node->Parent == parent)
        return;
    // Counted before the old parent is dropped: that drop can free a whole chain of folders, and
    // the new parent may be one of them.
    ++parent->Children;
    Drop(node->Parent, 0, 1);
    node->Parent = parent;
}

void TLatencyNodes::Drop(TLatencyNode* node, std::uint64_t lookups, std::uint64_t children)
{
    // Capped, since the unsigned counts would otherwise wrap round and keep the node forever.
    node->Lookups -= std::min(lookups, node->Lookups);
    node->Children -= std::min(children, node->Children);
    // Freeing a node takes a child from its parent, which may then be unheld too, so the loop
    // climbs until it meets a held node or the root.
    while (node != m_root && node->Lookups == 0 && node->Children == 0) {
        TLatencyNode* parent = node->Parent;
        const auto it = m_byIno.find(node->Ino);
        // The entry may already belong to a newer node with the same inode number, which must stay
        // findable.
        if (it != m_byIno.end() && it->second == node)
            m_byIno.erase(it);
        m_all.erase(node);
        delete node;
        --parent->Children;
        node = parent;
    }
}
