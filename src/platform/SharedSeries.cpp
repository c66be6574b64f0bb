#include "platform/SharedSeries.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct SharedArray {
    float* values = nullptr;
    std::size_t bytes = 0;
    int holders = 0;
};

using Key = std::pair<int, std::uint32_t>; // length, bits of the value

struct Registry {
    std::mutex lock;
    std::map<Key, SharedArray> arrays;
    std::unordered_map<const float*, Key> keys;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // outlives every element freed at exit
    return *registry;
}

std::size_t PageRounded(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// A read-only array of count copies of value in pages of its own; null when none can be mapped.
float* MapConstantArray(int count, float value, std::size_t& bytes)
{
    bytes = PageRounded(static_cast<std::size_t>(count) * sizeof(float));
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    auto* values = static_cast<float*>(memory);
    std::fill(values, values + count, value);
    mprotect(memory, bytes, PROT_READ);
    return values;
}

// Packed series. Handles are addresses in one reserved range that is never readable; each packed
// series takes the next one. A stored series moves smoothly for most of its steps and holds still for
// long stretches, so it is packed by its second differences: the bits of each value, as an unsigned
// 32-bit number, less twice the bits of the value before plus those of the value before that (both 0
// before the first value), in 32-bit arithmetic that wraps, so that every value reads back with exactly
// its bits. The packed bytes are tokens, each an unsigned number in base 128, seven bits to a byte,
// low group first, the top bit of a byte set when another byte follows. A token with its lowest bit
// set stands for that many values (the token shifted right by one) whose second difference is 0; any
// other token is one value whose second difference is not 0, zigzag-coded (0, -1, 1, -2 ... as 0, 1, 2,
// 3 ...) and shifted left by one.

constexpr std::size_t kHandleStride = sizeof(float);
constexpr std::size_t kHandleRange = std::size_t{1} << 30; // 256 M handles held at once

struct Packed {
    int count = 0;
    std::size_t bytes = 0;
    std::unique_ptr<std::uint8_t[]> data;
};

struct PackedRegistry {
    std::mutex lock;
    char* base = nullptr;
    std::size_t next = 0;                 // the first handle never handed out
    std::vector<std::size_t> letGo;       // handles handed out and let go, to hand out again
    std::unordered_map<const float*, Packed> series;
    long long bytes = 0;
};

PackedRegistry& ThePackedRegistry()
{
    static PackedRegistry* registry = [] {
        auto* made = new PackedRegistry; // outlives every element freed at exit
        void* range = mmap(nullptr, kHandleRange, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED) made->base = static_cast<char*>(range);
        return made;
    }();
    return *registry;
}

std::uint32_t BitsOf(const float* value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    return bits;
}

// The tokens of a series, each handed to put (an unsigned 64-bit number).
template <class Put>
void Tokens(const float* values, int count, Put put)
{
    std::uint32_t before = 0;
    std::uint32_t beforeThat = 0;
    std::uint64_t still = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bits = BitsOf(values + i);
        const std::uint32_t change = bits - 2u * before + beforeThat;
        beforeThat = before;
        before = bits;
        if (change == 0) {
            ++still;
            continue;
        }
        if (still > 0) put((still << 1) | 1u);
        still = 0;
        const std::uint32_t zigzag = (change << 1) ^ (0u - (change >> 31));
        put(static_cast<std::uint64_t>(zigzag) << 1);
    }
    if (still > 0) put((still << 1) | 1u);
}

std::size_t TokenBytes(std::uint64_t token)
{
    std::size_t bytes = 1;
    for (; token >= 0x80u; token >>= 7) ++bytes;
    return bytes;
}

