// The overflow route's records in the exchange formats: the MapInfo MIF/MID record, the shapefile
// arc with its attribute row and the block of the XML network file. Pumps and devices write the same
// MapInfo and shapefile records; the XML block belongs to routes only.
//
// The MID row follows the column order of the route layer's MIF header (Name, PLUVIXid, TravelTime,
// SpillLevel, CrestLen, WeirCoeff, CrossSect, ...), so that every value lands under its own column.

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/MapTransform.h"
#include "app/TextRoutines.h"
#include "conveyance/CrossSection.h"
#include "exchange/gis/DBField.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

double D(float value) { return static_cast<double>(value); }

// A position in map coordinates, as the records write it. Drawing coordinates belong here only for
// the moment before DrawingToMap converts them.
struct MapPoint {
    double x = 0.0;
    double y = 0.0;
};

// Works on a copy of the node's coordinates, since DrawingToMap converts its arguments in place
// and the node has to keep its drawing position.
MapPoint NodeOnMap(const Node& node)
{
    MapPoint point{node.m_X, node.m_Y};
    DrawingToMap(point.x, point.y);
    return point;
}

// Fills a column whose value does not apply, so that a MID row keeps its column count. The XML
// block leaves the element out instead.
const std::string kNotAvailable = "N/A";

// The attribute values of a route as the MID row and the shapefile row write them.
struct RouteAttributes {
    std::string travelTime;
    std::string spillLevel;
    std::string crestLength;
    std::string weirCoefficient;
    std::string section;
    std::string safeMajor;
    std::string safeMinor;
    std::string safeDepthVelocity;
    std::string slope;
    std::string areaShare;
};

// Formats the values once for both record writers, so that the MID row and the shapefile row carry
// identical text. Numbers use "%g", which drops trailing zeros: 2.50 becomes "2.5".
RouteAttributes Attributes(const COverflowRoute& route)
{
    RouteAttributes a;
    a.travelTime = Format("%g", D(route.m_TravelTime));
    // Zero and negative values count as not given: a crest length of 0 is written as "N/A", one of
    // 2.5 as "2.5".
    a.crestLength = route.m_CrestLength > 0.0f ? Format("%g", D(route.m_CrestLength)) : kNotAvailable;
    a.weirCoefficient = route.m_WeirCoefficient > 0.0f ? Format("%g", D(route.m_WeirCoefficient)) : kNotAvailable;
    // A spill level is given just for a route that leaves a detention basin; below any other node
    // the column reads "N/A", whatever m_CrestLevel holds.
    const bool fromBasin = route.m_UpstreamNode && route.m_UpstreamNode->m_Kind == kKindDetentionBasin;
    a.spillLevel = fromBasin && route.m_CrestLevel > 0.0f ? Format("%g", D(route.m_CrestLevel)) : kNotAvailable;
    const CCrossSection* section = route.FindCrossSection();
    a.section = section ? section->m_Name : kNotAvailable;
    a.safeMajor = Format("%g", D(route.m_SafeDepthMajor));
    a.safeMinor = Format("%g", D(route.m_SafeDepthMinor));
    a.safeDepthVelocity = Format("%g", D(route.m_SafeDepthVelocity));
    // The slope is held as text in the route and passes through unformatted.
    a.slope = route.m_Slope;
    a.areaShare = Format("%g", D(route.m_DownstreamAreaShare));
    return a;
}

struct PeakValues {
    float flow = 0.0f;
    float velocity = 0.0f;
    float depth = 0.0f;
    float depthVelocity = 0.0f;
};

PeakValues Peaks(COverflowRoute& route)
{
    float flow1 = 0.0f, flow2 = 0.0f;
    PeakValues peaks;
    double width = 0.0;
    route.ComputePeakResults(flow1, flow2, peaks.depth, peaks.velocity, peaks.depthVelocity, width);
    peaks.flow = std::max(flow1, flow2);
    return peaks;
}

// WriteValue takes a text, an integer pointer and a third pointer; the one that is not null
// carries the value. The field number indexes g_GisFields directly, so it must be a valid GisField
// value.
void WriteText(DBFHandle attributes, int record, int field, const std::string& value)
{
    g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, record, value.c_str(), nullptr, nullptr);
}

} // namespace

