// Edit Data of a detention basin with scripted sheets: what the basin takes back on OK, the
// outgoing link's check and the perimeter checks that show the sheet again.

#include "structures/BasinDialogData.h"
#include "structures/DetentionBasin.h"

#include "analysis/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test a fresh project, scripted services and a three-point basin. A test registers a
// script that plays the person at the sheet, then calls EditData and checks the basin, the
// messages and the globals.
class BasinEditingTest : public ::testing::Test {
protected:
    BasinEditingTest() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        // This follows StartFreshProject, so the reset cannot undo it. With 1 the storage values
        // are surface areas in m2, which the perimeter checks rely on.
        g_BasinStorageByArea = 1;
        m_Basin.SetName("Basin1");
        m_Basin.m_StorageLevels = {10.0f, 11.0f, 12.0f};
        m_Basin.m_StorageValues = {100.0f, 200.0f, 300.0f};
    }
    ~BasinEditingTest() override { StartFreshProject(); }

    // Every showing of the sheet runs the next script; the count of showings is kept.
    void Script(std::function<int(CDetentionBasinSheetData&)> script)
    {
        m_Services.Dialogs().RegisterDialog("CDetentionBasinSheet", [this, script](CDialogData& data) {
            // Counted before the script runs, so a script sees 1 at the first showing and 2 when
            // the sheet comes back after a refusal.
            ++m_Shown;
            return script(static_cast<CDetentionBasinSheetData&>(data));
        });
    }

    // Declared before m_Use, which is built from it and must be destroyed first.
    CScriptedServices m_Services;
    ScopedServices m_Use;
    CDetentionBasin m_Basin;
    int m_Shown = 0;
};

TEST_F(BasinEditingTest, TheSheetShowsTheBasinAndOkTakesTheDataPageBack)
{
    m_Basin.m_HedCrestLevel = 11.5f;
    m_Basin.m_HedCrestLength = -1.0f;
    CDetentionBasinSheetData shown;
    // The script copies what EditData filled in before it overwrites any field, so the checks on
    // the shown values are not mixed with the values sent back.
    Script([&shown](CDetentionBasinSheetData& d) {
        shown.m_Levels = d.m_Levels;
        shown.m_Storage = d.m_Storage;
        shown.m_CrestLevel = d.m_CrestLevel;
        shown.m_CrestLength = d.m_CrestLength;
        shown.m_OlderForm = d.m_OlderForm;
        d.m_DataModified = 1;
        d.m_OutletType = CDetentionBasin::kOutletOrifice;
        d.m_OrificeByDiameter = 1;
        d.m_OrificeDiameter = "300";
        d.m_Height = "10.5";
        // The basin has three points, so row 3 is the first blank one; filling it lengthens the
        // table to four points.
        d.m_Levels[3] = "13";
        d.m_Storage[3] = "400";
        d.m_GrateMode = 1;
        d.m_GrateLevel = "10.2";
        return IDOK;
    });
    EXPECT_TRUE(m_Basin.EditData(nullptr));
    EXPECT_EQ("10", shown.m_Levels[0]);
    EXPECT_EQ("300", shown.m_Storage[2]);
    EXPECT_EQ("", shown.m_Levels[3]);
    EXPECT_EQ(99u, shown.m_Levels.size());
    EXPECT_EQ("11.5", shown.m_CrestLevel);
    EXPECT_EQ("", shown.m_CrestLength);  // not above 0
    EXPECT_EQ(0, shown.m_OlderForm);
    EXPECT_EQ((std::vector<float>{10, 11, 12, 13}), m_Basin.m_StorageLevels);
    EXPECT_EQ("10.5", m_Basin.m_OrificeCentreLevel);
    // The invert of an orifice by diameter: centre - diameter / 2000 = 10.5 - 0.15 = 10.35.
    EXPECT_FLOAT_EQ(10.35f, m_Basin.m_OutletInvert);
    EXPECT_EQ("10.2", m_Basin.m_GrateLevel);
    EXPECT_EQ(0, g_BasicModelAvailable);  // a grate at its own level
}

// The infiltration entries are still taken back, but the error is raised and the basin no longer
// counts as complete.
TEST_F(BasinEditingTest, InfiltrationFromAHighEarlyDischargeBasinIsMarkedIncomplete)
{
    m_Basin.m_HighEarlyDischarge = 1;
    // Starts at 1 so that the 0 found afterwards can come from nowhere but EditData.
    m_Basin.m_DataComplete = 1;
    Script([](CDetentionBasinSheetData& d) {
        d.m_InfiltrationModified = 1;
        d.m_FloorPermeable = 1;
        d.m_PerimeterLevels[0] = "10";
        d.m_Perimeters[0] = "40";
        return IDOK;
    });
    EXPECT_TRUE(m_Basin.EditData(nullptr));
    EXPECT_EQ(1, m_Basin.m_FloorPermeable);
    EXPECT_EQ(0, m_Basin.m_DataComplete);
    EXPECT_EQ("ERROR: You cannot have infiltration losses from a High Early Discharge Basin.  Please make it "
              "impermeable or change it from a High Early Discharge basin.",
              m_Services.Messages().Last().text);
}

// Each case enters one perimeter table. An accepted table shows the sheet once; a refused one
// gives its message and shows the sheet a second time.
TEST_F(BasinEditingTest, PerimeterTableChecksAfterOk)
{
    struct Case {
        std::vector<const char*> levels;
        std::vector<const char*> perimeters;
        std::string message;
    };
    // Areas 100, 200, 300 at 10, 11, 12. A circle of 200 m2 has A / P = sqrt(800 / 3.14159) / 4 = 3.99;
    // 1.05 x 3.99 = 4.19, so at 11 a perimeter below 200 / 4.19 = 47.7 m is too small.
    const Case cases[] = {
        {{"10", "12"}, {"40", "70"}, ""},
        {{"10", "11.9"}, {"40", "70"},
         "ERROR: The highest elevation in the perimeter table must match the highest level in the surface area table "
         "(on separate pages of the property sheet)."},
        {{"10", "11", "12"}, {"40", "47", "70"},
         "ERROR: The perimeter at Elev 11 is too small compared to the area.  This is physically impossible.  "
         "Please fix this error."},
        {{"10", "11", "12"}, {"40", "48", "70"}, ""},
    };
    // In the three-row tables the middle row decides. By the same rule the least perimeters at 10
    // and 12 are about 33.8 m and 58.5 m, so 40 and 70 pass, while at 11 the limit of 47.7 m
    // separates 47 from 48.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_Services.Messages().Clear();
        m_Shown = 0;
        // The basin is shared by the cases, so what an earlier one stored is cleared first.
        m_Basin.m_WallsPermeable = 0;
        m_Basin.m_InfiltrationLevels.clear();
        m_Basin.m_InfiltrationPerimeters.clear();
        Script([&c, this](CDetentionBasinSheetData& d) {
            // Without this the same refused table would be entered at every showing and the loop
            // would not end.
            if (m_Shown > 1) return IDCANCEL;  // shown again after a refusal: the person cancels
            d.m_InfiltrationModified = 1;
            d.m_WallsPermeable = 1;
            for (std::size_t i = 0; i < c.levels.size(); ++i) {
                d.m_PerimeterLevels[i] = c.levels[i];
                d.m_Perimeters[i] = c.perimeters[i];
            }
            return IDOK;
        });
        // True is expected in the refused cases too, although their second showing is cancelled.
        EXPECT_TRUE(m_Basin.EditData(nullptr));
        EXPECT_EQ(c.message.empty() ? 1 : 2, m_Shown);
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
    }
}

}  // namespace