Packed Pack(const float* values, int count)
{
    std::size_t bytes = 0;
    Tokens(values, count, [&bytes](std::uint64_t token) { bytes += TokenBytes(token); });
    Packed packed;
    packed.count = count;
    packed.bytes = bytes;
    packed.data.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]);
    if (!packed.data) return packed;
    std::uint8_t* out = packed.data.get();
    Tokens(values, count, [&out](std::uint64_t token) {
        for (; token >= 0x80u; token >>= 7) *out++ = static_cast<std::uint8_t>((token & 0x7fu) | 0x80u);
        *out++ = static_cast<std::uint8_t>(token);
    });
    return packed;
}

void Unpack(const Packed& packed, float* values)
{
    const std::uint8_t* in = packed.data.get();
    const std::uint8_t* end = in + packed.bytes;
    std::uint32_t before = 0;
    std::uint32_t beforeThat = 0;
    int i = 0;
    auto put = [&](std::uint32_t change) {
        const std::uint32_t bits = change + 2u * before - beforeThat;
        beforeThat = before;
        before = bits;
        std::memcpy(values + i, &bits, sizeof bits);
        ++i;
    };
    while (in < end && i < packed.count) {
        std::uint64_t token = 0;
        for (int shift = 0; in < end && shift < 64; shift += 7) {
            const std::uint8_t byte = *in++;
            token |= static_cast<std::uint64_t>(byte & 0x7fu) << shift;
            if (!(byte & 0x80u)) break;
        }
        if (token & 1u) {
            for (std::uint64_t n = token >> 1; n > 0 && i < packed.count; --n) put(0);
        } else {
            const auto zigzag = static_cast<std::uint32_t>(token >> 1);
            put((zigzag >> 1) ^ (0u - (zigzag & 1u)));
        }
    }
    // A packed series always holds all its values; were it short, the rest read 0 rather than
    // whatever the buffer held.
    for (; i < packed.count; ++i) values[i] = 0.0f;
}

// The packed series of a handle; null when entry is no handle held now.
const Packed* FindPacked(const float* entry)
{
    if (!IsCompactSeries(entry)) return nullptr;
    PackedRegistry& registry = ThePackedRegistry();
    const std::lock_guard guard(registry.lock);
    const auto found = registry.series.find(entry);
    return found == registry.series.end() ? nullptr : &found->second;
}

// Lets go of a handle; false when entry is none.
bool ReleasePacked(const float* entry)
{
    if (!IsCompactSeries(entry)) return false;
    PackedRegistry& registry = ThePackedRegistry();
    const std::lock_guard guard(registry.lock);
    const auto found = registry.series.find(entry);
    if (found == registry.series.end()) return true; // a handle let go already: nothing to free
    registry.bytes -= static_cast<long long>(found->second.bytes);
    registry.series.erase(found);
    registry.letGo.push_back(static_cast<std::size_t>(reinterpret_cast<const char*>(entry) - registry.base) / kHandleStride);
    return true;
}

} // namespace

bool IsCompactSeries(const float* entry)
{
    const PackedRegistry& registry = ThePackedRegistry();
    if (!registry.base || !entry) return false;
    const auto* address = reinterpret_cast<const char*>(entry);
    return address >= registry.base && address < registry.base + kHandleRange;
}

float* CompactSeries(float* series, int count)
{
    if (!series || count < 1 || IsCompactSeries(series) || IsSharedSeries(series)) return series;
    PackedRegistry& registry = ThePackedRegistry();
    if (!registry.base) return series;
    Packed packed = Pack(series, count);
    if (!packed.data) return series;
    float* handle = nullptr;
    {
        const std::lock_guard guard(registry.lock);
        std::size_t index = registry.next;
        if (!registry.letGo.empty()) {
            index = registry.letGo.back();
            registry.letGo.pop_back();
        } else if (registry.next < kHandleRange / kHandleStride) {
            ++registry.next;
        } else {
            return series;
        }
        handle = reinterpret_cast<float*>(registry.base + index * kHandleStride);
        const std::size_t bytes = packed.bytes;
        try {
            registry.series.emplace(handle, std::move(packed));
        } catch (const std::bad_alloc&) {
            // No room to note it: the series stays an array.
            registry.letGo.push_back(index);
            return series;
        }
        registry.bytes += static_cast<long long>(bytes);
    }
    delete[] series;
    return handle;
}

