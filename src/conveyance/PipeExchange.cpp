// The pipe's records and texts in the exchange formats: MapInfo MIF/MID and shapefile records with
// the survey and service points, XML elements, spreadsheet data and results rows, the plan label,
// the hover text and the DXF line; and the checks of an imported pipe row and its service cells.
//
// The writers report nothing themselves: the exports open the files, write the headers and call
// these per pipe.

#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/MapTransform.h"
#include "app/TextRoutines.h"
#include "conveyance/Globals.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "view/Globals.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// An invert at or below this is "not given".
constexpr float kUnsetInvertLimit = -9998.0f;
// A pipe row carries at most this many service crossings.
constexpr int kMaxImportedServices = 40;
constexpr COLORREF kPipeLabelColour = RGB(96, 223, 15);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
// The hydrological model type of the Rational Method.
constexpr int kRationalMethodModel = 4;

double D(float value) { return static_cast<double>(value); }

// The per-storm entry that holds the worst case of the last run.
int WorstCaseEntry()
{
    // With two or more storms the worst case sits just after the storm entries: three storms use
    // entries 0 to 2 and the worst case is entry 3. A single storm is its own worst case, at entry
    // 0.
    return g_RunStormCount >= 2 ? g_RunStormCount : 0;
}

const char* StatusText(int status)
{
    // These three words are also the ones ValidateImportRow accepts, letter for letter, so a
    // change here must be made there too. Any status other than the two tested is written as New.
    if (status == CPipe::kStatusExisting) return "Existing";
    if (status == CPipe::kStatusNewFixed) return "NewFixed";
    return "New";
}

std::string InvertText(float invert)
{
    // The mark -9999 lies below the limit and gives an empty cell, while an invert of 12.5 gives
    // "12.500".
    return invert <= kUnsetInvertLimit ? std::string() : Format("%.3f", D(invert));
}

// Slope in % from the inverts; 0 for a pipe without length.
double SlopePercent(const CPipe& pipe)
{
    // The slope is positive when the pipe falls downstream: inverts of 100.5 and 100.0 over 50 m
    // give 1.0. Inverts that are not given are not tested here; SlopeText does that for the
    // callers that need an empty cell.
    if (!(pipe.m_Length > 0.0f)) return 0.0;
    return (D(pipe.m_UpstreamInvert) - D(pipe.m_DownstreamInvert)) / D(pipe.m_Length) * 100.0;
}

// "%.2f" of the slope in %, empty unless both inverts are given.
std::string SlopeText(const CPipe& pipe)
{
    if (pipe.m_UpstreamInvert <= kUnsetInvertLimit || pipe.m_DownstreamInvert <= kUnsetInvertLimit) return std::string();
    if (!(pipe.m_Length > 0.0f)) return std::string();
    return Format("%.2f", SlopePercent(pipe));
}

const CPipeSize* SizeOf(const CPipe& pipe)
{
    // The result is null both when the pipe has no type and when its type has no such size, so
    // callers test it once for the two cases.
    const CPipeType* type = pipe.GetPipeType();
    return type ? type->GetSize(pipe.m_SizeIndex) : nullptr;
}

std::string TypeName(const CPipe& pipe)
{
    const CPipeType* type = pipe.GetPipeType();
    return type ? type->m_Name : std::string("N/A");
}

// The size text of the exchange records: the size's name, "%gW x %gH" for a box, "N/A" without a
// type or size.
std::string ExchangeSizeText(const CPipe& pipe)
{
    const CPipeSize* size = SizeOf(pipe);
    if (!size) return "N/A";
    // Width and height come from the pipe itself, as in "1.2W x 0.6H". ValidateImportRow compares
    // box sizes with text built by this same format, so the two must change together.
    if (pipe.m_Shape == CPipe::kShapeRectangular) return Format("%gW x %gH", D(pipe.m_Width), D(pipe.m_Height));
    return size->m_NominalSize;
}

// The roughness the exchange records carry: the pipe's own n (Manning) or k (Colebrook-White) when
// it has its own, otherwise its type's n under Manning and k under the two other formulas.
double ExportedRoughness(const CPipe& pipe)
{
    // The pipe's own value is used only under formulas 1 and 0. Under formula 2 the code falls
    // through to the type's k, even for a pipe marked as having its own roughness. Without a type,
    // the result is then 0.
    if (pipe.m_OwnRoughness) {
        if (g_FrictionFormula == 1) return D(pipe.m_ManningN);
        if (g_FrictionFormula == 0) return D(pipe.m_RoughnessK);
    }
    const CPipeType* type = pipe.GetPipeType();
    if (!type) return 0.0;
    return g_FrictionFormula == 1 ? D(type->m_n) : D(type->m_k);
}

