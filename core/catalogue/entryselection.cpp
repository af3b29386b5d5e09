#include "catalogue/entryselection.h"

#include <algorithm>
#include <numeric>

TEntrySelection::TEntrySelection(std::vector<int> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    m_indices = std::move(indices);
}

bool TEntrySelection::Contains(int index) const
{
    return !m_indices || std::binary_search(m_indices->begin(), m_indices->end(), index);
}

std::vector<int> TEntrySelection::Indices(int count) const
{
    if (!m_indices) {
        std::vector<int> all(size_t(std::max(count, 0)));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    std::vector<int> within;
    for (const int index : *m_indices)
        if (index >= 0 && index < count)
            within.push_back(index);
    return within;
}
