/*
 * Builds two text reports, the quantities of the pipes and the results of the Rational Method, as
 * tab-separated tables. The small functions at the top read stored results and return a fallback
 * value where there is none, so the tables need no checks of their own. The quantities report
 * walks the network twice, first for totals and then for detail rows. The results table writes
 * nodes with their pipes, then sub-catchments, then link flows, and hands over its text only when
 * it is complete. The order of tabs in each row must match its heading.
 */
#include "view/Reports.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <map>
#include <utility>
#include <vector>

namespace {

double D(float value) { return static_cast<double>(value); }

// A row of the quantities report: formatted into a buffer of 100 characters, so a longer row keeps
// its first 99.
std::string QuantitiesRow(const std::string& row) { return CutToCharacters(row, 99); }

float CatchmentPeak(const CCatchment& catchment)
{
    return catchment.m_PeakTotalFlow.empty() ? 0.0f : catchment.m_PeakTotalFlow.front();
}

} // namespace

// With five storms this gives 5, the entry after the storms' own 0 to 4; with one storm or none it
// gives 0. The readers below check the range, so an array without that entry yields their fallback
// value.
int ReportResultIndex() { return g_RunStormCount >= 2 ? g_RunStormCount : 0; }

// Zero stands both for no flow and for no result: a null link, a missing array and an entry out of
// range all give 0.
float ReportPeakFlow(const CConveyance* link, int entry)
{
    return link && link->m_PeakFlow && entry >= 0 && entry < link->m_ResultCount ? link->m_PeakFlow[entry] : 0.0f;
}

// The value -9999 marks a level that is not there. Callers test for it with a limit of -999 and
// must do so before using the level in a difference.
float ReportNodeHgl(const Node& node, int entry)
{
    return entry >= 0 && static_cast<std::size_t>(entry) < node.m_HighestLevelPerStorm.size()
               ? node.m_HighestLevelPerStorm[static_cast<std::size_t>(entry)]
               : -9999.0f;
}

// The catchment's own model takes precedence over the default one; with neither, the answer is
// false.
bool CatchmentSeparatesRoofs(const CCatchment& catchment)
{
    const CLossModel* model = catchment.m_Model ? catchment.m_Model : g_DefaultHydrologicalModel;
    return model && model->m_RationalProcedure == 2;
}