std::string UpstreamName(const CPipe& pipe)
{
    // A linked node's present name wins, so renaming the node shows up in the exports. The name
    // stored in the pipe stands in when no node is linked.
    return pipe.m_UpstreamNode ? pipe.m_UpstreamNode->m_Name : pipe.m_UpstreamNodeName;
}

std::string DownstreamName(const CPipe& pipe)
{
    return pipe.m_DownstreamNode ? pipe.m_DownstreamNode->m_Name : pipe.m_DownstreamNodeName;
}

// The worst-case results of the last run; zero where the pipe holds no entry.
struct WorstCase {
    bool available = false;
    double flow = 0.0;
    double upstreamLevel = 0.0;
    double downstreamLevel = 0.0;
};

double EntryOf(const float* values, int entry, int count)
{
    // A missing array or an entry outside the pipe's result count reads as 0, so the writers need
    // no checks of their own.
    return values && entry >= 0 && entry < count ? D(values[entry]) : 0.0;
}

WorstCase FindWorstCase(const CPipe& pipe)
{
    WorstCase worst;
    // Availability follows the run as a whole and not this pipe. A pipe without entries still
    // counts as available and reports zeros.
    worst.available = g_ResultsAvailable != 0;
    if (!worst.available) return worst;
    const int entry = WorstCaseEntry();
    worst.flow = EntryOf(pipe.m_PeakFlow, entry, pipe.m_ResultCount);
    worst.upstreamLevel = EntryOf(pipe.m_MaxUpstreamLevels, entry, pipe.m_ResultCount);
    worst.downstreamLevel = EntryOf(pipe.m_MaxDownstreamLevels, entry, pipe.m_ResultCount);
    return worst;
}

struct MapPoint {
    double x = 0.0;
    double y = 0.0;
};

MapPoint ToMap(double x, double y)
{
    // The conversion changes its arguments in place. They are this function's own copies, so the
    // pipe's drawing coordinates stay untouched.
    DrawingToMap(x, y);
    return {x, y};
}

// The upstream and downstream end points of the drawn pipe.
MapPoint UpstreamEnd(const CPipe& pipe)
{
    // With direction 1 the pipe was drawn from upstream to downstream, so its start is the
    // upstream end; otherwise the ends swap. DownstreamEnd must stay the exact mirror of this.
    return pipe.m_Direction == 1 ? ToMap(pipe.m_StartX, pipe.m_StartY) : ToMap(pipe.m_EndX, pipe.m_EndY);
}

MapPoint DownstreamEnd(const CPipe& pipe)
{
    return pipe.m_Direction == 1 ? ToMap(pipe.m_EndX, pipe.m_EndY) : ToMap(pipe.m_StartX, pipe.m_StartY);
}

MapPoint PointAtChainage(const CPipe& pipe, float chainage)
{
    double x = 0.0;
    double y = 0.0;
    pipe.GetPointAtChainage(chainage, x, y);
    return ToMap(x, y);
}

float ValueAt(const std::vector<float>& values, std::size_t index)
{
    // The number of services follows the chainage list. A level or height list that is shorter
    // gives 0 for the missing places instead of reading past its end.
    return index < values.size() ? values[index] : 0.0f;
}

void WriteTextValue(DBFHandle attributes, int record, int field, const std::string& value)
{
    // WriteValue takes a text, an integer and a third pointer, and the one that is not null
    // carries the value. The field number indexes g_GisFields directly, so it must lie within that
    // table.
    g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, record, value.c_str(), nullptr, nullptr);
}

void WriteIntegerValue(DBFHandle attributes, int record, int field, int value)
{
    g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, record, nullptr, &value, nullptr);
}

void AppendPoint(SHPHandle shapes, MapPoint point)
{
    // A null handle is passed over, which lets the callers write attributes alone. Index -1
    // appends a new shape. The object belongs to this function and must be destroyed after the
    // write.
    if (!shapes) return;
    SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &point.x, &point.y, nullptr);
    if (!object) return;
    SHPWriteObject(shapes, -1, object);
    SHPDestroyObject(object);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MapInfo records

