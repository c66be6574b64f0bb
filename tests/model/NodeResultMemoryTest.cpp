// The per-storm level series that a node reads with its results come from the program's fallback
// allocator when ordinary allocation fails. The test runs in a child process whose address space is
// limited so that the first of the two arrays fits and the second does not: the program must end
// through the fallback allocator (exit code EXIT_FAILURE after its message), not by an exception
// that would leave the first array behind.

#include "model/Node.h"

#include "RecordBytes.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/Storm.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>


namespace {

TEST(NodeResultMemory, LevelSeriesThatCannotBeAllocatedGoThroughTheFallbackAllocator)
{
#if defined(PLUVIX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator does not work under an address-space limit";
#else
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    CLossModel model("ILCL", 2);
    g_DefaultHydrologicalModel = &model;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    constexpr int kSteps = 4 * 1024 * 1024;   // each series 16 MiB
    g_StepCounts[0] = kSteps;
    g_FileVersion = "2020.05";

    // A plain node "J1" of version 2020.05 with the results of one storm.
    RecordBytes bytes;
    bytes.Int(31).Text("J1").Int(kKindNode).Text("").Int(1).Int(4).Int(4).Double(10).Double(20);
    bytes.Int(0).Int(1).Int(0).Int(0).Int(0).Int(2).Text("").Text("").Int(0);
    bytes.Text("J1").Int(0).Int(0).Int(0).Int(0).Text("").Float(0.0f);
    CArchive storm(CArchive::store);
    CStorm(30.0f, 5.0f).Serialize(storm);
    bytes.Append(storm.GetBytes()).Int(-1).Int(0);
    bytes.Float(1.0f).Float(0.0f).Float(1.0f).Float(0.0f).Int(1);
    bytes.Append(std::vector<std::uint8_t>(static_cast<std::size_t>(kSteps) * 8, 0));

    EXPECT_EXIT(
        {
            CArchive ar(bytes.Get(), "network.pvx");
            Node node;
            LimitAddressSpace(24u << 20);
            node.Serialize(ar);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");

    // With memory enough the same record reads whole.
    CArchive ar(bytes.Get(), "network.pvx");
    Node node;
    node.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    EXPECT_EQ(node.m_LevelSeriesPerStorm.GetCount(), 1);
    EXPECT_EQ(node.m_SeriesCPerStorm.GetCount(), 1);
    g_DefaultHydrologicalModel = nullptr;
    StartFreshProject();
#endif
}

} // namespace