// Either file may be null, which skips that half. MapInfo pairs objects and rows by their order,
// so a route without both nodes writes to neither file and the two stay in step.
void COverflowRoute::WriteMifRecord(std::FILE* mif, std::FILE* mid)
{
    if (!m_UpstreamNode || !m_DownstreamNode) return;
    if (mif) {
        const MapPoint up = NodeOnMap(*m_UpstreamNode);
        const MapPoint down = NodeOnMap(*m_DownstreamNode);
        // The object is a straight line of two points from the upstream to the downstream node;
        // the route's intermediate vertices are not exported.
        std::fputs(Format("Pline\n  2\n%10lf %10lf\n%10lf %10lf\n", up.x, up.y, down.x, down.y).c_str(), mif);
    }
    if (!mid) return;
    const RouteAttributes a = Attributes(*this);
    std::string line = QuoteMidText(m_Name) + Format(",%d,", m_Id) + QuoteMidText(a.travelTime);
    // The order of this list is the column order. It differs from the order of writes in the
    // shapefile record, where each value is addressed by its field and order has no effect.
    for (const std::string* value : {&a.spillLevel, &a.crestLength, &a.weirCoefficient, &a.section, &a.safeMajor,
                                     &a.safeMinor, &a.safeDepthVelocity, &a.slope, &a.areaShare})
        line += "," + QuoteMidText(*value);
    // The length decides for three columns together: without a positive length both inverts read
    // "N/A" as well.
    if (m_Length > 0.0f) {
        for (float value : {m_UpstreamInvert, m_DownstreamInvert, m_Length}) line += "," + QuoteMidText(Format("%g", D(value)));
    } else {
        line += ",\"N/A\",\"N/A\",\"N/A\"";
    }
    if (g_ResultsAvailable) {
        // A null entry still writes an empty quoted text, so that the columns after it do not
        // shift.
        for (const std::string* attribute : m_ImportedAttributes)
            line += "," + QuoteMidText(attribute ? *attribute : std::string());
        const PeakValues peaks = Peaks(*this);
        // Peak values at or below -1 mean that there is no result. The velocity's test also
        // decides for the depth-velocity product, which has no test of its own.
        line += "," + QuoteMidText(peaks.flow > -1.0f ? Format("%.3f", D(peaks.flow)) : kNotAvailable);
        if (peaks.velocity > -1.0f) {
            line += "," + QuoteMidText(Format("%.2f", D(peaks.velocity)));
            line += "," + QuoteMidText(Format("%.2f", D(peaks.depthVelocity)));
        } else {
            line += ",\"N/A\",\"N/A\"";
        }
    } else {
        line += ",\"N/A\",\"N/A\",\"N/A\"";
    }
    line += "\n";
    std::fputs(line.c_str(), mid);
}

// A negative recordIndex appends a new attribute row; any other value writes into that row. Either
// handle may be null.
void COverflowRoute::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    if (!m_UpstreamNode || !m_DownstreamNode) return;
    if (shapes) {
        const MapPoint up = NodeOnMap(*m_UpstreamNode);
        const MapPoint down = NodeOnMap(*m_DownstreamNode);
        double xs[2] = {up.x, down.x};
        double ys[2] = {up.y, down.y};
        if (SHPObject* line = SHPCreateSimpleObject(SHPT_ARC, 2, xs, ys, nullptr)) {
            // The index -1 makes the library append the shape, whatever recordIndex says. The
            // object belongs to this function and must be destroyed after writing.
            SHPWriteObject(shapes, -1, line);
            SHPDestroyObject(line);
        }
    }
    if (!attributes) return;
    // The record count is the index one past the last row, and writing there adds the row. It is
    // read once, because after the first write the count has grown and a second reading would put
    // the next field into another row.
    const int record = recordIndex < 0 ? DBFGetRecordCount(attributes) : recordIndex;
    const RouteAttributes a = Attributes(*this);
    WriteText(attributes, record, GisField::Name, m_Name);
    // The id goes through the integer pointer, while the other fields here are written as text.
    g_GisFields[GisField::PluvixId].WriteValue(attributes, record, nullptr, &m_Id, nullptr);
    WriteText(attributes, record, GisField::RouteTravelTime, a.travelTime);
    WriteText(attributes, record, GisField::RouteCrestLength, a.crestLength);
    WriteText(attributes, record, GisField::RouteWeirCoefficient, a.weirCoefficient);
    WriteText(attributes, record, GisField::RouteSpillLevel, a.spillLevel);
    WriteText(attributes, record, GisField::RouteCrossSection, a.section);
    WriteText(attributes, record, GisField::RouteSafeDepthMajor, a.safeMajor);
    WriteText(attributes, record, GisField::RouteSafeDepthMinor, a.safeMinor);
    WriteText(attributes, record, GisField::RouteSafeDepthVelocity, a.safeDepthVelocity);
    WriteText(attributes, record, GisField::RouteSlope, a.slope);
    WriteText(attributes, record, GisField::RouteDownstreamAreaPercent, a.areaShare);
    // The upstream invert decides for both inverts; a value at or below -998 marks them as not
    // set.
    const bool inverts = m_UpstreamInvert > -998.0f;
    WriteText(attributes, record, GisField::RouteUpstreamInvert, inverts ? Format("%g", D(m_UpstreamInvert)) : kNotAvailable);
    WriteText(attributes, record, GisField::RouteDownstreamInvert,
              inverts ? Format("%g", D(m_DownstreamInvert)) : kNotAvailable);
    WriteText(attributes, record, GisField::RouteLength, m_Length > -998.0f ? Format("%g", D(m_Length)) : "-9999");
    // Without results the row ends here and its carried-over and peak fields are not touched.
    if (!g_ResultsAvailable) return;
    WriteCarriedOverAttributes(attributes, record, shapelist::kRouteAttributeFields);
    const PeakValues peaks = Peaks(*this);
    if (peaks.flow > -1.0f) WriteText(attributes, record, GisField::RouteMaxFlow, Format("%.3f", D(peaks.flow)));
    WriteText(attributes, record, GisField::RouteMaxVelocity, Format("%.2f", D(peaks.velocity)));
    WriteText(attributes, record, GisField::RouteMaxDepthVelocity, Format("%.2f", D(peaks.depthVelocity)));
}