void CPipe::WriteMifRecord(std::FILE* mif, std::FILE* mid)
{
    if (mif) {
        // The line runs from start to end as drawn, whatever the flow direction. Either file may
        // be null, and the other part is still written.
        const MapPoint start = ToMap(m_StartX, m_StartY);
        const MapPoint end = ToMap(m_EndX, m_EndY);
        std::fputs(Format("Pline\n  2\n%10lf %10lf\n%10lf %10lf\n", start.x, start.y, end.x, end.y).c_str(), mif);
    }
    if (!mid) return;
    std::string line = QuoteMidText(m_Name) + Format(",%d", m_Id);
    for (const std::string& value :
         {Format("%.2f", D(m_Length)), Format("%.3f", D(m_UpstreamInvert)), Format("%.3f", D(m_DownstreamInvert)),
          Format("%.2f", SlopePercent(*this)), TypeName(*this), ExchangeSizeText(*this),
          Format("%g", ExportedRoughness(*this)), std::string(StatusText(m_Status)), Format("%d", m_Barrels)})
        line += "," + QuoteMidText(value);
    // Imported attributes are placed before flow and velocity, and only when results are
    // available; otherwise two N/A values close the row. A null attribute still gives an empty
    // quoted value, so the columns after it keep their places.
    const WorstCase worst = FindWorstCase(*this);
    if (worst.available) {
        for (const std::string* attribute : m_ImportedAttributes)
            line += "," + QuoteMidText(attribute ? *attribute : std::string());
        line += "," + QuoteMidText(Format("%.3f", worst.flow));
        line += "," + QuoteMidText(Format("%.1f", D(GetPeakVelocity(-1))));
    } else {
        line += ",\"N/A\",\"N/A\"";
    }
    line += "\n";
    std::fputs(line.c_str(), mid);
}

void CPipe::WriteSurveyMifRecords(std::FILE* mif, std::FILE* mid)
{
    // A survey point needs both a chainage and a level, so the shorter list sets the count: five
    // chainages and four levels give four points.
    const std::size_t count = std::min(m_SurveyChainages.size(), m_SurveyLevels.size());
    for (std::size_t i = 0; i < count; ++i) {
        const MapPoint point = PointAtChainage(*this, m_SurveyChainages[i]);
        if (mif) std::fputs(Format("Point %.6f %.6f\n", point.x, point.y).c_str(), mif);
        if (mid) std::fputs((QuoteMidText(Format("%g", D(m_SurveyLevels[i]))) + "\n").c_str(), mid);
    }
}

void CPipe::WriteServicesMifRecords(std::FILE* mif, std::FILE* mid)
{
    for (std::size_t i = 0; i < m_ServiceChainages.size(); ++i) {
        // A service has no coordinates of its own. Its chainage is turned into a point on the
        // pipe, and the attribute row carries bottom level and height in the same order as the
        // points.
        const MapPoint point = PointAtChainage(*this, m_ServiceChainages[i]);
        if (mif) std::fputs(Format("Point %.6f %.6f\n", point.x, point.y).c_str(), mif);
        if (mid)
            std::fputs((QuoteMidText(Format("%g", D(ValueAt(m_ServiceLevels, i)))) + "," +
                        QuoteMidText(Format("%g", D(ValueAt(m_ServiceHeights, i)))) + "\n")
                           .c_str(),
                       mid);
    }
}

// ---------------------------------------------------------------------------------------------
// Shapefile records

void CPipe::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    if (shapes) {
        const MapPoint start = ToMap(m_StartX, m_StartY);
        const MapPoint end = ToMap(m_EndX, m_EndY);
        double xs[2] = {start.x, end.x};
        double ys[2] = {start.y, end.y};
        SHPObject* line = SHPCreateSimpleObject(SHPT_ARC, 2, xs, ys, nullptr);
        if (line) {
            SHPWriteObject(shapes, -1, line);
            SHPDestroyObject(line);
        }
    }
    if (!attributes) return;
    // A negative index means a new record. Record numbers start at 0, so a table with 7 records
    // gets record 7. The number is taken once, before the first value is written, because that
    // write makes the table longer and a second count would point past this record.
    const int record = recordIndex < 0 ? DBFGetRecordCount(attributes) : recordIndex;
    WriteTextValue(attributes, record, GisField::Name, m_Name);
    WriteIntegerValue(attributes, record, GisField::PluvixId, m_Id);
    WriteTextValue(attributes, record, GisField::PipeLength, Format("%.2f", D(m_Length)));
    WriteTextValue(attributes, record, GisField::PipeUpstreamInvert, Format("%.3f", D(m_UpstreamInvert)));
    WriteTextValue(attributes, record, GisField::PipeDownstreamInvert, Format("%.3f", D(m_DownstreamInvert)));
    WriteTextValue(attributes, record, GisField::PipeSlope, Format("%.2f", SlopePercent(*this)));
    WriteTextValue(attributes, record, GisField::PipeType, TypeName(*this));
    WriteTextValue(attributes, record, GisField::PipeNominalDiameter, ExchangeSizeText(*this));
    WriteTextValue(attributes, record, GisField::PipeRoughness, Format("%g", ExportedRoughness(*this)));
    WriteTextValue(attributes, record, GisField::PipeStatus, StatusText(m_Status));
    WriteIntegerValue(attributes, record, GisField::PipeCount, m_Barrels);

    const WorstCase worst = FindWorstCase(*this);
    // Without results the function stops here, so the carried-over attributes, flow and velocity
    // are left unwritten, under the same condition as in the MID row.
    if (!worst.available) return;
    WriteCarriedOverAttributes(attributes, record, shapelist::kPipeAttributeFields);
    WriteTextValue(attributes, record, GisField::PipeMaxFlow, Format("%.3f", worst.flow));
    WriteTextValue(attributes, record, GisField::PipeMaxVelocity, Format("%.1f", D(GetPeakVelocity(-1))));
}

