/*
 * Works out a steady hydraulic grade line from the downstream end upwards and writes it as
 * tab-separated text. WriteCheckHglText drives it: it sets up the network when needed, runs
 * ComputeBottomUpHgl, then picks a table by the type of the default hydrological model. The levels
 * travel in the check fields of nodes and pipes, so a table is valid only after the computation.
 * Chart details of pits go into HglCheckResult, keyed by node, and are filled only for type 4.
 */
#include "view/HglCheck.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/VessaDoc.h"
#include "exchange/sheet/SpreadsheetResultSections.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "structures/QudmCharts.h"
#include "view/Globals.h"
#include "view/Reports.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPiQudm = 3.14159f;

double D(float value) { return static_cast<double>(value); }

// Null links and other kinds give null, so callers need to test only the result.
CPipe* AsPipe(CConveyance* link) { return link && link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr; }

float PeakOutflowAt(const CConveyance* link, int k)
{
    // When the link holds no outflow peak for k, its reported peak flow stands in.
    return link && link->m_PeakOutflow && k >= 0 && k < link->m_ResultCount ? link->m_PeakOutflow[k] : ReportPeakFlow(link, k);
}

float EntryLoss(CPipe& pipe, float flow)
{
    // ComputeInletHeadLoss takes this flag as an argument; its value afterwards is not used here.
    int runsFull = 1;
    return pipe.ComputeInletHeadLoss(flow, runsFull, 0.0f);
}

// Type 4 is also the value that sends WriteCheckHglText to the QUDM table, so the chart step and
// that table go together.
bool IsRationalDefault() { return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4; }

float CatchmentPeak(const CCatchment& catchment, int k)
{
    // A negative k becomes a huge index in the cast, so it gives 0 like any other index out of
    // range.
    return static_cast<std::size_t>(k) < catchment.m_PeakTotalFlow.size() ? catchment.m_PeakTotalFlow[static_cast<std::size_t>(k)]
                                                                         : 0.0f;
}

// Numbers read back from the K texts of the QUDM step.
float TextValue(const std::string& text) { return text.empty() ? 0.0f : static_cast<float>(std::atof(text.c_str())); }

// The QUDM chart step of a pit whose outgoing link is the pipe P.
void QudmChartStep(CPit& pit, CPipe& pipe, int k, QudmPitCheck& check)
{
    float qg = 0.0f, qu = 0.0f, qlat = 0.0f, qo = 0.0f, doM = 0.0f, du = 0.0f, dl = 0.0f, k2 = 0.0f;
    // A negative chart number means that no chart applies, and m_SelectedChart is then not looked
    // at.
    check.chart = pit.SelectQudmChart(qg, qu, qlat, qo, doM, du, dl, k2);
    const CQudmChart* chart = check.chart >= 0 ? pit.m_SelectedChart : nullptr;
    const float barrels = static_cast<float>(std::max(1, pipe.m_Barrels));
    // The flow is spread over the barrels. 0.5 m³/s through one 0.6 m barrel gives an area of
    // 0.283 m², 1.77 m/s and a velocity head of 0.159 m.
    const float vo = doM > 0.0f ? qo / (kPiQudm * doM * doM / 4.0f) / barrels : 0.0f;
    // s is the height of the pipe's upstream check level above its obvert, or 0 when the pipe is
    // not submerged. That level must already have been set while the node downstream was handled.
    const float s = std::max(0.0f, pipe.m_CheckUpstreamLevel - pipe.GetUpstreamObvert());
    const float velocityHead = vo * vo / (2.0f * kGravity);
    // Losses are added to the higher of the check level and the obvert, so a part-full outlet pipe
    // counts as if filled to its top.
    const float base = std::max(pipe.m_CheckUpstreamLevel, pipe.GetUpstreamObvert());
    // An empty text means that the coefficient does not apply. ComputeBottomUpHgl relies on this
    // to tell whether there is a lateral level.
    check.kwText.clear();
    check.klText.clear();
    // The test also keeps the ratios below from dividing by a zero diameter or flow.
    if (chart && doM > 0.0f && qo > 0.0f) {
        // Submergence is measured in outlet diameters, with the pit's present Ku as the estimate.
        // Ku 2, velocity head 0.159, s 0.2 and diameter 0.6 give (0.318 + 0.2 + 0.6) / 0.6, about
        // 1.86.
        float submergence = (pit.m_Ku * velocityHead + s + doM) / doM;
        const float width = static_cast<float>(std::atof(pit.m_PitWidthText.c_str()));
        // Without a width text the pit counts as 1.5 pipe diameters wide: a 600 mm pipe gives 0.9
        // m.
        const float pitWidth = pit.m_PitWidthText.empty() ? 1.5f * pipe.m_Diameter / 1000.0f : width / 1000.0f;
        const float ku = chart->Evaluate(du / doM, qg / qo, submergence, qu / qo, s, vo, doM, pitWidth, dl, k2, check.ratioText);
        // A value of -98 or lower counts as no answer from the chart, and the fallback below is
        // used.
        if (ku > -98.0f) {
            // A coefficient of 1.5 with a velocity head of 0.159 raises a base of 20.0 to about
            // 20.239.
            pit.m_CheckLevel = ku * velocityHead + base;
            check.waterSurface = pit.m_CheckLevel;
            check.kuText = Format("%g", D(ku));
            const int n = check.chart;
            // For these charts k2 gives a water surface of its own, while the pit's check level
            // stays the one from ku.
            if (n == 35 || n == 38 || n == 40 || n == 42 || n == 44 || n == 46) {
                check.waterSurface = k2 * velocityHead + base;
                check.kwText = Format("%g", D(k2));
            }
            // Here k2 gives the level for lateral pipes. The text filled with it is the signal
            // that lateralLevel may be used.
            if (n == 52) {
                check.lateralLevel = k2 * velocityHead + base;
                check.klText = Format("%g", D(k2));
            }
            return;
        }
        // The fallback adds the entry loss to the check level itself, not to the obvert, and shows
        // the pit's own Ku.
        pit.m_CheckLevel = pipe.m_CheckUpstreamLevel + EntryLoss(pipe, ReportPeakFlow(&pipe, k));
        check.waterSurface = pit.m_CheckLevel;
        check.kuText = Format("%g", D(pit.m_Ku));
        return;
    }
    // Without a chart the pit's own Ku is applied. With no outlet flow the velocity head is 0, so
    // the level is simply the base.
    check.kuText = Format("%g", D(pit.m_Ku));
    pit.m_CheckLevel = pit.m_Ku * velocityHead + base;
    check.waterSurface = pit.m_CheckLevel;
}

} // namespace