int CompactSeriesLength(const float* entry)
{
    const Packed* packed = FindPacked(entry);
    return packed ? packed->count : 0;
}

float* ExpandSeries(float* entry)
{
    const Packed* packed = FindPacked(entry);
    if (!packed) return entry;
    auto* values = new float[static_cast<std::size_t>(packed->count)];
    Unpack(*packed, values);
    ReleasePacked(entry);
    return values;
}

float* ExpandEntry(CSafePtrList<float>& list, POSITION pos)
{
    if (!pos) return nullptr;
    float* entry = list.GetAt(pos);
    if (!IsCompactSeries(entry)) return entry;
    entry = ExpandSeries(entry);
    list.SetAt(pos, entry);
    return entry;
}

StoredSeries::StoredSeries(const float* entry) : m_Values(entry)
{
    if (const Packed* packed = FindPacked(entry)) {
        m_Unpacked.resize(static_cast<std::size_t>(packed->count));
        Unpack(*packed, m_Unpacked.data());
        m_Values = m_Unpacked.data();
    }
}

int CompactSeriesCount()
{
    PackedRegistry& registry = ThePackedRegistry();
    const std::lock_guard guard(registry.lock);
    return static_cast<int>(registry.series.size());
}

long long CompactSeriesBytes()
{
    PackedRegistry& registry = ThePackedRegistry();
    const std::lock_guard guard(registry.lock);
    return registry.bytes;
}

float* ShareIfConstant(float* series, int count)
{
    if (!series || count < 1 || IsCompactSeries(series)) return series;
    std::uint32_t bits = 0;
    std::memcpy(&bits, series, sizeof bits);
    for (int i = 1; i < count; ++i) {
        std::uint32_t other = 0;
        std::memcpy(&other, series + i, sizeof other);
        if (other != bits) return series;
    }
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    if (registry.keys.count(series)) return series; // already shared
    const Key key{count, bits};
    SharedArray& shared = registry.arrays[key];
    if (!shared.values) {
        shared.values = MapConstantArray(count, series[0], shared.bytes);
        if (!shared.values) {
            registry.arrays.erase(key);
            return series;
        }
        registry.keys[shared.values] = key;
    }
    ++shared.holders;
    delete[] series;
    return shared.values;
}

void DeleteSeries(float* series)
{
    if (!series || ReleasePacked(series)) return;
    {
        Registry& registry = TheRegistry();
        const std::lock_guard guard(registry.lock);
        const auto found = registry.keys.find(series);
        if (found != registry.keys.end()) {
            const auto shared = registry.arrays.find(found->second);
            if (--shared->second.holders == 0) {
                munmap(shared->second.values, shared->second.bytes);
                registry.arrays.erase(shared);
                registry.keys.erase(found);
            }
            return;
        }
    }
    delete[] series;
}

void DeleteSeriesList(CSafePtrList<float>& list)
{
    while (!list.IsEmpty()) DeleteSeries(list.RemoveHead());
}

void PlaceSeriesEntry(CSafePtrList<float>& list, int k, float* series)
{
    if (k < 0) return;
    while (list.GetCount() < k) list.AddTail(nullptr);
    if (list.GetCount() == k) {
        list.AddTail(series);
        return;
    }
    const POSITION position = list.FindIndex(k);
    float* old = list.GetAt(position);
    list.SetAt(position, series);
    if (old != series) DeleteSeries(old);
}

void PlaceSeriesEntries(CSafePtrList<float>& target, int k, CSafePtrList<float>& source)
{
    for (int at = k; !source.IsEmpty(); ++at) PlaceSeriesEntry(target, at, source.RemoveHead());
}

bool IsSharedSeries(const float* series)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    return series && registry.keys.count(series) > 0;
}

int SharedSeriesCount()
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    return static_cast<int>(registry.arrays.size());
}