void CPipe::WriteSurveyShapefileRecords(SHPHandle shapes, DBFHandle attributes)
{
    const std::size_t count = std::min(m_SurveyChainages.size(), m_SurveyLevels.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Shapes and attribute records are matched by position, so each point appends one shape
        // and then one record. The record count is read again for every point since the previous
        // one has lengthened the table.
        AppendPoint(shapes, PointAtChainage(*this, m_SurveyChainages[i]));
        if (!attributes) continue;
        const int record = DBFGetRecordCount(attributes);
        WriteTextValue(attributes, record, GisField::Name, m_Name);
        WriteTextValue(attributes, record, GisField::SurveyLevel, Format("%g", D(m_SurveyLevels[i])));
    }
}

void CPipe::WriteServicesShapefileRecords(SHPHandle shapes, DBFHandle attributes)
{
    for (std::size_t i = 0; i < m_ServiceChainages.size(); ++i) {
        AppendPoint(shapes, PointAtChainage(*this, m_ServiceChainages[i]));
        if (!attributes) continue;
        const int record = DBFGetRecordCount(attributes);
        WriteTextValue(attributes, record, GisField::Name, m_Name);
        WriteTextValue(attributes, record, GisField::ServiceBottomLevel, Format("%g", D(ValueAt(m_ServiceLevels, i))));
        WriteTextValue(attributes, record, GisField::ServiceHeight, Format("%g", D(ValueAt(m_ServiceHeights, i))));
    }
}

// ---------------------------------------------------------------------------------------------
// XML