void ComputeBottomUpHgl(HglCheckResult& result)
{
    // Entries of an earlier computation are dropped, since the presence of an entry decides later
    // which columns are written.
    result.pits.clear();
    const int k = ReportResultIndex();
    const bool rational = IsRationalDefault();
    std::vector<Node*> nodes(g_OrderedNodes.begin(), g_OrderedNodes.end());
    // Walking backwards relies on g_OrderedNodes listing a node before the one it drains to. A
    // node reads the upstream level of its outgoing pipe, and that level is set when the node at
    // the pipe's lower end is handled.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* node = *it;
        if (!node) continue;
        auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
        if (CPipe* pipe = AsPipe(node->m_OutgoingLink)) {
            if (pit && rational)
                QudmChartStep(*pit, *pipe, k, result.pits[node]);
            else
                node->m_CheckLevel = pipe->m_CheckUpstreamLevel + EntryLoss(*pipe, ReportPeakFlow(pipe, k));
        } else {
            // A node without an outgoing pipe has nothing below it to start from, so it takes the
            // level of the run. These are the starting levels of the whole computation.
            node->m_CheckLevel = ReportNodeHgl(*node, k);
        }
        // Chart 52: the lateral pipes leave from the lateral HGL.
        const QudmPitCheck* check = nullptr;
        // check stays null unless a lateral level was computed; then every incoming pipe uses the
        // node's own level.
        if (auto found = result.pits.find(node); found != result.pits.end() && !found->second.klText.empty()) check = &found->second;
        const CPipe* mainInlet = check ? node->GetLargestIncomingPipe() : nullptr;
        for (CConveyance* link : node->m_IncomingLinks) {
            CPipe* in = AsPipe(link);
            if (!in) continue;
            const float q = ReportPeakFlow(in, k);
            // With a lateral level, only the largest incoming pipe starts from the node's level,
            // and the other pipes from the lateral one.
            float downstream = check && in != mainInlet ? check->lateralLevel : node->m_CheckLevel;
            float upstream = 0.0f;
            // The pipe's outlet is not drowned, so uniform flow is assumed along it. With inverts
            // 10.5 and 10.0, outlet obvert 10.6, node level 10.2 and normal depth 0.3, the lower
            // end gets 10.3 and the upper end 10.8. The upper level is never set below the lower
            // one.
            if (in->GetDownstreamObvert() > downstream) {
                const float normal = in->ComputeNormalDepth(q);
                downstream = std::max(downstream, normal + in->m_DownstreamInvert);
                upstream = std::max(normal + in->m_UpstreamInvert, downstream);
            } else {
                // The outlet is drowned, so friction is added to the level below: 10.8 and a loss
                // of 0.1 give 10.9. If the upper obvert lies above that, the normal-depth level at
                // the upper end acts as a floor.
                upstream = downstream + in->ComputeFrictionLoss(q);
                if (in->GetUpstreamObvert() > upstream) upstream = std::max(upstream, in->ComputeNormalDepth(q) + in->m_UpstreamInvert);
            }
            // The node at the upper end reads these levels later in the walk.
            in->m_CheckDownstreamLevel = downstream;
            in->m_CheckUpstreamLevel = upstream;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The table of the extended Rational Method and the Okrim model

void WriteHglCheckTable(CVessaDoc* document, std::string& text)
{
    // The check levels shown here are those left by ComputeBottomUpHgl, and the same result index
    // must be used for the flows beside them.
    const int k = ReportResultIndex();
    text += "\r\n\r\nPIPE DETAILS\t\t\t\t\t\t\t\t\t\t\t\t\tPIT & NODE DETAILS\n";
    text += "Pipe\tFlow\tLength\tU/S IL\tD/S IL\tSlope\tInt. Dia\tRough\tNom.Capacity\tV\tD/S HGL\tFriction\tU/S HGL\t Node\tHeadloss\tShock Loss\t HGL \t Free- \tOverflow";
    text += "\n     ";
    text += "\t(cu.m/s)\t(m)\t(m)\t(m)\t(%)\t(mm)\t(mm)\t(cu.m/s)\t(m/sec)\t(m)\tLoss (m)\t(m)\t\tCoeff (Ku)\t   (m)   \t(m)\t board \t(cu.m/s)\n";
    std::vector<Node*> nodes(g_OrderedNodes.begin(), g_OrderedNodes.end());
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* node = *it;
        // Nodes without a level from the run are skipped. Written as a negated comparison, the
        // test drops a NaN level too.
        if (!node || !(ReportNodeHgl(*node, k) > -999.0f)) continue;
        if (auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr) {
            CPipe* pipe = AsPipe(node->m_OutgoingLink);
            std::string row;
            if (pipe) pipe->FormatResultsRow(row, node->m_CheckLevel, ReportPeakFlow(pipe, k), 1);
            // Twelve tabs stand for thirteen empty pipe cells, so the pit columns stay under their
            // headings.
            if (row.empty()) row = std::string(12, '\t');
            row += Format("\t%-8s\t", node->GetName().c_str());
            const std::string shock = pipe ? Format("%.3f", D(EntryLoss(*pipe, ReportPeakFlow(pipe, k)))) : std::string();
            std::string overflow;
            // Only the first outgoing route fills the overflow column; the cell is empty when
            // there is none.
            if (!node->m_OutgoingRoutes.IsEmpty()) overflow = Format("%.3f", D(ReportPeakFlow(node->m_OutgoingRoutes.GetHead(), k)));
            // The added 0.001 lifts the freeboard just before rounding: 0.4945 becomes 0.4955 and
            // prints as 0.50, not 0.49.
            row += Format("%s\t%s\t%.3f\t%.2f\t%s\t", Format("%g", D(pit->m_Ku)).c_str(), shock.c_str(), D(node->m_CheckLevel),
                          D(node->m_SurfaceLevel - node->m_CheckLevel + 0.001f), overflow.c_str());
            text += row + "\r\n";
        } else {
            text += Format("\t\t\t\t\t\t\t\t\t\t\t\t\t%-8s\t\t\t%.3f\r\n", node->GetName().c_str(), D(node->m_CheckLevel));
        }
    }
    text += "\r\n\r\n";

    // Sub-catchments, by the default model's type, and the overflow routes and devices: the sections
    // of Copy Results to Spreadsheet, with the simpler route flows of this check.
    const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : 0;
    ResultSections sections;
    if (document) {
        for (cadshape* e : document->m_NetworkOrderList) {
            auto* node = e && e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
            if (!node) continue;
            if (auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment)) {
                // After a run of fewer than two storms the critical storm can only be index 0.
                // This is written into the catchment itself, before its row is made.
                if (g_RunStormCount < 2) catchment->m_CriticalStormIndex = 0;
                AddCatchmentResultRow(sections, *catchment, k, type);
            }
            for (CConveyance* link : node->m_OutgoingRoutes) {
                if (!link) continue;
                const float q1 = ReportPeakFlow(link, k);
                // The flow at the route's lower end adds its share of the catchment there: 0.12
                // plus 25 percent of 0.2 gives 0.17. A negative share counts as 0.
                float q2 = PeakOutflowAt(link, k);
                if (const Node* down = link->m_DownstreamNode)
                    if (auto* downCatchment = dynamic_cast<CCatchment*>(down->m_Catchment))
                        if (const auto* route = dynamic_cast<const COverflowRoute*>(link))
                            q2 += CatchmentPeak(*downCatchment, k) * std::max(route->m_DownstreamAreaShare, 0.0f) / 100.0f;
                AddRouteResultRow(sections, *link, q1, q2, [](COverflowRoute& route, float& up, float&) {
                    // Steady normal flow at the upstream flow.
                    RoutePeakValues values;
                    values.depth = route.NormalDepthForFlow(up);
                    values.depthVelocity = route.DepthVelocityAndWidth(up, values.depth, values.width);
                    // Velocity is recovered from the product: 0.12 m²/s at a depth of 0.15 m is
                    // 0.8 m/s. A dry route gets 0 and no division.
                    values.velocity = values.depth > 0.0f ? values.depthVelocity / values.depth : 0.0f;
                    return values;
                });
            }
        }
    }
    // Without a document no rows were added, and the texts are made from empty sections.
    text += CatchmentSectionText(sections, type);
    text += RouteSectionText(sections);
}

