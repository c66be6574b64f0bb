// The plan's print job without windows: the size a raster picture prints at, and the vector print's
// job and label height on a recording printer.

#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "view/Globals.h"
#include "view/PlanPrinting.h"

#include <gtest/gtest.h>

namespace {

TEST(PlanPrinting, APictureKeepsItsProportionsAndFillsThePageOneWay)
{
    const struct {
        int pageWidth, pageHeight, width, height;
        CSize expected;
    } cases[] = {
        // 6000 / 4000 = 1.5 < 1000 / 500 = 2: full width, height 500 × 6000 / 1000 = 3000.
        {6000, 4000, 1000, 500, CSize(6000, 3000)},
        // Portrait page 4000 / 6000 < 2: full width, height 500 × 4000 / 1000 = 2000.
        {4000, 6000, 1000, 500, CSize(4000, 2000)},
        // 6000 / 2000 = 3 > 2: full height, width 1000 × 2000 / 500 = 4000.
        {6000, 2000, 1000, 500, CSize(4000, 2000)},
        // Equal proportions (not greater): full width, height 500 × 2000 / 1000 = 1000.
        {2000, 1000, 1000, 500, CSize(2000, 1000)},
        // 1000 / 700 > 333 / 500: width 333 × 700 / 500 = 466.2, truncated.
        {1000, 700, 333, 500, CSize(466, 700)},
    };
    for (const auto& c : cases) {
        const CSize size = RasterPrintSize(c.pageWidth, c.pageHeight, c.width, c.height);
        EXPECT_EQ(size.cx, c.expected.cx) << c.pageWidth << "x" << c.pageHeight;
        EXPECT_EQ(size.cy, c.expected.cy) << c.pageWidth << "x" << c.pageHeight;
    }
    // An empty picture prints nothing rather than dividing by zero.
    EXPECT_EQ(RasterPrintSize(6000, 4000, 0, 500).cx, 0);
}

TEST(PlanPrinting, TheVectorPrintIsOneJobOfOnePageWithItsLabelHeight)
{
    shapelist network;
    shapelist* previous = g_ShapeList;
    g_ShapeList = &network;
    CRecordingDC printer(CSize(3300, 2500), 300, true);
    // 1.5 × 14 = 21.
    ASSERT_TRUE(PrintPlanAsVector(&printer, nullptr, 1.5f));
    EXPECT_EQ(g_PrintLabelHeight, 21);
    // 0.5 × 14 = 7.
    ASSERT_TRUE(PrintPlanAsVector(&printer, nullptr, 0.5f));
    EXPECT_EQ(g_PrintLabelHeight, 7);
    g_ShapeList = previous;
    std::vector<std::string> job;
    for (const std::string& line : printer.Lines())
        if (line.rfind("Start", 0) == 0 || line.rfind("End", 0) == 0) job.push_back(line);
    EXPECT_EQ(job, (std::vector<std::string>{"StartDoc \"PLUVIX\"", "StartPage", "EndPage", "EndDoc",
                                             "StartDoc \"PLUVIX\"", "StartPage", "EndPage", "EndDoc"}));
    g_PrintLabelHeight = 14;
}

TEST(PlanPrinting, APrinterThatCannotStretchBitmapsIsRefusedBeforeTheJob)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    CRecordingDC printer(CSize(3300, 2500), 300, true);
    printer.SetDeviceCaps(RASTERCAPS, RC_BITBLT | RC_STRETCHBLT);
    EXPECT_FALSE(PrintPlanAsRaster(&printer, nullptr, 0));
    EXPECT_TRUE(printer.Lines().empty());
    EXPECT_EQ(scripted.Messages().Texts(),
              std::vector<std::string>{"Cannot print to this printer.  Please contact Merelane."});
}

} // namespace