void CPipe::WriteXml(std::string& text)
{
    // The name is escaped once and repeated in the survey and service elements below, which refer
    // to their pipe by it.
    const std::string name = EscapeXmlText(m_Name);
    text += "<Pipe>\n";
    text += "<Name>" + name + "\n";
    text += "<FromNode>" + EscapeXmlText(UpstreamName(*this)) + "\n";
    text += "<ToNode>" + EscapeXmlText(DownstreamName(*this)) + "\n";
    text += Format("<PLUVIXid>%d\n", m_Id);
    text += Format("<Length>%g\n", D(m_Length));
    text += Format("<UpStreamIL>%g\n", D(m_UpstreamInvert));
    text += Format("<DownStrmIL>%g\n", D(m_DownstreamInvert));
    text += "<Type>" + EscapeXmlText(TypeName(*this)) + "\n";
    const CPipeSize* size = SizeOf(*this);
    if (!size)
        text += "<NomDia>N/A\n";
    else if (m_Shape == kShapeRectangular)
        text += Format("<NomDia>%.0f x %.0f\n", D(m_Width) * 1000.0, D(m_Height) * 1000.0);
    else
        text += "<NomDia>" + EscapeXmlText(size->m_NominalSize) + "\n";
    // The roughness of the project's friction formula, as the shapefile and MIF records carry it and
    // the import reads it back.
    text += Format("<Roughness>%g\n", ExportedRoughness(*this));
    text += Format("<Status>%s\n", StatusText(m_Status));
    text += Format("<NumPipes>%d\n", m_Barrels);
    const WorstCase worst = FindWorstCase(*this);
    if (worst.available) {
        text += Format("<MaxPipeFlow>%.3f\n", worst.flow);
        text += Format("<MaxUsHGL>%.3f\n", worst.upstreamLevel);
        text += Format("<MaxDsHGL>%.3f\n", worst.downstreamLevel);
        text += Format("<MaxPipeV>%.2f\n", D(GetPeakVelocity(-1)));
    }
    // The end points follow the flow direction, so a pipe drawn upwards has its coordinates
    // swapped against the MIF and shapefile lines.
    const MapPoint upstream = UpstreamEnd(*this);
    const MapPoint downstream = DownstreamEnd(*this);
    text += Format("<U_S_Xcoord>%lf\n", upstream.x);
    text += Format("<U_S_Ycoord>%lf\n", upstream.y);
    text += Format("<D_S_Xcoord>%lf\n", downstream.x);
    text += Format("<D_S_Ycoord>%lf\n", downstream.y);
    text += "</Pipe>\n";

    // Survey points and services follow the closed Pipe element as elements of their own, not
    // nested inside it.
    const std::size_t surveyCount = std::min(m_SurveyChainages.size(), m_SurveyLevels.size());
    for (std::size_t i = 0; i < surveyCount; ++i) {
        const MapPoint point = PointAtChainage(*this, m_SurveyChainages[i]);
        text += "<PipeSurvey>\n";
        text += "<PipeName>" + name + "\n";
        text += Format("<Xcoord>%lf\n", point.x);
        text += Format("<Ycoord>%lf\n", point.y);
        text += Format("<Elev>%.3f\n", D(m_SurveyLevels[i]));
        text += "</PipeSurvey>\n";
    }
    for (std::size_t i = 0; i < m_ServiceChainages.size(); ++i) {
        const MapPoint point = PointAtChainage(*this, m_ServiceChainages[i]);
        text += "<Services>\n";
        text += "<PipeName>" + name + "\n";
        text += Format("<Xcoord>%lf\n", point.x);
        text += Format("<Ycoord>%lf\n", point.y);
        text += Format("<BottomEl>%.3f\n", D(ValueAt(m_ServiceLevels, i)));
        text += Format("<ServHt>%g\n", D(ValueAt(m_ServiceHeights, i)));
        text += "</Services>\n";
    }
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet rows

void CPipe::FormatDataRow(std::string& row)
{
    FormatDataRow(row, 0);
}

void CPipe::FormatDataRow(std::string& row, int)
{
    row.clear();
    const char* name = m_Name.c_str();
    // An incomplete pipe gets only its name and whatever nodes it has. With the upstream node
    // missing, two tabs hold its column open so that the downstream name still lands in the third.
    if (!m_DataComplete) {
        if (m_UpstreamNode && m_DownstreamNode)
            row = Format("%s\t%s\t%s\r\n", name, m_UpstreamNode->m_Name.c_str(), m_DownstreamNode->m_Name.c_str());
        else if (m_UpstreamNode)
            row = Format("%s\t%s\r\n", name, m_UpstreamNode->m_Name.c_str());
        else if (m_DownstreamNode)
            row = Format("%s\t\t%s\r\n", name, m_DownstreamNode->m_Name.c_str());
        else
            row = Format("%s\r\n", name);
        return;
    }
    const CPipeType* type = GetPipeType();
    const CPipeSize* size = SizeOf(*this);
    // The row has been cleared already, so a pipe marked complete but without a type or size gives
    // an empty row.
    if (!type || !size) return;

    const std::string upstream = UpstreamName(*this);
    const std::string downstream = DownstreamName(*this);
    const std::string upstreamInvert = InvertText(m_UpstreamInvert);
    const std::string downstreamInvert = InvertText(m_DownstreamInvert);
    const std::string slope = SlopeText(*this);
    const double roughness = ExportedRoughness(*this);
    // A box has no diameter, so the doubled tab leaves that column empty and roughness, status and
    // barrels stay in line with round pipes. The columns match the cells ValidateImportRow reads:
    // size in 8, roughness in 10, status in 11 and barrels in 12, counted from 0.
    if (m_Shape == kShapeRectangular)
        row = Format("%s\t%s\t%s\t%g\t%s\t%s\t%s\t%s\t%gW x %gH\t\t%g\t%s\t%d\t", name, upstream.c_str(),
                     downstream.c_str(), D(m_Length), upstreamInvert.c_str(), downstreamInvert.c_str(), slope.c_str(),
                     type->m_Name.c_str(), D(m_Width), D(m_Height), roughness, StatusText(m_Status), m_Barrels);
    else
        row = Format("%s\t%s\t%s\t%g\t%s\t%s\t%s\t%s\t%s\t%g\t%g\t%s\t%d\t", name, upstream.c_str(), downstream.c_str(),
                     D(m_Length), upstreamInvert.c_str(), downstreamInvert.c_str(), slope.c_str(),
                     type->m_Name.c_str(), size->m_NominalSize.c_str(), D(m_Diameter), roughness,
                     StatusText(m_Status), m_Barrels);

    // Survey chainages are measured from the upstream node when they increase downstream.
    if (g_ChainageDownstream)
        row += Format("%s\t%g\t", upstream.c_str(), D(m_UpstreamChainage));
    else
        row += Format("%s\t%g\t", downstream.c_str(), D(m_DownstreamChainage));
    // Chainage and level pairs run on to the end of the row, so its length varies with the survey.
    // They follow the name and chainage of the node at which the survey starts.
    const std::size_t count = std::min(m_SurveyChainages.size(), m_SurveyLevels.size());
    for (std::size_t i = 0; i < count; ++i) row += Format("%g\t%g\t", D(m_SurveyChainages[i]), D(m_SurveyLevels[i]));
    row += "\r\n";
}

void CPipe::FormatResultsRow(std::string& row, float upstreamLevel, float flow, int detailed)
{
    row.clear();
    if (!m_DataComplete) return;
    const std::string upstreamInvert = InvertText(m_UpstreamInvert);
    const std::string downstreamInvert = InvertText(m_DownstreamInvert);
    const std::string slope = SlopeText(*this);
    const double roughness = ExportedRoughness(*this);

    // The short row uses upstreamLevel and leaves flow aside. With an upstream invert of 10.0 and
    // a soffit height of 0.5, a level of 10.5 gives Yes and 10.4 gives No.
    if (!detailed) {
        // The pipe runs under pressure when the level stands at or above its soffit upstream.
        const char* pressure = upstreamLevel < m_UpstreamInvert + GetSoffitHeight() ? "No" : "Yes";
        const double capacity = ComputeFullCapacity(-99.0f);
        row = Format("%g\t%s\t%s\t%s\t%s\t%g\t%.3f\t%s\t%.1f\t", D(m_Length), upstreamInvert.c_str(),
                     downstreamInvert.c_str(), slope.c_str(), ExchangeSizeText(*this).c_str(), roughness, capacity,
                     pressure, D(GetPeakVelocity(-1)));
        return;
    }
    // Under this model the detailed row holds only the two obverts and the two check levels. When
    // no default model is set, the full row below is written.
    if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == kRationalMethodModel) {
        row = Format("%.3f\t%.3f\t%.3f\t%.3f", D(GetUpstreamObvert()), D(GetDownstreamObvert()),
                     D(m_CheckUpstreamLevel), D(m_CheckDownstreamLevel));
        return;
    }
    const double capacity = ComputeFullCapacity(-99.0f);
    // The last columns are the downstream level, the head difference and the upstream level: 25.4
    // and 25.1 give a difference of 0.300. This row ends without a tab or line break, as does the
    // Rational Method row.
    row = Format("%s\t%.3f\t%g\t%s\t%s\t%s\t%g\t%g\t%.3f\t%.1f\t%.3f\t%.3f\t%.3f", m_Name.c_str(), D(flow),
                 D(m_Length), upstreamInvert.c_str(), downstreamInvert.c_str(), slope.c_str(), D(m_Diameter),
                 roughness, capacity, D(GetPeakVelocity(-1)), D(m_CheckDownstreamLevel),
                 D(m_CheckUpstreamLevel) - D(m_CheckDownstreamLevel), D(m_CheckUpstreamLevel));
}

