#pragma once
// The pointer list of element lists and per-storm lists: a doubly linked list of pointers that does
// not own what it points to. A position is a handle on one entry; it stays valid while other entries
// are added or removed, and null stands for "past the end", so the classic walk reads
//
//     POSITION pos = list.GetHeadPosition();
//     while (pos) { T* item = list.GetNext(pos); ... }
//
// and an entry may be removed during the walk by keeping its position before GetNext moves on.
// Lists that own their pointees empty themselves with DeleteAllAndClear (objects) or
// DeleteAllArraysAndClear (arrays made with new[]).

#include <cassert>
#include <cstddef>
#include <iterator>
#include <list>

// Opaque handle on one entry of a pointer list; null is the position after the last entry.
struct CListPosition {
protected:
    CListPosition() = default;
};
using POSITION = CListPosition*;

template <class T>
class CSafePtrList {
    struct Entry;
    using Entries = std::list<Entry>;

    struct Entry : CListPosition {
        explicit Entry(T* value) : m_Value(value) {}
        T* m_Value;
        typename Entries::iterator m_Self;
    };

public:
    CSafePtrList() = default;
    virtual ~CSafePtrList() = default;
    CSafePtrList(const CSafePtrList&) = delete;
    CSafePtrList& operator=(const CSafePtrList&) = delete;
    CSafePtrList(CSafePtrList&&) noexcept = default;
    CSafePtrList& operator=(CSafePtrList&&) noexcept = default;

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_Entries.empty(); }

    // The first and last pointers; null when the list is empty.
    T* GetHead() const { return m_Entries.empty() ? nullptr : m_Entries.front().m_Value; }
    T* GetTail() const { return m_Entries.empty() ? nullptr : m_Entries.back().m_Value; }

    POSITION AddHead(T* value) { return Insert(m_Entries.begin(), value); }
    POSITION AddTail(T* value) { return Insert(m_Entries.end(), value); }

    // Remove the first or last entry and return its pointer; null when the list is empty.
    T* RemoveHead()
    {
        if (m_Entries.empty()) return nullptr;
        T* value = m_Entries.front().m_Value;
        m_Entries.pop_front();
        return value;
    }
    T* RemoveTail()
    {
        if (m_Entries.empty()) return nullptr;
        T* value = m_Entries.back().m_Value;
        m_Entries.pop_back();
        return value;
    }

    POSITION GetHeadPosition() const { return m_Entries.empty() ? nullptr : Position(m_Entries.front()); }
    POSITION GetTailPosition() const { return m_Entries.empty() ? nullptr : Position(m_Entries.back()); }

    // Return the pointer at pos and move pos to the next (previous) entry, or to null past the end.
    T* GetNext(POSITION& pos) const
    {
        Entry& entry = EntryAt(pos);
        auto next = std::next(entry.m_Self);
        pos = next == m_Entries.end() ? nullptr : Position(*next);
        return entry.m_Value;
    }
    T* GetPrev(POSITION& pos) const
    {
        Entry& entry = EntryAt(pos);
        pos = entry.m_Self == m_Entries.begin() ? nullptr : Position(*std::prev(entry.m_Self));
        return entry.m_Value;
    }

    T* GetAt(POSITION pos) const { return EntryAt(pos).m_Value; }
    void SetAt(POSITION pos, T* value) { EntryAt(pos).m_Value = value; }
    void RemoveAt(POSITION pos) { m_Entries.erase(EntryAt(pos).m_Self); }

    // Insert before or after the entry at pos; a null pos inserts at the head (before) or tail (after).
    POSITION InsertBefore(POSITION pos, T* value)
    {
        return Insert(pos ? EntryAt(pos).m_Self : m_Entries.begin(), value);
    }
    POSITION InsertAfter(POSITION pos, T* value)
    {
        return Insert(pos ? std::next(EntryAt(pos).m_Self) : m_Entries.end(), value);
    }

    // The first entry holding value, searching after startAfter (from the head when null); null if none.
    POSITION Find(const T* value, POSITION startAfter = nullptr) const
    {
        auto it = startAfter ? std::next(EntryAt(startAfter).m_Self) : m_Entries.begin();
        for (; it != m_Entries.end(); ++it)
            if (it->m_Value == value) return Position(*it);
        return nullptr;
    }

    // The position of the entry with this index from 0; null when the index is out of range.
    POSITION FindIndex(long long index) const
    {
        if (index < 0 || index >= static_cast<long long>(m_Entries.size())) return nullptr;
        auto it = m_Entries.begin();
        std::advance(it, index);
        return Position(*it);
    }

    // Forget every entry; the pointees are left alone.
    void RemoveAll() { m_Entries.clear(); }

    // For lists that own their pointees: delete each (with delete, or delete[] for arrays) and empty
    // the list.
    void DeleteAllAndClear()
    {
        while (!m_Entries.empty()) delete RemoveHead();
    }
    void DeleteAllArraysAndClear()
    {
        while (!m_Entries.empty()) delete[] RemoveHead();
    }

    // Walks the pointers from head to tail: for (T* item : list).
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T*;

        const_iterator() = default;
        T* operator*() const { return m_It->m_Value; }
        const_iterator& operator++()
        {
            ++m_It;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_It;
            return old;
        }
        const_iterator& operator--()
        {
            --m_It;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --m_It;
            return old;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class CSafePtrList;
        explicit const_iterator(typename Entries::const_iterator it) : m_It(it) {}
        typename Entries::const_iterator m_It;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(m_Entries.begin()); }
    const_iterator end() const { return const_iterator(m_Entries.end()); }

private:
    POSITION Insert(typename Entries::iterator where, T* value)
    {
        auto it = m_Entries.emplace(where, value);
        it->m_Self = it;
        return Position(*it);
    }

    static POSITION Position(const Entry& entry) { return const_cast<Entry*>(&entry); }
    // A position must come from this list and still be in it; null is never a valid entry.
    static Entry& EntryAt(POSITION pos)
    {
        assert(pos != nullptr);
        return *static_cast<Entry*>(pos);
    }

    // Entries are never moved by std::list, so each one's m_Self stays correct; a moved-from list is
    // left empty by the standard's move of std::list.
    Entries m_Entries;
};
