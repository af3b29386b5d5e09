#pragma once

#include <optional>
#include <vector>

// The catalogue entries a batch or a start check works on: every one, or those at the
// positions given (the window's selected rows, the companion's --only). A selection holds no
// record of its own: it is read against the catalogue it was made from.
class TEntrySelection
{
public:
    // Every entry.
    TEntrySelection() = default;
    // The entries at these positions, in any order, each once however often it is given.
    explicit TEntrySelection(std::vector<int> indices);

    bool IsWhole() const { return !m_indices.has_value(); }
    bool Contains(int index) const;
    // The positions below count that the selection holds, in catalogue order.
    std::vector<int> Indices(int count) const;

private:
    std::optional<std::vector<int>> m_indices; // sorted, unique
};
