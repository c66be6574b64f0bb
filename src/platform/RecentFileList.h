#pragma once
// The recent-file list of the File menu: the most recently opened or saved files, newest first.

#include <string>
#include <vector>

class CRecentFileList {
public:
    explicit CRecentFileList(std::size_t size) : m_Size(size) {}

    // Puts the file at the top; a file already in the list moves up, and the oldest entry drops out
    // when the list is full. An empty name is ignored.
    void Add(const std::string& path);
    // Removes the entry at index (0 is the newest); an index outside the list changes nothing.
    void Remove(std::size_t index);
    // Replaces the entries by stored ones, newest first: empty names and repeats are skipped and
    // the list keeps at most its size.
    void SetEntries(const std::vector<std::string>& entries);

    const std::vector<std::string>& Entries() const { return m_Entries; }
    std::size_t GetSize() const { return m_Size; }

private:
    std::size_t m_Size;
    std::vector<std::string> m_Entries;
};
