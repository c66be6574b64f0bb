#pragma once
// Helpers for lists that own their records as std::unique_ptr in a vector.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Removes (and deletes) the record from the list. Returns the record that takes its place in a
// list shown to the person: the one before it, or the new first one when it was first; null when the
// record was not in the list or the list is now empty.
template <class T>
T* RemoveOwnedRecord(std::vector<std::unique_ptr<T>>& list, const T* record)
{
    if (!record) return nullptr;
    auto it = std::find_if(list.begin(), list.end(), [record](const auto& p) { return p.get() == record; });
    if (it == list.end()) return nullptr;
    const auto position = it - list.begin();
    list.erase(it);
    if (list.empty()) return nullptr;
    if (position == 0) return list.front().get();
    return list[static_cast<std::size_t>(position - 1)].get();
}
