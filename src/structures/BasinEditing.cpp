// Edit Data of a detention basin: the sheet "Detention Basin" works on the texts of
// CDetentionBasinSheetData; the basin changes only when the sheet closes with OK.

#include "structures/BasinDialogData.h"
#include "structures/DetentionBasin.h"

#include "analysis/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Reads the leading number and ignores what follows. Text without a number gives 0, so callers for
// whom a blank means "not given" must test for empty text first.
double Number(const std::string& text) { return std::atof(text.c_str()); }

// Six significant digits: 1234.5678 becomes 1234.57. A value that goes through the sheet and back
// can therefore lose digits.
std::string G(double value) { return Format("%G", value); }

// Pads both columns with empty texts to the full row count, so the page can index every row. Rows
// beyond that count, or without a partner in the other column, are left out.
void FillTable(std::vector<std::string>& levels, std::vector<std::string>& values, const std::vector<float>& x,
               const std::vector<float>& y)
{
    levels.assign(CDetentionBasinSheetData::kTableRows, std::string());
    values.assign(CDetentionBasinSheetData::kTableRows, std::string());
    const std::size_t rows = std::min<std::size_t>({x.size(), y.size(), levels.size()});
    for (std::size_t i = 0; i < rows; ++i) {
        levels[i] = G(x[i]);
        values[i] = G(y[i]);
    }
}

// The rows of a table up to the first one without a level.
void TakeTable(const std::vector<std::string>& levels, const std::vector<std::string>& values,
               std::vector<float>& x, std::vector<float>& y)
{
    x.clear();
    y.clear();
    // A blank level ends the table, even when rows follow: "10", "", "12" gives one row. A missing
    // or blank value beside a level counts as 0.
    for (std::size_t i = 0; i < levels.size() && !levels[i].empty(); ++i) {
        x.push_back(static_cast<float>(Number(levels[i])));
        y.push_back(static_cast<float>(i < values.size() ? Number(values[i]) : 0.0));
    }
}

// The storage area of the table at a level, linear between rows (the last row's beyond).
double AreaAtLevel(const std::vector<float>& levels, const std::vector<float>& areas, double level)
{
    // Levels must ascend, and there must be an area for each of them. With levels 10 and 12 and
    // areas 100 and 200, level 11 gives f = 0.5 and an area of 150. Of two rows at the same level,
    // the first one answers.
    if (levels.empty()) return 0.0;
    if (level <= levels.front()) return areas.front();
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (level <= levels[i]) {
            const double span = levels[i] - levels[i - 1];
            const double f = span > 0.0 ? (level - levels[i - 1]) / span : 1.0;
            return areas[i - 1] + f * (areas[i] - areas[i - 1]);
        }
    }
    return areas.back();
}

const char* const kLowestMismatch =
    "ERROR: The lowest elevation in the perimeter table must match the lowest level in the surface area table "
    "(on separate pages of the property sheet).";

}  // namespace

// The perimeter table against the storage table (storage by area, permeable walls): "" when they
// agree, else the message that names the problem.
std::string CheckBasinPerimeterTable(const CDetentionBasin& basin)
{
    const auto& levels = basin.m_StorageLevels;
    const auto& areas = basin.m_StorageValues;
    const auto& perimeterLevels = basin.m_InfiltrationLevels;
    // An empty table counts as agreement, so a basin whose tables are not filled in yet raises no
    // message here.
    if (levels.empty() || perimeterLevels.empty()) return std::string();
    if (std::fabs(perimeterLevels.front() - levels.front()) > 0.001) return kLowestMismatch;
    if (std::fabs(perimeterLevels.back() - levels.back()) > 0.001)
        return "ERROR: The highest elevation in the perimeter table must match the highest level in the surface "
               "area table (on separate pages of the property sheet).";
    for (std::size_t i = 0; i < perimeterLevels.size() && i < basin.m_InfiltrationPerimeters.size(); ++i) {
        const double perimeter = basin.m_InfiltrationPerimeters[i];
        const double area = AreaAtLevel(levels, areas, perimeterLevels[i]);
        // A circle has the largest area for its perimeter: A / P = sqrt(4A / pi) / 4.
        const double circle = std::sqrt(4.0 * area / 3.14159) / 4.0;
        // The 5 % margin allows for rounding in the typed figures. For an area of 100, circle is
        // 2.821 and the limit 2.962, so a perimeter below about 33.8 is refused, while a true
        // circle has 35.4. Testing the perimeter first keeps the division away from zero.
        if (perimeter <= 0.0 || area / perimeter > 1.05 * circle)
            return Format("ERROR: The perimeter at Elev %g is too small compared to the area.  This is physically "
                          "impossible.  Please fix this error.",
                          static_cast<double>(perimeterLevels[i]));
    }
    return std::string();
}