// ---------------------------------------------------------------------------------------------
// The QUDM design table

namespace {

std::string ChartLabel(int chart)
{
    switch (chart) {
    case -1: return "User selection";
    case 35: return "A1-7 and A1-8";
    case 38: return "A1-10 and A1-11";
    case 42: return "A1-14 and A1-15";
    case 44: return "A1-16 and A1-17";
    case 46: return "A1-18 and A1-19";
    case 99: return "H-O";
    // The printed number lies 28 below the internal one: 52 gives "A1-24". The cases above name
    // the charts that come in pairs and the values that are no chart of that series.
    default: return Format("A1-%d", chart - 28);
    }
}

std::string PipeSizeText(const CPipe& pipe)
{
    std::string size = pipe.m_Shape == CPipe::kShapeRectangular ? Format("%g x %g", D(pipe.m_Width), D(pipe.m_Height))
                                                           : Format("%g", D(pipe.m_Diameter));
    // Two barrels of 600 read "2 x 600", and two boxes of 1200 by 600 read "2 x 1200 x 600".
    if (pipe.m_Barrels >= 2) size = Format("%d x ", pipe.m_Barrels) + size;
    return size;
}

std::string InletTypeText(const CPit& pit)
{
    if (pit.m_PitKind == CPit::kIlludas) return std::string();
    // The index is checked at both ends before the list is read. A pit without a valid family gets
    // an empty cell, while a missing size still shows the family name and colon.
    if (pit.m_FamilyIndex < 0 || static_cast<std::size_t>(pit.m_FamilyIndex) >= g_PitFamilyList.size()) return std::string();
    const CPitFamily& family = *g_PitFamilyList[static_cast<std::size_t>(pit.m_FamilyIndex)];
    const CPitSize* size = family.GetSize(pit.m_SizeIndex);
    return family.m_Name + ":" + (size ? size->m_Name : std::string());
}

} // namespace

