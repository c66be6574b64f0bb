// The culvert's rows in the spreadsheet copy and the results table: it gives no data row with an
// identifier, and the basin's results row it takes over writes nothing for a culvert.

#include "support/TestSupport.h"
#include "analysis/Globals.h"
#include "platform/Scripted.h"
#include "structures/Culvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CulvertRows, NoRowWithAnIdAndNoResultsRow)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    CCulvert culvert;
    culvert.SetName("Cul3");
    culvert.m_HighestLevel = 12.5f;
    culvert.m_PeakVolume = 10.0;
    for (const int storms : {0, 1, 3}) {
        SCOPED_TRACE(storms);
        g_RunStormCount = storms;
        std::string text = "left over";
        culvert.FormatDataRowWithId(text);
        EXPECT_EQ(text, "left over");
        for (const int layout : {0, 1}) {
            text = "left over";
            culvert.FormatResultsRow(text, layout);
            EXPECT_EQ(text, "");
        }
    }
    g_RunStormCount = 0;

    // The same basin fields give a basin its results row.
    CDetentionBasin basin;
    basin.SetName("B1");
    basin.m_HighestLevel = 12.5f;
    std::string text;
    basin.FormatResultsRow(text, 0);
    EXPECT_EQ(text.rfind("B1\t12.50\t", 0), 0u) << text;
}

} // namespace
