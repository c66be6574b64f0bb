/*
 * Keeps a bounded list without repeats by erasing an entry before inserting it again at the front.
 * Paths are compared as exact text, so two spellings of one file are two entries.
 */
#include "platform/RecentFileList.h"

#include <algorithm>

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty() || m_Size == 0) return;
    auto found = std::find(m_Entries.begin(), m_Entries.end(), path);
    if (found != m_Entries.end()) m_Entries.erase(found);
    m_Entries.insert(m_Entries.begin(), path);
    if (m_Entries.size() > m_Size) m_Entries.resize(m_Size);
}

void CRecentFileList::Remove(std::size_t index)
{
    if (index < m_Entries.size()) m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentFileList::SetEntries(const std::vector<std::string>& entries)
{
    m_Entries.clear();
    for (const std::string& entry : entries) {
        // Tested before adding, so a list of size 0 stays empty.
        if (m_Entries.size() == m_Size) break;
        if (entry.empty() || std::find(m_Entries.begin(), m_Entries.end(), entry) != m_Entries.end()) continue;
        m_Entries.push_back(entry);
    }
}
