// Speed of the object archive: plain records of numbers and short texts, and a polymorphic list.

#include "platform/Archive.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times CArchive on in-memory bytes in three ways: storing flat records, loading them again, and
// taking a list of polymorphic objects out and back in one pass. WriteRecords supplies the bytes
// for both record benchmarks, so the extraction order in the read loop has to mirror its insertion
// order. The object list relies on the Serialize overrides of the two node classes, where one
// method handles both directions according to IsStoring.
constexpr int kRecords = 100000;
constexpr int kObjects = 10000;

} // namespace

class CBenchNode : public CObject {
    DECLARE_SERIAL(CBenchNode)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) ar << m_Id << m_Name << m_Level << m_X;
        else ar >> m_Id >> m_Name >> m_Level >> m_X;
    }
    std::int32_t m_Id = 0;
    std::string m_Name;
    float m_Level = 0;
    double m_X = 0;
};
IMPLEMENT_SERIAL(CBenchNode, CObject, 0)

class CBenchLink : public CBenchNode {
    DECLARE_SERIAL(CBenchLink)
public:
    void Serialize(CArchive& ar) override
    {
        // The base part goes first in both directions, so m_Length follows the four base values
        // when stored and when loaded.
        CBenchNode::Serialize(ar);
        if (ar.IsStoring()) ar << m_Length;
        else ar >> m_Length;
    }
    double m_Length = 0;
};
IMPLEMENT_SERIAL(CBenchLink, CBenchNode, 0)

namespace {

void WriteRecords(CArchive& ar)
{
    for (int i = 0; i < kRecords; ++i) {
        // Six values per record; i = 2 gives 2, 6, 2.5, 1, 4 and "Pipe2". Their types (two 32-bit
        // integers, a float, two doubles, a text) must match the variables that
        // BM_ArchiveReadRecords extracts into.
        ar << std::int32_t(i) << std::int32_t(i * 3) << 1.25f * static_cast<float>(i) << 0.5 * i << 2.0 * i
           << "Pipe" + std::to_string(i);
    }
}

void BM_ArchiveWriteRecords(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh archive for each pass, so the bytes don't pile up from one pass to the next.
        CArchive ar(CArchive::store);
        WriteRecords(ar);
        benchmark::DoNotOptimize(ar.GetBytes().data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ArchiveWriteRecords)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadRecords(benchmark::State& state)
{
    CArchive out(CArchive::store);
    WriteRecords(out);
    const std::vector<std::uint8_t> bytes = out.GetBytes();
    for (auto _ : state) {
        CArchive ar(bytes);
        std::int32_t a = 0, b = 0;
        float f = 0;
        double d1 = 0, d2 = 0;
        std::string name;
        for (int i = 0; i < kRecords; ++i) ar >> a >> b >> f >> d1 >> d2 >> name;
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ArchiveReadRecords)->Unit(benchmark::kMillisecond);

void BM_ArchiveObjectList(benchmark::State& state)
{
    std::vector<std::unique_ptr<CBenchNode>> owned;
    std::vector<CBenchNode*> list;
    for (int i = 0; i < kObjects; ++i) {
        // Indices 0, 3, 6 and so on become the derived class: 3,334 links and 6,666 plain nodes,
        // mixed so that the concrete type changes along the list.
        owned.push_back(i % 3 == 0 ? std::make_unique<CBenchLink>() : std::make_unique<CBenchNode>());
        owned.back()->m_Id = i;
        owned.back()->m_Name = "Node" + std::to_string(i);
        list.push_back(owned.back().get());
    }
    for (auto _ : state) {
        CArchive out(CArchive::store);
        SerializeObjectList(out, list);
        CArchive in(out.GetBytes());
        std::vector<CBenchNode*> read;
        SerializeObjectList(in, read);
        // Loading creates new objects that the caller must delete. This happens inside the timed
        // loop, so their destruction is part of the measured time; the originals stay with owned.
        for (CBenchNode* p : read) delete p;
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ArchiveObjectList)->Unit(benchmark::kMillisecond);

} // namespace
