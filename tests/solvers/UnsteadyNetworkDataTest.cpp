/*
 * Checks the records handed to the unsteady solver: names cut to a fixed width, indexed access
 * that refuses records not made, and barrel counts that do not wrap.
 */
#include "solvers/UnsteadyNetworkData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

TEST(UnsteadyNetworkData, NamesAreCutToFitWithTheirTerminator)
{
    char field[kUnsteadyNameLength];
    // A non-zero fill makes a missing terminator show up, since fresh memory might hold a zero by
    // chance.
    std::memset(field, 'x', sizeof field);
    CopyUnsteadyName(field, std::string(60, 'a'));
    EXPECT_EQ(std::string(field), std::string(kUnsteadyNameLength - 1, 'a'));

    CopyUnsteadyName(field, "P1");
    EXPECT_EQ(std::string(field), "P1");
    EXPECT_EQ(field[kUnsteadyNameLength - 1], '\0');
}

TEST(UnsteadyNetworkData, WritersReachOnlyTheRecordsMade)
{
    UnsteadyNetworkData data;
    data.m_Nodes.resize(2);
    data.m_Links.resize(1);
    EXPECT_NO_THROW(data.NodeAt(1));
    EXPECT_THROW(data.NodeAt(2), std::out_of_range);
    EXPECT_THROW(data.NodeAt(-1), std::out_of_range);
    // No conduit records were made, so even index 0 is out of range.
    EXPECT_THROW(data.ConduitAt(0), std::out_of_range);
    EXPECT_EQ(&data.LinkAt(0), &data.m_Links[0]);
}

// Imports accept pipes and culverts of up to 400 barrels; the conduit and structure records keep
// such counts whole.
TEST(UnsteadyNetworkData, BarrelCountsOfHundredsFit)
{
    UnsteadyNetworkData data;
    data.m_Conduits.resize(1);
    data.m_Structures.resize(1);
    // 255 and 256 straddle the limit of an unsigned byte, in which 300 would come back as 44.
    for (int barrels : {1, 255, 256, 300, 400}) {
        data.ConduitAt(0).m_Barrels = barrels;
        data.m_Structures[0].m_Barrels = barrels;
        EXPECT_EQ(data.ConduitAt(0).m_Barrels, barrels);
        EXPECT_EQ(data.m_Structures[0].m_Barrels, barrels);
    }
}

} // namespace