float ReportDesignIntensity(float duration)
{
    return g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->GetDesignIntensity(duration) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Quantities

void WriteQuantitiesReport(std::string& text)
{
    // The running length of every size of every type, reset for this report.
    std::map<const CPipeSize*, float> totals;
    // The key is the size object itself, so two types that share a nominal size keep separate
    // totals.
    for (const auto& type : g_PipeTypeList.m_Types)
        for (const auto& size : type->m_Sizes) totals[size.get()] = 0.0f;

    float deepLength = 0.0f;
    float depthSum = 0.0f;
    float volume = 0.0f;
    std::vector<std::string> untyped;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (!pipe) continue;
        // Comes before the trench members are read. The second walk below does not repeat it and
        // relies on the values of this one.
        pipe->ComputeTrenchQuantities(pipe->m_TypeIndex, pipe->m_SizeIndex, pipe->m_UpstreamInvert, pipe->m_DownstreamInvert);
        // The lookup gets a copy of the index, so it cannot change the one stored in the pipe.
        int position = pipe->m_SizeIndex;
        const CPipeSize* size = pipe->m_TypeIndex >= 0 ? g_PipeTypeList.GetPipeSize(pipe->m_TypeIndex, position, false) : nullptr;
        if (!size) {
            // Pipes of status 2 count nowhere in the report: not in the totals, not in the detail
            // rows and not in this list.
            if (pipe->m_Status != 2) untyped.push_back(pipe->GetName());
            continue;
        }
        if (pipe->m_Status == 2) continue;
        // Two barrels of 30 m add 60 m of pipe. The trench figures below are added without the
        // number of barrels.
        totals[size] += static_cast<float>(pipe->m_Barrels) * pipe->m_Length;
        deepLength += pipe->m_DeepTrenchLength;
        // Weights each depth by its length: 10 m at 1.5 m and 30 m at 1.9 m give 15 + 57 = 72, and
        // 72 ÷ 40 m is an average of 1.80 m.
        depthSum += pipe->m_DeepTrenchLength * pipe->m_DeepTrenchDepth;
        volume += pipe->m_TrenchVolume;
    }

    text = "SUMMARY OF QUANTITIES:\r\n\r\n";
    text += "Pipe\t\tLength(m)\t\tMaterial\r\n";
    for (const auto& type : g_PipeTypeList.m_Types)
        for (const auto& size : type->m_Sizes) {
            const float total = totals[size.get()];
            // Sizes that no counted pipe uses still have their zero entry and are left out here.
            if (total < 0.001f) continue;
            text += QuantitiesRow(size->m_NominalSize + Format("mm\t\t%.0f\t\t%s", D(total), type->m_Name.c_str())) + "\r\n";
        }
    text += "\r\n";
    text += Format("Total Excavation Volume = %.1f cu.m.", D(volume));
    text += "\r\n";
    // This branch also keeps the average below from dividing by zero.
    if (deepLength < 0.001f)
        text += "No sections of the trench are deeper than 1.2 metres.";
    else
        text += Format("%.0f metres of trench deeper than 1.2 metres, with an average depth of %.2f metres.", D(deepLength),
                       D(depthSum / deepLength));
    text += "\r\n\r\nDETAILED QUANTITIES:\r\n\r\nPipe\t\tDia.\tLength\tExcn.\tLength\tAvg.\t\tMaterial\r\n";
    text += "\t\t\t\tVol.\t>1.2m\tdepth>1.2m\r\n";
    text += "\t\t(mm)\t(m)\t(cu.m)\t(m)\t(m)\r\n";
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (!pipe || pipe->m_Status == 2) continue;
        int position = pipe->m_SizeIndex;
        // The same test as in the first walk, so a pipe has either a detail row or a place in the
        // closing list. The type is used below without a check, on the strength of the size having
        // been found.
        if (pipe->m_TypeIndex < 0 || !g_PipeTypeList.GetPipeSize(pipe->m_TypeIndex, position, false)) continue;
        const CPipeType* type = g_PipeTypeList.GetPipeType(pipe->m_TypeIndex);
        const std::string size = FormatPipeSizeText(type, pipe->m_SizeIndex);
        // A name of eight or more characters already reaches past the first tab stop, so it gets
        // one tab instead of two to keep the columns in line.
        const char* format = pipe->GetName().size() < 8 ? "%s\t\t%s\t%.1f\t%.1f\t%.1f\t%.2f\t\t%s"
                                                         : "%s\t%s\t%.1f\t%.1f\t%.1f\t%.2f\t\t%s";
        // A long row is cut, but keeps its line end so that the next row starts on a line of its own.
        text += QuantitiesRow(Format(format, pipe->GetName().c_str(), size.c_str(), D(pipe->m_Length), D(pipe->m_TrenchVolume),
                                     D(pipe->m_DeepTrenchLength), D(pipe->m_DeepTrenchDepth), type->m_Name.c_str())) +
                "\r\n";
    }
    // Pipes that the report cannot measure are named, so that the totals are not taken as complete.
    if (!untyped.empty()) {
        text += "\r\nNot included (no pipe type or size):\r\n";
        for (const std::string& name : untyped) text += name + "\r\n";
    }
}

// ---------------------------------------------------------------------------------------------
// Rational Method results table

float RationalFullContributingArea(const Node& node) { return node.m_RationalImperviousArea; }

// Names what limits a node at result entry k. The water level is tested first: less than about 1
// mm below the surface, the outlet governs, whatever the kind of node. Only then is a pit's inlet
// considered, through the flow on its first overflow route or, when it has no such route, through
// its capacity flag.
std::string PitConstraintText(const Node& node, float hgl, int k)
{
    if (!(node.m_SurfaceLevel - hgl > 0.001f)) return "Outlet System";
    const auto* pit = dynamic_cast<const CPit*>(&node);
    if (!pit) return "None";
    const CConveyance* route = nullptr;
    for (CConveyance* link : node.m_OutgoingRoutes)
        if (link && link->m_Kind == kKindOverflowRoute) {
            route = link;
            break;
        }
    // What a sag pit could not take in left by its overflow route: the excess over its inlet.
    const bool sagExcess = pit->m_PitKind == CPit::kSag && route && ReportPeakFlow(route, k) > 0.001f;
    // The limit is ten times finer than for a sag pit: 0.0005 m³/s on the route means inlet
    // capacity for an on-grade pit but not for a sag pit.
    const bool onGradeBypass = pit->m_PitKind == CPit::kOnGrade && route && ReportPeakFlow(route, k) > 0.0001f;
    const bool limited = !route && pit->m_CapacityLimited;
    return sagExcess || onGradeBypass || limited ? "Inlet Capacity" : "None";
}

