#include "platform/SharedSeries.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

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

} // namespace

float* ShareIfConstant(float* series, int count)
{
    if (!series || count < 1) return series;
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
    if (!series) return;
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