// ---------------------------------------------------------------------------------------------
// Plan label and hover text

namespace {

// The flow of a label: three significant figures, or a fixed number of decimals when that text
// would be six characters or longer.
std::string LabelFlowText(double flow)
{
    // A flow of 12.3456 gives "12.3" and is kept. 1234.5 first gives "1.23e+03", which is too
    // long, and becomes "1234.5"; 0.0123 is six characters long and becomes "0.012".
    std::string text = Format("%.3g", flow);
    if (text.size() < 6) return text;
    if (flow > 9999.99) return Format("%.0f", flow);
    if (flow > 999.99) return Format("%.1f", flow);
    if (flow > 99.99) return Format("%.2f", flow);
    return Format("%.3f", flow);
}

} // namespace

void CPipe::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    line1.clear();
    line2.clear();
    colour = kPipeLabelColour;
    // A pipe without both end nodes, a length or a pipe type is marked whatever its other data.
    if (!m_UpstreamNode || !m_DownstreamNode || !(m_Length > 0.0f) || !GetPipeType()) {
        line1 = "?????";
        return;
    }
    // An incomplete pipe shows its name in every label mode, because the switch is not reached.
    if (!m_DataComplete) {
        FormatLabelName(line1, line2, colour);
        return;
    }

    const int shown = g_DisplayedStormIndex;
    // The displayed storm must be an entry this pipe holds, since its arrays are read directly
    // below. The arrays can still be null, so modes 1 and 9 test those they use.
    const bool results = g_ResultsAvailable != 0 && shown >= 0 && shown < m_ResultCount;
    auto sizeLabel = [&]() {
        // With several barrels the size text is cut shorter to leave room for the count: a size of
        // 375 and 3 barrels give "3 x 375mm". Boxes are labelled in metres, other shapes in
        // millimetres.
        std::string size = CutToCharacters(FormatPipeSizeText(GetPipeType(), m_SizeIndex), 22);
        if (m_Barrels > 1) size = Format("%d x %s", m_Barrels, CutToCharacters(size, 15).c_str());
        return size + (m_Shape == kShapeRectangular ? "m" : "mm");
    };
    switch (g_PipeLabelMode) {
    case 0:
        colour = kWhite;
        FormatLabelName(line1, line2, colour);
        break;
    case 1:
        // Yellow marks a flow result. Without one for the displayed storm, the label falls back to
        // the name in white, the same look as mode 0.
        if (results && m_PeakFlow) {
            colour = kYellow;
            line1 = LabelFlowText(D(m_PeakFlow[shown]));
        } else {
            colour = kWhite;
            FormatLabelName(line1, line2, colour);
        }
        break;
    case 2:
        line1 = sizeLabel();
        break;
    case 3:
        line1 = Format("%gm", D(m_Length));
        break;
    case 4:
        line1 = Format("%.3g%%", SlopePercent(*this));
        break;
    case 5:
        line1 = Format("%gm", D(m_Length));
        line2 = sizeLabel();
        break;
    case 6:
        line1 = Format("%.2fm", D(m_UpstreamInvert));
        line2 = Format("%.2fm", D(m_DownstreamInvert));
        break;
    case 7: {
        float chainage = 0.0f;
        float ground = 0.0f;
        // Only the returned cover is shown; the chainage and ground level the call also fills in
        // are not used for the label.
        line1 = Format("%.3g", D(FindMinimumCover(chainage, ground)));
        break;
    }
    case 8:
        // This mode leaves both lines empty, so the pipe has no label text.
        break;
    case 9:
        if (results && m_MaxUpstreamLevels && m_MaxDownstreamLevels) {
            line1 = Format("%.2f", D(m_MaxUpstreamLevels[shown]));
            line2 = Format("%.2f", D(m_MaxDownstreamLevels[shown]));
        } else {
            FormatLabelName(line1, line2, colour);
        }
        break;
    default:
        FormatLabelName(line1, line2, colour);
        break;
    }
    // The limit covers every mode of the switch. The two early returns above do not pass through
    // it.
    line1 = CutToCharacters(line1, kMaxLabelLineLength);
    line2 = CutToCharacters(line2, kMaxLabelLineLength);
}