bool WriteRationalResultsTable(CVessaDoc* document, std::string& text)
{
    if (!document) return false;
    // The node and sub-catchment tables follow this list, so an empty one has the network set up
    // first. When that fails, the caller's text is left as it was.
    if (document->m_NetworkOrderList.IsEmpty()) {
        CBasicAnalysis analysis(document);
        if (!analysis.SetUpNetwork(1, 1)) return false;
    }
    // Levels, overflow and constraint of the node table are read at this entry; the inflow and all
    // the link flows further down are read at entry 0.
    const int k = ReportResultIndex();

    std::string out = "PIT & NODE DETAILS\t\t\tVersion 3\t\t\t\t\t\t\t\t\t\tPIPE DETAILS\n";
    out += " Node\t Area \tImpervious\tPervious\tImpervious\tPervious\t Sum \t  Tc\t  I \tArriving Flow \t Inflow \tBase Inflow";
    out += "\t\tLength\tU/S IL\tD/S IL\tSlope\tDia\tRough\tNom.Capacity\tUnder\tV\t\tHeadloss\t HGL \t Free- \tOverflow\tConstraint";
    out += "\n     \t (ha) \t  %  \t  %  \t   C   \t   C   \tCA (ha)\t (min)\t(mm/h)\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)";
    out += "\t\t(m)\t(m)\t(m)\t(%)\t(mm)\t(mm)\t(cu.m/s)\tpressure\t(m/sec)\t\tCoeff (Ku)\t(m)\t board \t(cu.m/s)\n";

    for (cadshape* e : document->m_NetworkOrderList) {
        auto* node = e && e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
        // Nodes whose value is 1e-6 or less get no row in this table, though they can still appear
        // among the link flows.
        if (!node || !(RationalFullContributingArea(*node) > 1e-6f)) continue;
        std::string mark;
        float duration = node->m_RationalTimeOfConcentration;
        // Partial area: with a time of concentration of 12 minutes and a critical duration of 8,
        // the row shows 8 minutes and the intensity for 8, and a star follows the area.
        if (node->m_RationalTimeOfConcentration - node->m_RationalCriticalDuration > 0.001f) {
            mark = "*";
            duration = node->m_RationalCriticalDuration;
        }
        const float intensity = ReportDesignIntensity(duration);
        // These stay empty for a node without a catchment; the tabs of the row still hold their
        // columns.
        std::string t1, t2, t3, t4;
        if (auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment)) {
            t1 = Format("%g", D(catchment->m_PavedPercent));
            t2 = Format("%g", D(catchment->m_GrassedPercent));
            t3 = Format("%g", D(catchment->m_ImperviousC));
            t4 = Format("%g", D(catchment->m_PerviousC));
        }
        CConveyance* outgoing = node->m_OutgoingLink;
        const float inflow = outgoing ? ReportPeakFlow(outgoing, 0) : 0.0f;
        const float arriving = node->m_RationalPeakFlow;
        const char* name = node->GetName().c_str();
        // A node without a level at entry 0 gets the short row below, which stops at the arriving
        // flow.
        if (ReportNodeHgl(*node, 0) > -999.0f) {
            const float hgl = ReportNodeHgl(*node, k);
            std::string row = Format("%-8s\t%.3f%s\t%s\t%s\t%s\t%s\t%.3f\t %.1f\t %.3g\t%.3f\t%.3f\t%.3f\t\t", name,
                                     D(node->m_RationalContributingArea), mark.c_str(), t1.c_str(), t2.c_str(), t3.c_str(),
                                     t4.c_str(), D(node->m_RationalContributingCA), D(duration), D(intensity), D(arriving),
                                     D(inflow), D(node->m_BaseFlow));
            if (auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr) {
                if (auto* pipe = outgoing && outgoing->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(outgoing) : nullptr) {
                    std::string pipeColumns;
                    pipe->FormatResultsRow(pipeColumns, hgl, node->m_BaseFlow + arriving, 0);
                    // Nine tabs stand for the nine pipe columns from length to velocity, so the
                    // pit's own values stay under their headings when there is no pipe or its row
                    // is empty.
                    row += pipeColumns.empty() ? std::string(9, '\t') : pipeColumns;
                } else {
                    row += std::string(9, '\t');
                }
                std::string overflow;
                // The cell is blank without a route, which tells it apart from a route that
                // carries 0.000.
                if (!node->m_OutgoingRoutes.IsEmpty())
                    overflow = Format("%.3f", D(ReportPeakFlow(node->m_OutgoingRoutes.GetHead(), k)));
                const std::string constraint = PitConstraintText(*node, hgl, k);
                // The added millimetre keeps a level a hair above the surface from printing as a
                // negative zero: a difference of -0.0005 becomes 0.0005 and prints as 0.00.
                row += Format("\t%s\t%.3f\t%.2f\t%s\t%s", Format("%g", D(pit->m_Ku)).c_str(), D(hgl),
                              D(node->m_SurfaceLevel - hgl + 0.001f), overflow.c_str(), constraint.c_str());
            } else {
                // Eleven tabs pass the nine pipe columns, the blank one and the headloss
                // coefficient, so that the level lands under HGL.
                row += Format("\t\t\t\t\t\t\t\t\t\t\t%.3f", D(hgl));
            }
            out += row + "\r\n";
        } else {
            out += Format("%-8s\t%.3f%s\t%s\t%s\t%s\t%s\t%.3f\t %.1f\t %.3g\t%.3f\r\n", name,
                          D(node->m_RationalContributingArea), mark.c_str(), t1.c_str(), t2.c_str(), t3.c_str(), t4.c_str(),
                          D(node->m_RationalContributingCA), D(duration), D(intensity), D(arriving));
        }
    }
    out += "\r\n* Partial Area" + std::string(17, '\t') + "Note:\tThe pipe Nominal Capacity may be exceeded if the pipe is pressurised.\r\n";

    // Sub-catchments.
    out += "\n\nSUB-CATCHMENT DETAILS\n";
    out += "Catchment\tImperv.\tPervious\tImperv.\tPervious\t Sum \t Tc  \t  I   \t   Q\n";
    out += "         \t (ha) \t (ha)  \t C\t C\tCA (ha)\t(min) \t(mm/h)\t(cu.m/s)\n";
    for (cadshape* e : document->m_NetworkOrderList) {
        auto* catchment = e && e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr;
        if (!catchment) continue;
        const float tc = catchment->m_RationalTc;
        const float intensity = ReportDesignIntensity(tc);
        // Paved and supplementary shares together: 60% and 10% of 2 ha give 1.4 ha. The node table
        // above shows the paved share alone.
        const float impervious = (catchment->m_PavedPercent + catchment->m_SupplementaryPercent) / 100.0f * catchment->m_Area;
        const float pervious = catchment->m_GrassedPercent / 100.0f * catchment->m_Area;
        const char* name = catchment->GetName().c_str();
        // With roofs separated, the flow is the catchment's stored peak instead of the product of
        // the row's own figures. The star points to the closing note on combined coefficients, and
        // no partial-area row follows.
        if (CatchmentSeparatesRoofs(*catchment) && g_RoofAreasUsed) {
            out += Format("%-8s\t%.3f\t%.3f\t%.2f*\t %.2f\t %.3f\t%.1f\t %.3g\t %.3f\r\n", name, D(impervious), D(pervious),
                          D(catchment->m_ImperviousC), D(catchment->m_PerviousC), D(catchment->m_RationalCA), D(tc),
                          D(intensity), D(CatchmentPeak(*catchment)));
            continue;
        }
        // One hectare at 1 mm/h yields 10 m³ an hour, which is 1/360 m³/s; a CA of 0.9 ha at 100
        // mm/h gives 0.250 m³/s.
        out += Format("%-8s\t%.3f\t%.3f\t%.2f\t %.2f\t %.3f\t%.1f\t %.3g\t %.3f\r\n", name, D(impervious), D(pervious),
                      D(catchment->m_ImperviousC), D(catchment->m_PerviousC), D(catchment->m_RationalCA), D(tc), D(intensity),
                      D(catchment->m_RationalCA) * D(intensity) / 360.0);
        // A second row follows when a storm shorter than the time of concentration is the critical
        // one.
        if (tc - catchment->m_CriticalDuration > 0.001f) {
            const float partialIntensity = ReportDesignIntensity(catchment->m_CriticalDuration);
            // Turns the formula round to find the CA that would give the peak at this intensity:
            // 0.2 m³/s at 120 mm/h gives 0.6 ha. Without an intensity it is 0, which avoids the
            // division.
            const double equivalent =
                partialIntensity > 0.0f ? D(catchment->m_RationalPeakFlow) * 360.0 / D(partialIntensity) : 0.0;
            out += Format("        \t\t\t\t\t%.3g\t%.1f\t%.3g\t%.3f\tPartial Area Effect\r\n", equivalent,
                          D(catchment->m_CriticalDuration), D(partialIntensity), D(catchment->m_RationalPeakFlow));
        }
    }
    if (g_RoofAreasUsed) out += "* Combined value based on C=1.0 for roofs and C=0.9 for other impervious.\r\n";

    // Link flows.
    out += "\n\nLINK FLOWS\n";
    out += "Node\tItem    \tMax.Flow\tMax. Vel.\tMax U/S\tMax D/S\t\tMax Width\tMax DxV\n";
    out += "\t\t(cu.m/s)\t (m/s)\tHGL (m)\tHGL (m)\t\t (m)\t (sq.m/s)\n";
    // This table follows the global list of ordered nodes, not the document's list used above.
    for (Node* node : g_OrderedNodes) {
        if (!node) continue;
        bool first = true;
        // Gives the node's name the first time and an empty cell afterwards, so the name stands
        // only on the node's first row. It has to be called exactly once for each row written.
        auto lead = [&]() {
            std::string cell = first ? node->GetName() : std::string();
            first = false;
            return cell;
        };
        if (auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment)) {
            const float peak = CatchmentPeak(*catchment);
            // A partial-area peak more than 0.001 m³/s above the catchment's own is printed in its
            // place, with a remark.
            if (catchment->m_RationalPeakFlow - peak > 0.001f)
                out += Format("%s\t%-8s\t%.3f\t\t\t\tPartial Area Effect\r\n", lead().c_str(), catchment->GetName().c_str(),
                              D(catchment->m_RationalPeakFlow));
            else
                out += Format("%s\t%-8s\t%.3f\r\n", lead().c_str(), catchment->GetName().c_str(), D(peak));
        }
        if (CConveyance* link = node->m_OutgoingLink) {
            std::string pipeCells;
            if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr) {
                // Levels come from entry 0 and print as 0.000 when the pipe holds no results.
                const float up = pipe->m_MaxUpstreamLevels && pipe->m_ResultCount > 0 ? pipe->m_MaxUpstreamLevels[0] : 0.0f;
                const float down = pipe->m_MaxDownstreamLevels && pipe->m_ResultCount > 0 ? pipe->m_MaxDownstreamLevels[0] : 0.0f;
                pipeCells = Format("%.1f\t%.3f\t%.3f", D(pipe->GetPeakVelocity(0)), D(up), D(down));
            }
            const char* partial =
                node->m_RationalTimeOfConcentration - node->m_RationalCriticalDuration > 0.001f ? "Partial Area Effect" : "";
            const std::string leadCell = lead();
            out += Format("%s\t%-8s\t%.3f\t%s\t%s\r\n", leadCell.c_str(), link->GetName().c_str(), D(ReportPeakFlow(link, 0)),
                          pipeCells.c_str(), partial);
        }
        for (CConveyance* link : node->m_OutgoingRoutes) {
            if (!link) continue;
            float q = ReportPeakFlow(link, 0);
            auto* route = dynamic_cast<COverflowRoute*>(link);
            const Node* down = link->m_DownstreamNode;
            // For procedures later than 2016.11 the route also carries part of the runoff of the
            // catchment at its lower end: 0.10 m³/s plus 25% of a peak of 0.20 gives 0.15. A
            // negative share counts as 0. The sum is the flow printed and the one used for depth
            // and width.
            if (route && g_ProceduresVersion > 2016.11 && down && down->m_Catchment)
                if (auto* downCatchment = dynamic_cast<CCatchment*>(down->m_Catchment))
                    q += CatchmentPeak(*downCatchment) * std::max(route->m_DownstreamAreaShare, 0.0f) / 100.0f;
            double width = 0.0;
            float dxv = 0.0f;
            if (route) {
                // The depth for the flow has to be found first, since the next call takes it and
                // fills in the width besides returning the depth-velocity product. Links that are
                // not overflow routes keep 0.00 for both.
                const float depth = route->NormalDepthForFlow(q);
                dxv = route->DepthVelocityAndWidth(q, depth, width);
            }
            const std::string leadCell = lead();
            out += Format("%s\t%-8s\t%.3lf\t\t\t\t\t%.2lf\t%.2lf\r\n", leadCell.c_str(), link->GetName().c_str(), D(q), width,
                          D(dxv));
        }
    }
    // The caller's text is replaced only here, after every section has been written.
    text = std::move(out);
    return true;
}