// Appends one block to the text. The value lines have no closing tags; the line end finishes each
// value, and just the block itself is closed.
void COverflowRoute::WriteXml(std::string& text)
{
    if (m_Kind != kKindOverflowRoute || !m_UpstreamNode || !m_DownstreamNode) return;
    text += "<OverFlowRoute>\n";
    text += "<Name>" + EscapeXmlText(m_Name) + "\n";
    text += Format("<PLUVIXid>%d\n", m_Id);
    text += Format("<TravelTime>%g\n", D(m_TravelTime));
    // The three weir values depend on the crest length alone, so a route without one has none of
    // these elements.
    if (m_CrestLength > 0.0f) {
        text += Format("<SpillLevel>%g\n", D(m_CrestLevel));
        text += Format("<CrestLen>%g\n", D(m_CrestLength));
        text += Format("<WeirCoeff>%g\n", D(m_WeirCoefficient));
    }
    if (const CCrossSection* section = FindCrossSection()) text += "<CrossSect>" + EscapeXmlText(section->m_Name) + "\n";
    text += Format("<SafeDmajor>%.3f\n", D(m_SafeDepthMajor));
    text += Format("<SafeDminor>%.3f\n", D(m_SafeDepthMinor));
    text += Format("<SafeDxV>%.2f\n", D(m_SafeDepthVelocity));
    text += "<Slope>" + EscapeXmlText(m_Slope) + "\n";
    text += Format("<DSAreaPct>%g\n", D(m_DownstreamAreaShare));
    if (m_UpstreamInvert > -9998.0f) {
        text += Format("<USIL>%.3f\n", D(m_UpstreamInvert));
        text += Format("<DSIL>%.3f\n", D(m_DownstreamInvert));
    }
    // The length is tested as a number but written as the text that was entered: "12.50" stays
    // "12.50", while "0.005" is left out.
    if (!m_ReachLength.empty() && TextToDouble(m_ReachLength) > 0.01)
        text += "<Len>" + EscapeXmlText(m_ReachLength) + "\n";
    if (g_ResultsAvailable) {
        const PeakValues peaks = Peaks(*this);
        text += Format("<MaxFlow>%.3f\n", D(peaks.flow));
        text += Format("<MaxV>%.2f\n", D(peaks.velocity));
        text += Format("<MaxD>%.3f\n", D(peaks.depth));
        text += Format("<MaxDxV>%.2f\n", D(peaks.depthVelocity));
    }
    const MapPoint up = NodeOnMap(*m_UpstreamNode);
    const MapPoint down = NodeOnMap(*m_DownstreamNode);
    text += Format("<U_S_Xcoord>%lf\n", up.x);
    text += Format("<U_S_Ycoord>%lf\n", up.y);
    text += Format("<D_S_Xcoord>%lf\n", down.x);
    text += Format("<D_S_Ycoord>%lf\n", down.y);
    text += "</OverFlowRoute>\n";
}