bool CPipe::GetInfoText(std::string& text, std::string& title)
{
    title = m_Name;
    const CPipeType* type = GetPipeType();
    const std::string size = FormatPipeSizeText(type, m_SizeIndex);
    const char* typeName = type ? type->m_Name.c_str() : "";
    const char* unit = m_Shape == kShapeRectangular ? "m" : "mm";
    if (m_Barrels > 1)
        text = Format("%d x %s %s %s", m_Barrels, size.c_str(), unit, typeName);
    else
        text = Format("%s %s %s", size.c_str(), unit, typeName);
    text += Format("\nLength = %.1f m", D(m_Length));
    text += Format("\nUpstream IL = %.3f", D(m_UpstreamInvert));
    text += Format("\nDownstream IL = %.3f", D(m_DownstreamInvert));
    text += Format("\nSlope = %.1f%%", SlopePercent(*this));
    // The hover text reports the worst case of the run, while the plan label follows the storm on
    // display, so the two flows can differ for the same pipe.
    const WorstCase worst = FindWorstCase(*this);
    if (worst.available) {
        text += Format("\n\nPeak Flow = %.3lf cu.m/s", worst.flow);
        text += Format("\nPeak V = %.2g m/s", D(GetPeakVelocity(-1)));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// DXF

void CPipe::WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer)
{
    // A layer name from the caller is used as given. Otherwise pipes are sorted into layers by
    // size: a diameter of 375 goes to "PIPES375" and a box of 1.2 by 0.6 to "PIPES1.2 x 0.6". The
    // size part is cut to 18 characters.
    std::string layerName = layer;
    if (layerName.empty()) {
        const std::string size = m_Shape == kShapeRectangular ? Format("%g x %g", D(m_Width), D(m_Height))
                                                              : Format("%g", D(m_Diameter));
        layerName = "PIPES" + CutToCharacters(size, 18);
    }
    CConveyance::WriteDxf(document, file, layerName);
}

// ---------------------------------------------------------------------------------------------
// Imported rows

bool CPipe::ValidateImportRow(const ImportRow& row, std::string& report, const CPipeType* type, bool skipLevels)
{
    const std::string& name = row.Cell(0);
    if (!type) {
        report = Format("%s - Pipe Type not found in data base.", name.c_str());
        return false;
    }
    report = name + " ";
    // Cells 1 and 2 hold the upstream and downstream node names in the row FormatDataRow writes. A
    // failure here ends the check at once, before any range is tested.
    static constexpr int kRequired[] = {1, 2};
    if (!CheckRequiredFields(report, row, kRequired)) return false;

    bool ok = true;
    // A refused cell is added to the report and the checks go on, so one pass lists all the bad
    // cells of the row.
    auto refuse = [&](int cell) {
        report += "\t?? " + row.Cell(cell) + " ??";
        ok = false;
    };
    auto checkRange = [&](int cell, const char* minText, const char* maxText) {
        if (!CheckNumberInRange(row.Cell(cell), nullptr, minText, maxText, true, false)) refuse(cell);
    };

    checkRange(3, "0.1", "9999");
    // Skipping the levels also skips the size check, so a caller that asks for it has neither the
    // inverts nor the size tested.
    if (!skipLevels) {
        checkRange(4, "-999.0", "20000");
        checkRange(5, "-999.0", "20000");
        const std::string& sizeCell = row.Cell(8);
        bool known = false;
        if (type->m_Shape == kShapeRectangular) {
            // A box matches only if the cell has exactly the text the exports write, such as "1.2W
            // x 0.6H"; other spacing or extra zeros are refused. Empty places in the size list are
            // passed over.
            for (const auto& size : type->m_Sizes)
                if (size && Format("%gW x %gH", D(size->m_Width), D(size->m_Height)) == sizeCell) known = true;
        } else {
            known = type->FindSizeByName(sizeCell) >= 0;
        }
        if (!known) refuse(8);
    }
    // One range serves whichever formula is in use, so a Manning n of 0.013 and a k of 0.3 both
    // pass. It does not tell whether the value suits the project's formula.
    checkRange(10, "0.001", "30");
    const std::string& status = row.Cell(11);
    // An empty status is accepted. The words are compared with their capitals, so "existing" is
    // refused.
    if (!status.empty() && status != "New" && status != "NewFixed" && status != "Existing") refuse(11);
    if (!CheckIntegerInRange(row.Cell(12), nullptr, "1", "400", true, false)) refuse(12);
    report += "\r\n";
    return ok;
}

bool CPipe::ValidateServicesImportRow(const ImportRow& row, std::string& report)
{
    report = row.Cell(0) + " ";
    std::vector<float> chainages;
    std::vector<float> levels;
    std::vector<float> heights;
    // Services come in threes after the name: cells 1 to 3 are the chainage, bottom level and
    // height of the first, 4 to 6 those of the second. The first empty chainage cell ends the
    // list, even if later cells are filled.
    for (int first = 1; first < ImportRow::kCellCount && !row.IsCellEmpty(first); first += 3) {
        // The test comes before a further crossing is read, so exactly 40 pass without a message.
        // With a 41st the user is told, the first 40 are kept and the row still counts as valid.
        if (static_cast<int>(chainages.size()) == kMaxImportedServices) {
            AfxMessageBox("There are too many service data points along a pipe.  Not all have been read.", MB_OK);
            break;
        }
        const std::string& chainage = row.Cell(first);
        if (!CheckNumberInRange(chainage, nullptr, "-999999", "999999", false, false) ||
            !CheckNumberInRange(row.Cell(first + 1), nullptr, "-999.0", "20000", false, false) ||
            !CheckNumberInRange(row.Cell(first + 2), nullptr, "0.025", "5", false, false)) {
            // One bad value refuses the whole row and also empties the lists the pipe held before,
            // so no old crossings remain. The report quotes the chainage of the failing group,
            // even when the level or height was at fault.
            m_ServiceChainages.clear();
            m_ServiceLevels.clear();
            m_ServiceHeights.clear();
            report += "\t?? " + chainage + " ??";
            return false;
        }
        chainages.push_back(static_cast<float>(TextToDouble(chainage)));
        levels.push_back(static_cast<float>(TextToDouble(row.Cell(first + 1))));
        heights.push_back(static_cast<float>(TextToDouble(row.Cell(first + 2))));
    }
    // The lists replace the pipe's own only after every group has passed, and they are always
    // equally long. A row without any service leaves the pipe with none and is valid.
    m_ServiceChainages = std::move(chainages);
    m_ServiceLevels = std::move(levels);
    m_ServiceHeights = std::move(heights);
    return true;
}