void WriteQudmHglCheckTable(const HglCheckResult& result, std::string& text)
{
    const int k = 0;  // the Rational Method's single storm
    // The assignment replaces whatever the caller's text held; everything after it is appended.
    text = "This provides a simplified analysis using QUDM procedures that can be checked manually, and is useful where Council insists on a manual check on HGLs.\n";
    text += "The HGLs shown here may be different to the more accurate values calculated by PLUVIX for several reasons including:\n";
    text += "(i)   For pipes flowing part full if the flow is supercritical it is nonsense to calculate a shock loss using the supercritical velocity.\n";
    text += "      QUDM (page 5-111) requires this, so it is done here.  PLUVIX uses a better procedure.\n";
    text += "(ii)  For pipes flowing part full with subcritical flow PLUVIX does a backwater calculation within the pipe.  In the procedure used here a constant (uniform) depth is assumed.\n";
    text += "(iii) K values calculated here are taken from QUDM charts.  Some charts are dependent on submergence (ie HGLs) and the different HGLs calculated here\n";
    text += "      can result in different K values to those used in PLUVIX (even if they were revised in PLUVIX using the QUDM chart option).\n";
    text += "\n\n";
    const float ari = g_DefaultHydrologicalModel ? (g_RunStormSet == 1 ? g_DefaultHydrologicalModel->m_MajorAri
                                                                       : g_DefaultHydrologicalModel->m_MinorAri)
                                                 : 0.0f;
    text += Format("Version %s\nARI = %g\n", "8.0", D(ari));
    text += "LOCATION\t\tTIME\tSUBCATCHMENT RUNOFF\t\t\t\t\t\t\t\tINLET DESIGN\t\t\t\t\t\t\t\t\tDRAIN DESIGN\t\t\t\t\t\t\t\t\t\t\t\t\tHEADLOSSES\t\t\t\t\t\t\t\t\t\t\tPART FULL\t\tDESIGN LEVELS\n";
    text += "Structure\tSub-\tTc\tI\tImpervious\tPervious\tImpervious\tPervious\tArea\tEquiv.\tQsub-cat\tOrigin\tQ in K&G\tW in K&G\tD in K&G\tV in K&G\tDxV in K&G\tInlet\tQg\tQbypass\t  Tc\t  I \tSum(CA)\tBase Inflow\tQtotal\tSafe\tQsurface\tQpipe\tLength\tGrade\tSize\tV\tTime of\tChart\tRatios\tFull Pipe\tKu\thu\tKw\thw\tKl\thl\tSf\thf\tDepth\tVp";
    text += "\tPipe U/S\tPipe D/S\tPipe U/S\tPipe D/S\tU/S HGL\tLateral\tW.S.E.\tSurface\t Free-\tStructure";
    text += "\n\tcatchment\t(min)\t(mm/h)\t  %  \t  %  \t   C   \t   C   \t(ha)\tArea (ha)\t(cu.m/s)\tof flow\t(cu.m/s)\t(m)\t(m)\t(m/sec)\t(m2/sec)\ttype\t(cu.m/s)\t(cu.m/s)\t(min)\t(mm/h)\t(ha)\t(cu.m/s)\t(cu.m/s)\tQsurface\t(cu.m/s)\t(cu.m/s)\t(m)\t%\t\t(m/sec)\tFlow (min)\t\t\tV2/2g\t\t(m)\t\t(m)\t\t(m)\t\t(m)\t(m)\t(m/s)";
    text += "\tOL (m)\tOL (m)\tHGL (m)\tHGL (m)\t(m)\tHGL (m)\t(m)\tRL (m)\t board\n";

    for (Node* node : g_OrderedNodes) {
        if (!node) continue;
        auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment);
        const float runHgl = ReportNodeHgl(*node, k);
        // A node is left out only when it has no catchment, no level from the run and no outgoing
        // link.
        if (!catchment && runHgl < -998.0f && !node->m_OutgoingLink) continue;
        std::string c[20];  // columns 1 to 20 as texts (index = column - 1)
        c[0] = node->GetName();
        const float catchmentPeak = catchment ? CatchmentPeak(*catchment, 0) : 0.0f;
        if (catchment) {
            const float paved = catchment->m_PavedPercent + catchment->m_SupplementaryPercent;
            float tc = catchment->m_RationalTc;
            // The percentages are weighted by their runoff coefficients. 60 percent at 0.9 and 40
            // percent at 0.7 on 0.5 ha give (54 + 28) * 0.5 / 100 = 0.41 ha.
            float equivalent = (paved * catchment->m_ImperviousC + catchment->m_GrassedPercent * catchment->m_PerviousC) *
                               catchment->m_Area / 100.0f;
            c[1] = catchment->GetName();
            // A critical duration clearly shorter than Tc means that only part of the pervious
            // area contributes, so that part is scaled by duration over Tc. At 10 of 20 minutes
            // the example above becomes (14 + 54) * 0.5 / 100 = 0.34 ha. The star refers to the
            // note under the table.
            if (catchment->m_RationalTc - catchment->m_CriticalDuration > 0.09f) {
                c[1] += "*";
                tc = catchment->m_CriticalDuration;
                equivalent = (catchment->m_GrassedPercent * catchment->m_PerviousC * catchment->m_CriticalDuration /
                                  catchment->m_RationalTc +
                              paved * catchment->m_ImperviousC) *
                             catchment->m_Area / 100.0f;
            }
            c[2] = Format("%.1f", D(tc));
            c[3] = Format("%.0f", D(ReportDesignIntensity(tc)));
            c[4] = Format("%g", D(paved));
            c[5] = Format("%g", D(catchment->m_GrassedPercent));
            c[6] = Format("%g", D(catchment->m_ImperviousC));
            c[7] = Format("%g", D(catchment->m_PerviousC));
            c[8] = Format("%.3f", D(catchment->m_Area));
            c[9] = Format("%.3f", D(equivalent));
            c[10] = Format("%.3f", D(catchmentPeak));
        }
        // Kerb and gutter flow from the first incoming overflow route.
        std::vector<COverflowRoute*> incomingRoutes;
        // The first route found shares the node's own row; the others get rows of their own after
        // it.
        for (CConveyance* link : node->m_IncomingLinks)
            if (auto* route = link && link->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(link) : nullptr)
                incomingRoutes.push_back(route);
        std::string safeText;
        auto gutter = [&](COverflowRoute& route, std::string& origin, std::string& q, std::string& w, std::string& d,
                          std::string& v, std::string& dxv) {
            float flow = ReportPeakFlow(&route, 0);
            // The route's flow is raised by its share of this node's catchment peak, so the lambda
            // belongs to the current node only.
            if (route.m_DownstreamAreaShare > 0.0f) flow += route.m_DownstreamAreaShare / 100.0f * catchmentPeak;
            const float depth = route.DepthForFlow(flow);
            double width = 0.0;
            (void)route.DepthVelocityAndWidth(flow, depth, width);
            // Under 2 mm of depth the width is shown as 0.
            if (depth < 0.002f) width = 0.0;
            const float dv = route.DepthTimesVelocity(flow, depth);
            origin = route.m_UpstreamNode ? route.m_UpstreamNode->GetName() : std::string();
            q = Format("%.3f", D(flow));
            w = Format("%.2lf", width);
            d = Format("%.3f", D(depth));
            // No depth, no velocity: the cell stays empty rather than dividing by zero.
            v = depth > 0.0f && dv > 0.0f ? Format("%.2f", D(dv) / D(depth)) : std::string();
            dxv = Format("%.2f", D(dv));
        };
        if (!incomingRoutes.empty()) {
            COverflowRoute& route = *incomingRoutes.front();
            gutter(route, c[11], c[12], c[13], c[14], c[15], c[16]);
            // The safe flow is worked out for the first route only, from the depth limit of the
            // storm set that was run.
            double depth = g_RunStormSet == 1 ? route.m_SafeDepthMajor : route.m_SafeDepthMinor;
            safeText = Format("%.2f", D(route.ComputeSafeFlow(depth, std::string(), -1)));
        }
        auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
        CConveyance* outgoing = node->m_OutgoingLink;
        // This stays 0 without an outgoing overflow route, so the total flow further down is then
        // the pipe flow alone.
        float qbypass = 0.0f;
        if (pit && outgoing) {
            c[17] = InletTypeText(*pit);
            float incomingPipes = 0.0f;
            float incomingRouteFlows = 0.0f;
            for (CConveyance* link : node->m_IncomingLinks) {
                if (AsPipe(link)) incomingPipes += ReportPeakFlow(link, 0);
                else if (link && link->m_Kind == kKindOverflowRoute) incomingRouteFlows += ReportPeakFlow(link, 0);
            }
            const float qout = ReportPeakFlow(outgoing, 0);
            // What leaves the pit but did not arrive by pipe came in through the inlet: 0.35 out
            // and 0.25 from pipes give 0.10.
            c[18] = Format("%.3f", D(qout - incomingPipes));
            if (!node->m_OutgoingRoutes.IsEmpty()) {
                const float excess = node->m_RationalFlowCorrection;
                // Two estimates of the flow that passes the inlet are made and the smaller is
                // used, never below 0. With a node peak of 0.50, no excess and 0.35 leaving, the
                // first is 0.15. Pipes 0.25, catchment 0.12 and routes 0.05 make the second 0.07,
                // which is shown.
                qbypass = std::max(0.0f, std::min(node->m_RationalPeakFlow - excess - qout,
                                                  incomingPipes + catchmentPeak + incomingRouteFlows - excess - qout));
                c[19] = Format("%.3f", D(qbypass));
            }
        }
        CPipe* pipe = AsPipe(outgoing);
        // Nodes with both a level and an outgoing pipe get the full design row; the others stop
        // after the gutter columns.
        if (runHgl > -998.0f && pipe) {
            std::string row = Format("%-8s", c[0].c_str());
            for (int i = 1; i < 20; ++i) row += "\t" + c[i];
            float duration = node->m_RationalTimeOfConcentration;
            // The node follows the same partial-area rule as the catchment: the shorter critical
            // duration sets the intensity.
            if (node->m_RationalTimeOfConcentration - node->m_RationalCriticalDuration > 0.09f)
                duration = node->m_RationalCriticalDuration;
            const float intensity = ReportDesignIntensity(duration);
            const float qpipe = ReportPeakFlow(pipe, 0);
            const float qtotal = qpipe + qbypass;
            const float v = pipe->ComputeVelocityAtDepth(qpipe, 9999.0f);
            // The grade is in percent: a fall of 0.5 m over 50 m is 1.0. A pipe without length
            // gives 0.
            const float grade = pipe->m_Length > 0.0f ? (pipe->m_UpstreamInvert - pipe->m_DownstreamInvert) / pipe->m_Length * 100.0f : 0.0f;
            // Without a velocity (no flow in the pipe) the time of flow has no value: its cell stays empty.
            const std::string timeOfFlow = v > 0.0f ? Format("%.1f", D(pipe->m_Length) / D(v) / 60.0) : std::string();
            // The rational formula Q = CA * I / 360 is solved for CA: 0.2 m³/s at 100 mm/h gives
            // 0.72 ha. Without an intensity the cell stays empty.
            const std::string sumCA = intensity > 0.0f ? Format("%.3f", D(qtotal) * 360.0 / D(intensity)) : std::string();
            row += Format("\t%.1f\t%.3g\t%s\t%.3f\t%.3f\t%s\t%.3f\t%.3f\t%.1f\t%.1f\t%s\t%.2f\t%s", D(duration), D(intensity),
                          sumCA.c_str(), D(node->m_BaseFlow), D(qtotal), safeText.c_str(), D(qbypass), D(qpipe),
                          D(pipe->m_Length), D(grade), PipeSizeText(*pipe).c_str(), D(v), timeOfFlow.c_str());
            // find is used because the subscript operator would add an empty entry, and result is
            // const.
            auto found = result.pits.find(node);
            if (pit && found != result.pits.end()) {
                const QudmPitCheck& check = found->second;
                const float vf = pipe->ComputeFullBoreVelocity(qpipe);
                const float headFactor = 0.5f * vf * vf / kGravity;
                // Each loss is its coefficient times the full-bore velocity head: 2 m/s gives
                // 0.204 m, and a K of 1.5 then 0.306 m. An empty coefficient gives an empty cell,
                // not 0.
                auto loss = [&](const std::string& kText) {
                    return kText.empty() ? std::string() : Format("%.3f", D(headFactor * TextValue(kText)));
                };
                const float hf = pipe->ComputeFrictionLoss(qpipe);
                std::string depth = "full";
                std::string vp = "N/A";
                // Depth and velocity are shown only for a part-full pipe; at or above the obvert
                // the texts "full" and "N/A" remain.
                if (pipe->m_CheckUpstreamLevel < pipe->GetUpstreamObvert()) {
                    depth = Format("%.3f", D(pipe->m_CheckUpstreamLevel - pipe->m_UpstreamInvert));
                    vp = Format("%.2f", D(pipe->ComputeVelocityForFlow(qpipe)));
                }
                std::string levels;
                pipe->FormatResultsRow(levels, node->m_CheckLevel, qpipe, 1);
                const std::string lateral = check.klText.empty() ? std::string() : Format("%.3f", D(check.lateralLevel));
                // Columns 34 to 56; the pipe columns 47 to 50 come as one text.
                row += Format("\t%s\t%s\t%.3f\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.3f\t%s\t%.3f\t%.3f\t%.2f\t%s\t",
                              check.chart < 0 ? "" : ChartLabel(check.chart).c_str(), check.ratioText.c_str(), D(headFactor),
                              check.kuText.c_str(), loss(check.kuText).c_str(), check.kwText.c_str(), loss(check.kwText).c_str(),
                              check.klText.c_str(), loss(check.klText).c_str(),
                              Format("%.5f", pipe->m_Length > 0.0f ? D(hf) / D(pipe->m_Length) : 0.0).c_str(),
                              Format("%.3f", D(hf)).c_str(), depth.c_str(), vp.c_str(), levels.c_str(), D(node->m_CheckLevel),
                              lateral.c_str(), D(check.waterSurface), D(node->m_SurfaceLevel),
                              D(node->m_SurfaceLevel - check.waterSurface + 0.001f), node->GetName().c_str());
            } else {
                // Columns 34 to 50 empty, the check HGL as U/S HGL (51) and W.S.E. (53).
                row += std::string(17, '\t') + Format("\t%.3f\t\t%.3f\t\t\t", D(node->m_CheckLevel), D(node->m_CheckLevel));
            }
            text += row + "\r\n";
        } else {
            std::string row = Format("%-8s", c[0].c_str());
            for (int i = 1; i < 17; ++i) row += "\t" + c[i];
            text += row + "\r\n";
        }
        // Counting starts at 1 because route 0 is already in the node's row. The leading tabs put
        // these cells under the same gutter columns.
        for (std::size_t r = 1; r < incomingRoutes.size(); ++r) {
            std::string origin, q, w, d, v, dxv;
            gutter(*incomingRoutes[r], origin, q, w, d, v, dxv);
            text += "\t\t\t\t\t\t\t\t\t\t\t" + origin + "\t" + q + "\t" + w + "\t" + d + "\t" + v + "\t" + dxv + "\r\n";
        }
    }
    text += "\r\n\t* Partial Area" + std::string(31, '\t') +
            "Note:\tH-O = Hare-Orme equation plus an increment due to grate flow from Chart 48" + std::string(6, '\t') + "\r\n";

    text += "\n\nADDITIONAL SUB-CATCHMENT DETAILS\n";
    text += "Catchment\tImperv.\tPervious\tImperv.\tPervious\tImperv.\tPervious\t Sum \t Imperv.\t Imperv.\t Imperv.\t Imperv.\t Perv.\t Perv.\t Perv.\t Perv.\t Tc  \t  I   \t   Q\n";
    text += "         \t (ha) \t (ha)  \t C10\t C10\t C\t C\tCA (ha)\tTconst(min)\tLength (m)\tSlope\tRoughness\tTconst(min)\tLength (m)\tSlope\tRoughness\t(min) \t(mm/h)\t(cu.m/s)\n";
    for (Node* node : g_OrderedNodes) {
        auto* catchment = node ? dynamic_cast<CCatchment*>(node->m_Catchment) : nullptr;
        if (!catchment) continue;
        // The catchment's own model comes first, then the project default; if both are null the
        // coefficient cells are empty.
        const CLossModel* model = catchment->m_Model ? catchment->m_Model : g_DefaultHydrologicalModel;
        const bool roofs = CatchmentSeparatesRoofs(*catchment);
        const float tc = catchment->m_RationalTc;
        const float intensity = ReportDesignIntensity(tc);
        const float impervious = (catchment->m_PavedPercent + catchment->m_SupplementaryPercent) / 100.0f * catchment->m_Area;
        const float pervious = catchment->m_GrassedPercent / 100.0f * catchment->m_Area;
        // A negative value stands for one that was not given and leaves the cell empty, while 0 is
        // printed.
        auto optional = [](float value) { return value >= 0.0f ? Format("%g", static_cast<double>(value)) : std::string(); };
        // The two formats differ only in the star after the impervious coefficient and must
        // otherwise be kept alike, since they take the same arguments in the same order.
        const char* format = roofs && g_RoofAreasUsed
                                 ? "%-8s\t%.3f\t%.3f\t%s\t%s\t%g*\t %g\t %.3f\t %s\t %s\t %s\t %s\t %s\t %s\t %s\t %s\t%.1f\t %.3g\t %.3f\r\n"
                                 : "%-8s\t%.3f\t%.3f\t%s\t%s\t %g\t %g\t %.3f\t %s\t %s\t %s\t %s\t %s\t %s\t %s\t %s\t%.1f\t %.3g\t %.3f\r\n";
        // The last column is CA * I / 360: 0.41 ha at 100 mm/h gives 0.114 m³/s.
        text += Format(format, catchment->GetName().c_str(), D(impervious), D(pervious),
                       model ? model->m_ImperviousC10.c_str() : "", model ? model->m_PerviousC10.c_str() : "",
                       D(catchment->m_ImperviousC), D(catchment->m_PerviousC), D(catchment->m_RationalCA),
                       Format("%g", D(catchment->m_PavedTime)).c_str(), optional(catchment->m_PavedLength).c_str(),
                       optional(catchment->m_PavedSlope).c_str(), optional(catchment->m_PavedRoughness).c_str(),
                       Format("%g", D(catchment->m_GrassedTime)).c_str(), optional(catchment->m_GrassedLength).c_str(),
                       optional(catchment->m_GrassedSlope).c_str(), optional(catchment->m_GrassedRoughness).c_str(), D(tc),
                       D(intensity), D(catchment->m_RationalCA) * D(intensity) / 360.0);
        // A second line shows the partial-area case, with CA worked back from the peak: 0.1 m³/s
        // at 120 mm/h gives 0.3 ha. Catchments with separate roofs do not get it.
        if (!roofs && tc - catchment->m_CriticalDuration > 0.001f) {
            const float ip = ReportDesignIntensity(catchment->m_CriticalDuration);
            text += Format("        \t\t\t\t\t\t\t%.3g\t\t\t\t\t\t\t\t\t%.1f\t%.3g\t%.3f\tPartial Area Effect\r\n",
                           ip > 0.0f ? 360.0 * D(catchment->m_RationalPeakFlow) / D(ip) : 0.0, D(catchment->m_CriticalDuration),
                           D(ip), D(catchment->m_RationalPeakFlow));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The command

bool WriteCheckHglText(CVessaDoc* document, std::string& text)
{
    // Clearing first means that each false return leaves the caller with an empty text.
    text.clear();
    // The computation walks g_OrderedNodes, so a document whose network order is still empty is
    // set up before it.
    if (document && document->m_NetworkOrderList.IsEmpty()) {
        CBasicAnalysis analysis(document);
        if (!analysis.SetUpNetwork(1, 1)) return false;
    }
    HglCheckResult result;
    ComputeBottomUpHgl(result);
    // -1 matches none of the types below, so a project without a default model ends at the
    // message.
    const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
    if (type == 4) {
        WriteQudmHglCheckTable(result, text);
        return true;
    }
    // Only types 0, 1 and 4 have a table. The check levels in the network have already been
    // overwritten by this point, even though nothing is written.
    if (type != 0 && type != 1) {
        AfxMessageBox(kHglCheckModelMessage, MB_OK);
        return false;
    }
    text = "Results of a simplified bottom up HGL analysis.\n";
    text += "This provides a simple analysis that can be checked manually.  It is useful where Council insists on a manual check on HGLs.\n";
    text += "The HGLs shown here may be different to the more accurate values normally calculated by Pluvix.\n";
    text += "the maximum flows and HGLs throughout the system occur at the same time.  In fact, in different parts of the system, they may occur\n";
    text += "during different storms, or even at different times within the one storm, and that flow is steady.\n\n";
    WriteHglCheckTable(document, text);
    text += "\r\n";
    return true;
}
