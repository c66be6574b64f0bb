#pragma once
// A small per-thread memory of a pure function's results: a direct-mapped table of the last result
// for each of a few thousand argument sets, looked up by their exact bits. A hit returns exactly what
// the function returned for the same arguments, so remembering never changes a result; a collision
// only costs the function's evaluation. Each thread has its own table, so a parallel storm loop
// shares nothing through it. The tag (a type of the caller's own) gives each function its own
// table, so two functions of the same argument count never read each other's results.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Whether a stored key of exact bits holds these words, in order. The words are compared where they
// are, one by one, with no early exit and no library call: a key is compared on every look-up and
// nearly every look-up hits, so the comparison must cost next to nothing. (A key first assembled in
// memory and then compared as a block stalls on reading back what it has just written.)
template <std::size_t N, typename... Words>
inline bool StoredBitsAre(const std::array<std::uint32_t, N>& stored, Words... words)
{
    static_assert(sizeof...(Words) == N, "one word per stored word");
    std::size_t i = 0;
    std::uint32_t difference = 0;
    ((difference |= stored[i++] ^ static_cast<std::uint32_t>(words)), ...);
    return difference == 0;
}

// Stores the words as the key (in the order StoredBitsAre compares them).
template <std::size_t N, typename... Words>
inline void StoreBits(std::array<std::uint32_t, N>& stored, Words... words)
{
    static_assert(sizeof...(Words) == N, "one word per stored word");
    stored = {static_cast<std::uint32_t>(words)...};
}

template <typename Tag, std::size_t Arguments, typename Result, std::size_t Entries = 4096>
class ThreadMemo {
public:
    using Key = std::array<double, Arguments>;

    // The remembered result for the arguments, or compute(arguments) remembered now.
    template <typename Compute>
    static Result Get(const Key& arguments, Compute&& compute)
    {
        std::vector<Entry>& table = Table();
        std::uint64_t hash = 1469598103934665603ull;
        for (double a : arguments) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &a, sizeof(double));
            hash = (hash ^ bits) * 1099511628211ull;
        }
        Entry& entry = table[static_cast<std::size_t>((hash ^ (hash >> 29)) % Entries)];
        if (!entry.used || std::memcmp(entry.arguments.data(), arguments.data(), sizeof(Key)) != 0) {
            entry.result = compute();
            entry.arguments = arguments;
            entry.used = true;
        }
        return entry.result;
    }

    // Makes the calling thread's table now, so that a later Get allocates nothing.
    static void Prepare() { (void)Table(); }

private:
    struct Entry {
        Key arguments{};
        Result result{};
        bool used = false;
    };
    static std::vector<Entry>& Table()
    {
        thread_local std::vector<Entry> table(Entries);
        return table;
    }
};