// Each pass of the loop fills a fresh copy of the texts from the basin, runs the sheet and takes
// the changed pages back. A pass that fails a check starts over with the values already stored in
// the basin. The result is true when any pass recorded a change, even if the user cancels a later
// one.
bool CDetentionBasin::EditData(CPluvixView* view)
{
    CConveyance* link = m_OutgoingLink;
    if (link && !link->m_DataComplete) {
        AfxMessageBox(link->m_Kind == kKindPipe ? "Please specify data for the outgoing pipe before you do so for this basin."
                                                : "Please specify data for the outgoing channel before you do so for this basin.");
        return false;
    }
    bool anyChange = false;
    for (;;) {
        CDetentionBasinSheetData data;
        data.m_OlderForm = m_OutletLength > 1.0f ? 1 : 0;
        data.m_StorageByArea = g_BasinStorageByArea;
        data.m_FrictionFormula = g_FrictionFormula;
        data.m_Name = m_Name;
        data.m_Notes = m_Comments;
        // Without an outlet pipe the flow area keeps its default of 0.5.
        const CPipe* pipe = GetOutletPipe();
        if (link) data.m_OutgoingInvert = link->m_UpstreamInvert;
        if (pipe) {
            // The diameter is in mm, hence the division by 1000, while width and height are used
            // as they are. Two barrels of 600 mm give 0.785 × 0.36 × 2 = 0.565 m².
            data.m_OutgoingFlowArea = pipe->m_Shape == CPipe::kShapeCircular
                ? 3.1416 / 4.0 * std::pow(pipe->m_Diameter / 1000.0, 2) * pipe->m_Barrels
                : static_cast<double>(pipe->m_Width) * pipe->m_Height * pipe->m_Barrels;
        }
        for (POSITION pos = m_OutgoingRoutes.GetHeadPosition(); pos;) {
            const auto* route = dynamic_cast<const COverflowRoute*>(m_OutgoingRoutes.GetNext(pos));
            if (!route || !route->m_DataComplete) continue;
            // A route with spill rows is represented by its first row, otherwise by its crest
            // level. Levels of -998 or below mean "not set" and must not enter the minimum.
            const double level = route->GetSpillRowCount() > 0 ? route->m_SpillLevels.front() : route->m_CrestLevel;
            if (level > -998.0) data.m_RoutesLowestLevel = std::min(data.m_RoutesLowestLevel, level);
        }
        FillTable(data.m_Levels, data.m_Storage, m_StorageLevels, m_StorageValues);
        data.m_OrificeByDiameter = m_OrificeByDiameter;
        data.m_OrificeDiameter = m_OrificeDiameter;
        data.m_OrificeCentreNotGiven = m_OrificeCentreNotGiven;
        data.m_PitFamily = m_PitFamilyIndex;
        data.m_PitSize = m_PitSizeIndex;
        if (m_HedCrestLength > 0.0f) data.m_CrestLength = G(m_HedCrestLength);
        if (m_HedCrestLevel > 0.0f) data.m_CrestLevel = G(m_HedCrestLevel);
        data.m_HighEarlyDischarge = m_HighEarlyDischarge;
        // What the run preparation would take from the outgoing pipe is shown without changing the
        // basin before OK.
        float size = m_OutletSize, height = m_OutletHeight, roughnessK = m_OutletRoughnessK, slope = m_OutletSlope;
        float invert = m_OutletInvert;
        // -1 and values down from -998 both mark an invert that is not set. In that case the
        // basin's own figures are shown and the invert field stays blank.
        const bool prepared = m_OutletInvert != -1.0f && m_OutletInvert > -998.0f;
        if (prepared) {
            if (pipe) {
                // Only a short outlet takes its size from the pipe; one of 1.1 or longer shows the
                // size stored in the basin.
                if (m_OutletLength < 1.1f) {
                    if (m_OutletType == kOutletRectangularCulvert) size = pipe->m_Width;
                    else if (m_OutletType == kOutletCircularCulvert) size = pipe->m_Diameter;
                }
                height = pipe->m_Height;
                roughnessK = const_cast<CPipe*>(pipe)->GetRoughness().k;
            }
            // The slope is in percent: a fall of 1 m over 50 m gives 2. A link without a length
            // would divide by zero, so the stored slope stays.
            if (link && link->m_Length > 0.0f)
                slope = 100.0f * (link->m_UpstreamInvert - link->m_DownstreamInvert) / link->m_Length;
            invert = GetDerivedOutletInvert();
        }
        if (size > 0.0f) data.m_OutletSize = G(size);
        if (m_OutletLength > -0.001f) data.m_Length = G(m_OutletLength);
        if (m_OutletType == kOutletOrifice)
            data.m_Height = m_OrificeCentreLevel;
        else if (height > 0.0f)
            data.m_Height = G(height);
        data.m_ConduitCount = pipe && prepared ? pipe->m_Barrels : m_ConduitCount;
        data.m_OutletType = m_OutletType;
        const float roughness = g_FrictionFormula == 1 ? m_OutletManningN
                                : g_FrictionFormula == 2 ? m_OutletChezyC : roughnessK;
        if (roughness != -1.0f) data.m_Roughness = G(roughness);
        if (slope != -1.0f) data.m_Slope = G(slope);
        if (m_EntryLoss != -1.0f) data.m_EntryLoss = G(m_EntryLoss);
        data.m_InitialStorage = G(m_InitialStorage);
        if (prepared) data.m_OutletInvert = G(invert);
        data.m_WeirCoefficient = m_WeirCoefficient;
        data.m_GrateMode = m_GrateLevelMode;
        data.m_GrateLevel = m_GrateLevel;
        data.m_InitialLevelMode = m_InitialLevelMode;
        data.m_MinorLevel = m_MinorInitialLevel;
        data.m_MajorLevel = m_MajorInitialLevel;
        data.m_FloorPermeable = m_FloorPermeable;
        data.m_WallsPermeable = m_WallsPermeable;
        data.m_Conductivity = m_HydraulicConductivity;
        FillTable(data.m_PerimeterLevels, data.m_Perimeters, m_InfiltrationLevels, m_InfiltrationPerimeters);
        // Names and size lists are added in the order of the global list, so the family and size
        // indices stored in the basin select the matching entries.
        for (const auto& family : g_PitFamilyList) {
            data.m_FamilyNames.push_back(family->m_Name);
            std::vector<std::string> sizes;
            for (const auto& s : family->m_Sizes) sizes.push_back(s->m_Name);
            data.m_SizeNames.push_back(std::move(sizes));
        }
        // The estimate runs on a temporary pit, so trying out families and sizes in the sheet
        // leaves the basin as it is.
        data.m_EstimatePitArea = [](int family, int size) {
            CPit pit;
            pit.m_FamilyIndex = family;
            pit.m_SizeIndex = size;
            pit.m_PitKind = CPit::kSag;
            return static_cast<double>(pit.EstimateSagPitArea());
        };
        data.m_IsNameUnique = [this](const std::string& name) {
            return !g_ShapeList || g_ShapeList->IsNameUnique(name, this);
        };

        // Leaving without OK drops the typed texts, but not what an earlier pass stored. If the
        // stored tables start at different levels while the walls are permeable, the sheet opens
        // again; other perimeter problems do not hold the user here.
        if (DialogService().RunDialog("CDetentionBasinSheet", data) != IDOK) {
            const bool permeableWalls = g_BasinStorageByArea && m_WallsPermeable && !m_StorageLevels.empty() &&
                                        !m_InfiltrationLevels.empty();
            if (permeableWalls && std::fabs(m_InfiltrationLevels.front() - m_StorageLevels.front()) > 0.001) {
                AfxMessageBox(kLowestMismatch);
                m_DataComplete = 0;
                continue;
            }
            return anyChange;
        }

        bool recorded = false;
        // Must run before the first field of a pass is changed. The flag keeps it to one step per
        // pass however many pages changed; a further pass records its own step.
        const auto record = [&] {
            if (!recorded) RecordDataChangeStep(view, this);
            recorded = true;
        };
        if (data.m_DataModified) {
            record();
            m_PitFamilyIndex = data.m_PitFamily;
            m_PitSizeIndex = data.m_PitSize;
            SetName(data.m_Name.substr(0, 40));
            m_Comments = data.m_Notes;
            TakeTable(data.m_Levels, data.m_Storage, m_StorageLevels, m_StorageValues);
            // A blank text is stored as -1, the mark for "not given", since Number would turn it
            // into 0. The fields below follow the same rule.
            m_HedCrestLength = data.m_CrestLength.empty() ? -1.0f : static_cast<float>(Number(data.m_CrestLength));
            m_HedCrestLevel = data.m_CrestLevel.empty() ? -1.0f : static_cast<float>(Number(data.m_CrestLevel));
            m_HighEarlyDischarge = data.m_HighEarlyDischarge;
            m_OutletSize = data.m_OutletSize.empty() ? -1.0f : static_cast<float>(Number(data.m_OutletSize));
            m_OutletLength = data.m_Length.empty() ? -1.0f : static_cast<float>(Number(data.m_Length));
            // For an orifice this text holds the centre level, which must not overwrite the
            // height. The test uses the sheet's outlet type because m_OutletType still has the old
            // one at this point.
            if (data.m_OutletType != kOutletOrifice)
                m_OutletHeight = data.m_Height.empty() ? -1.0f : static_cast<float>(Number(data.m_Height));
            m_ConduitCount = data.m_ConduitCount;
            m_OutletType = data.m_OutletType;
            const float roughness = data.m_Roughness.empty() ? -1.0f : static_cast<float>(Number(data.m_Roughness));
            // Only the coefficient of the friction formula in use is replaced; the other two keep
            // their values.
            if (g_FrictionFormula == 1) m_OutletManningN = roughness;
            else if (g_FrictionFormula == 2) m_OutletChezyC = roughness;
            else m_OutletRoughnessK = roughness;
            m_OutletSlope = data.m_Slope.empty() ? -1.0f : static_cast<float>(Number(data.m_Slope));
            m_EntryLoss = data.m_EntryLoss.empty() ? -1.0f : static_cast<float>(Number(data.m_EntryLoss));
            m_InitialStorage = static_cast<float>(Number(data.m_InitialStorage));
            // A blank invert leaves the stored one alone instead of marking it as not given.
            if (!data.m_OutletInvert.empty()) m_OutletInvert = static_cast<float>(Number(data.m_OutletInvert));
            m_OrificeByDiameter = data.m_OrificeByDiameter;
            m_OrificeDiameter = data.m_OrificeDiameter;
            m_OrificeCentreNotGiven = data.m_OrificeCentreNotGiven;
            if (data.m_OutletType == kOutletOrifice) m_OrificeCentreLevel = data.m_Height;
            m_WeirCoefficient = data.m_WeirCoefficient;
            // Replaces the invert taken above by the bottom edge of the orifice. The diameter is
            // in mm, so dividing by 2000 gives the radius in m: centre 10.5 and diameter 300 give
            // 10.35. It has to follow the assignments of the orifice fields it reads.
            if (m_OutletType == kOutletOrifice && m_OrificeByDiameter && !m_OrificeCentreNotGiven &&
                !m_OrificeCentreLevel.empty())
                m_OutletInvert = static_cast<float>(Number(m_OrificeCentreLevel) - Number(m_OrificeDiameter) / 2000.0);
            if (!data.m_OlderForm) {
                m_GrateLevelMode = data.m_GrateMode;
                // Unless the level is typed, the grate takes the text of the first storage row,
                // the lowest level in an ascending table.
                m_GrateLevel = data.m_GrateMode == 1 ? data.m_GrateLevel : data.m_Levels.front();
                if (data.m_GrateMode == 1) g_BasicModelAvailable = 0;
            }
        }
        if (data.m_InfiltrationModified && g_BasinStorageByArea) {
            record();
            m_FloorPermeable = data.m_FloorPermeable;
            m_WallsPermeable = data.m_WallsPermeable;
            m_HydraulicConductivity = data.m_Conductivity;
            TakeTable(data.m_PerimeterLevels, data.m_Perimeters, m_InfiltrationLevels, m_InfiltrationPerimeters);
            // The data page has been taken over by now, so this sees the new high-early-discharge
            // choice. The values stay stored and the basin is marked incomplete, but this message
            // alone does not reopen the sheet.
            if ((m_FloorPermeable || m_WallsPermeable) && m_HighEarlyDischarge) {
                m_DataComplete = 0;
                AfxMessageBox("ERROR: You cannot have infiltration losses from a High Early Discharge Basin.  Please "
                              "make it impermeable or change it from a High Early Discharge basin.");
            }
        }
        if (data.m_InitialLevelModified && !data.m_OlderForm) {
            record();
            m_InitialLevelMode = data.m_InitialLevelMode;
            // In program mode the typed levels are ignored and the basin keeps its earlier texts.
            if (m_InitialLevelMode == 1) {
                m_MinorInitialLevel = data.m_MinorLevel;
                m_MajorInitialLevel = data.m_MajorLevel;
            }
        }
        // Has to come before the perimeter check: its continue starts a pass with a new flag, and
        // this change would be missing from the result.
        anyChange = anyChange || recorded;
        // Runs after all pages are stored, because an edit of either table can break the match. It
        // also runs when no page reported a change.
        if (g_BasinStorageByArea && m_WallsPermeable) {
            const std::string problem = CheckBasinPerimeterTable(*this);
            if (!problem.empty()) {
                AfxMessageBox(problem);
                m_DataComplete = 0;
                continue;
            }
        }
        return anyChange;
    }
}
