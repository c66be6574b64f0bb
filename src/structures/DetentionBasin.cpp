/*
 * Holds a detention basin's input data, checks it, and carries it between the record, the
 * spreadsheet, the working copies and the results. Construction sets defaults that also serve as
 * the values for items an older record lacks. For a run, BeginWorkingCopies sizes the per-storm
 * volumes, the working copies take the input data, and merging brings back their volumes and
 * peaks, which the results block then stores. The writer and the reader walk the same sequence of
 * items, so a change to one needs its counterpart in the other. ValidateData condenses the input
 * checks into m_DataComplete, which the spreadsheet row relies on.
 */
#include "structures/DetentionBasin.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/MapTransform.h"
#include "exchange/gis/ImportRow.h"
#include "platform/Archive.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

IMPLEMENT_SERIAL(CDetentionBasin, Node, 0)

namespace {

// The largest table a basin record may announce; a larger count marks a damaged record.
constexpr std::int64_t kMaxTableRows = 10'000'000;

// A table's row count from the record, refused when negative or when the remaining bytes cannot
// hold that many rows of two floats.
std::size_t CheckedRowCount(const CArchive& ar, std::int64_t count, const char* table, const std::string& name)
{
    // Tested while still signed and 64 bits wide: cast first, a negative count would turn into a
    // huge unsigned one.
    if (count < 0 || count > kMaxTableRows)
        ar.ThrowError(CArchiveException::generic,
                      Format("basin %s: its %s holds %lld rows", name.c_str(), table, static_cast<long long>(count)));
    ar.CheckCount(static_cast<std::uint64_t>(count), 2 * sizeof(float));
    return static_cast<std::size_t>(count);
}

// Replaces both columns, which are stored as alternating pairs. The memory is taken before the
// first value is read, so the row count must have passed CheckedRowCount.
void ReadTable(CArchive& ar, std::size_t rows, std::vector<float>& first, std::vector<float>& second)
{
    first.assign(rows, 0.0f);
    second.assign(rows, 0.0f);
    for (std::size_t i = 0; i < rows; ++i) {
        first[i] = ar.ReadFloat();
        second[i] = ar.ReadFloat();
    }
}

void WriteTable(CArchive& ar, const std::vector<float>& first, const std::vector<float>& second)
{
    // Columns of unequal length are cut to the shorter one, so the announced count matches the
    // pairs that follow.
    const std::size_t rows = std::min(first.size(), second.size());
    ar << static_cast<std::int32_t>(rows);
    for (std::size_t i = 0; i < rows; ++i) ar << first[i] << second[i];
}

// The run storm count of the results being read or written, checked for sense.
int CheckedRunStormCount(const CArchive& ar)
{
    // The count drives the loops that index the step counts and the storm series, so it is bounded
    // before either block is touched.
    if (g_RunStormCount < 0 || g_RunStormCount > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic, Format("%d run storms", g_RunStormCount));
    return g_RunStormCount;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CDetentionBasin::CDetentionBasin()
{
    ApplyBasinDefaults();
}

CDetentionBasin::CDetentionBasin(CDC* dc, CPoint point) : Node(dc, point)
{
    ApplyBasinDefaults();
    // Must follow the defaults, which clear the name and advance the counter: with the counter at
    // 4 the new basin is called Basin5.
    SetName(Format("Basin%d", g_BasinNameCounter));
}

// The arrays are the basin's own vectors; the element base clears g_CopiedElement.
CDetentionBasin::~CDetentionBasin() = default;

// Mostly uses -1 for a value not given, and later code depends on it: ValidateData refuses a
// negative crest, the friction formulas treat a negative roughness as none, and an outlet length
// below 1.1 m makes the ratings use the outgoing pipe.
void CDetentionBasin::ApplyBasinDefaults()
{
    m_Kind = kKindDetentionBasin;
    m_DataComplete = 0;
    SetName("");
    m_StorageLevels.clear();
    m_StorageValues.clear();
    m_InfiltrationLevels.clear();
    m_InfiltrationPerimeters.clear();
    m_InfiltrationRatingFlows.clear();
    m_InfiltrationRatingLevels.clear();
    m_HedWeirLinkIndex = m_HedOrificeLinkIndex = -1;
    m_GrateLevelMode = 0;
    m_InitialLevelMode = 0;
    m_ExtraOutletArea = 0.0f;
    m_FloorPermeable = m_WallsPermeable = 0;
    m_HydraulicConductivity = 0.0f;
    m_HedStorageNodeIndex = -1;
    m_PitFamilyIndex = m_PitSizeIndex = -1;
    // Below any real peak, so the first merged result replaces it even when that peak is zero.
    m_PeakInflow = m_PeakOutflow = m_PeakVolume = -1.0;
    m_HighEarlyDischarge = 0;
    m_HedCrestLevel = m_HedCrestLength = -1.0f;
    m_EntryLoss = 0.5f;
    m_InitialStorage = 0.0f;
    m_OutletSize = m_OutletLength = m_OutletHeight = -1.0f;
    m_ConduitCount = 1;
    m_OutletType = kOutletCircularCulvert;
    m_OutletRoughnessK = m_OutletManningN = m_OutletChezyC = -1.0f;
    m_OutletInvert = m_OutletSlope = -1.0f;
    m_Volume = m_StepStartVolume = -1.0;
    m_PreviousInflow = m_Inflow = -1.0f;
    m_OrificeByDiameter = 1;
    m_OrificeCentreNotGiven = 0;
    m_WeirCoefficient = "1.7";
    // Counts default construction too, including that of working copies, so the numbers in new
    // basin names can have gaps.
    ++g_BasinNameCounter;
}

// ---------------------------------------------------------------------------------------------
// Copies and working copies

void CDetentionBasin::CopyStructureData(const CDetentionBasin* source)
{
    // Copying from null or from itself leaves the basin as it is. The list below holds input data;
    // volumes, peaks, link indices and the infiltration rating are not set here. A new input field
    // must be added, or working copies would run with its default.
    if (!source || source == this) return;
    CopyNodeData(source);
    m_HighEarlyDischarge = source->m_HighEarlyDischarge;
    m_PitFamilyIndex = source->m_PitFamilyIndex;
    m_PitSizeIndex = source->m_PitSizeIndex;
    m_HedCrestLevel = source->m_HedCrestLevel;
    m_HedCrestLength = source->m_HedCrestLength;
    m_EntryLoss = source->m_EntryLoss;
    m_Comments = source->m_Comments;
    m_InitialStorage = source->m_InitialStorage;
    m_OutletSize = source->m_OutletSize;
    m_OutletLength = source->m_OutletLength;
    m_OutletHeight = source->m_OutletHeight;
    m_ConduitCount = source->m_ConduitCount;
    m_OutletType = source->m_OutletType;
    m_OutletRoughnessK = source->m_OutletRoughnessK;
    m_OutletManningN = source->m_OutletManningN;
    m_OutletChezyC = source->m_OutletChezyC;
    m_OutletInvert = source->m_OutletInvert;
    m_OutletSlope = source->m_OutletSlope;
    m_OrificeByDiameter = source->m_OrificeByDiameter;
    m_OrificeDiameter = source->m_OrificeDiameter;
    m_OrificeCentreLevel = source->m_OrificeCentreLevel;
    m_OrificeCentreNotGiven = source->m_OrificeCentreNotGiven;
    m_WeirCoefficient = source->m_WeirCoefficient;
    m_GrateLevelMode = source->m_GrateLevelMode;
    m_GrateLevel = source->m_GrateLevel;
    // The vectors are copied by value, so a working copy owns its tables and changes to them do
    // not reach the source.
    m_StorageLevels = source->m_StorageLevels;
    m_StorageValues = source->m_StorageValues;
    m_FloorPermeable = source->m_FloorPermeable;
    m_WallsPermeable = source->m_WallsPermeable;
    m_HydraulicConductivity = source->m_HydraulicConductivity;
    m_InfiltrationLevels = source->m_InfiltrationLevels;
    m_InfiltrationPerimeters = source->m_InfiltrationPerimeters;
    m_InitialLevelMode = source->m_InitialLevelMode;
    m_MinorInitialLevel = source->m_MinorInitialLevel;
    m_MajorInitialLevel = source->m_MajorInitialLevel;
}

std::unique_ptr<cadshape> CDetentionBasin::MakeWorkingCopy(int count) const
{
    auto copy = std::make_unique<CDetentionBasin>();
    copy->CopyStructureData(this);
    // Sized by the caller's count, with a negative count giving an empty array; the values start
    // at zero, not at the source's.
    copy->m_BasinWorkArray.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    return copy;
}

void CDetentionBasin::BeginWorkingCopies(int)
{
    // The argument is ignored: the array has one zeroed entry per run storm, held within the
    // allowed range. MergeWorkingCopyResults indexes it by copy number and drops what does not
    // fit.
    m_BasinWorkArray.assign(static_cast<std::size_t>(std::clamp(g_RunStormCount, 0, kMaxRunStorms)), 0.0f);
}

void CDetentionBasin::MergeWorkingCopyResults(int copyIndex)
{
    // The node's own results are merged first, and also when the copy turns out not to be a basin
    // and the rest is skipped.
    Node::MergeWorkingCopyResults(copyIndex);
    const auto* copy = dynamic_cast<const CDetentionBasin*>(GetWorkingCopy(copyIndex));
    if (!copy) return;
    if (copyIndex >= 0 && static_cast<std::size_t>(copyIndex) < m_BasinWorkArray.size())
        m_BasinWorkArray[static_cast<std::size_t>(copyIndex)] = static_cast<float>(copy->m_Volume);
    // Taking the maximum makes the peaks independent of the order of merging: from -1, copies with
    // 2.1 and 3.4 leave 3.4 either way.
    m_PeakOutflow = std::max(m_PeakOutflow, copy->m_PeakOutflow);
    m_PeakInflow = std::max(m_PeakInflow, copy->m_PeakInflow);
    // The results table reads the peak volume, so it is taken back like the other peaks.
    m_PeakVolume = std::max(m_PeakVolume, copy->m_PeakVolume);
    // The basin ends the run as the last storm's copy left it.
    if (copyIndex == GetWorkingCopyCount() - 1) {
        m_Volume = copy->m_Volume;
        m_InitialStorage = copy->m_InitialStorage;
    }
}

// ---------------------------------------------------------------------------------------------
// Completeness and imported rows

void CDetentionBasin::ValidateData()
{
    // Starts as complete and lets any failed check clear it; no check sets it back.
    int complete = 1;
    // Only asks that both texts are present; whether they hold usable numbers is not tested here.
    if (m_OutletType == kOutletOrifice && (m_OrificeDiameter.empty() || m_OrificeCentreLevel.empty())) complete = 0;
    if (m_OutletType == kOutletPitOrSump) {
        // Covers the index range, a null entry and an empty family in that order. The size test
        // below indexes the same list and is reached only when this is true.
        const bool familyFound = m_PitFamilyIndex >= 0 &&
                                 m_PitFamilyIndex < static_cast<int>(g_PitFamilyList.size()) &&
                                 g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)] &&
                                 g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)]->GetSizeCount() > 0;
        if (!familyFound ||
            m_PitSizeIndex < 0 ||
            m_PitSizeIndex >= g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)]->GetSizeCount())
            complete = 0;
    }
    // Zero passes, since only a negative value marks a crest level or length as not given.
    if (m_HighEarlyDischarge && (m_HedCrestLevel < 0.0f || m_HedCrestLength < 0.0f)) complete = 0;
    if (GetStorageRowCount() < 2) complete = 0;
    m_DataComplete = complete;
}

bool CDetentionBasin::ValidateImportRow(const ImportRow& row, std::string& report)
{
    report = Format("%s Detention Basin", row.Cell(0).c_str());
    static constexpr int kRequired[] = {4, 10, 11};
    // A missing required field ends the check here, so the range tests and the closing line break
    // are not added to the report.
    if (!CheckRequiredFields(report, row, kRequired)) return false;
    bool ok = true;
    auto check = [&](int cell, const char* minText, const char* maxText) {
        // An empty cell passes, as the required ones were tested above; only a filled cell outside
        // its range is reported.
        if (row.IsCellEmpty(cell) || CheckNumberInRange(row.Cell(cell), nullptr, minText, maxText, true, false))
            return;
        report += "\t?? " + row.Cell(cell) + " ??";
        ok = false;
    };
    check(1, "-999.0", "20000");
    check(2, "0", "999999");
    report += "\r\n";
    return ok;
}

std::string CDetentionBasin::TableSurfaceLevelText() const
{
    if (m_StorageLevels.empty()) return {};
    // The last row stands for the surface, which holds only while the table is ordered from the
    // lowest level up; the order is not checked here.
    return Format("%.3f", static_cast<double>(m_StorageLevels.back()));
}

void CDetentionBasin::SetSurfaceLevelFromTable()
{
    // Without a table the present surface level text is kept rather than replaced by an empty one.
    if (m_StorageLevels.empty()) return;
    m_SurfaceLevelText = TableSurfaceLevelText();
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet data row

void CDetentionBasin::FormatDataRowWithId(std::string& text)
{
    // Uses the shorter column, so the loops below never read past the end of either.
    const std::size_t rows = std::min(m_StorageLevels.size(), m_StorageValues.size());
    // A basin without a table has no row to give, whatever its flag says.
    if (!m_DataComplete || rows == 0) {
        text = m_Name + "\r\n";
        return;
    }
    std::string outlet;
    // Each outlet text holds exactly five tabs, so it fills six columns whatever the type and the
    // coordinates after it stay in place. A new type must keep that number.
    switch (m_OutletType) {
    case kOutletOrifice:
        outlet = Format("Orifice\t\t%s\t%s\t\t", m_OrificeDiameter.c_str(), m_OrificeCentreLevel.c_str());
        break;
    case kOutletCircularCulvert:
    case kOutletRectangularCulvert:
        outlet = Format("Culvert\t%g\t\t\t\t", static_cast<double>(m_EntryLoss));
        break;
    case kOutletPitOrSump: {
        std::string family;
        std::string size;
        // An index outside the list, a null family or an unknown size leaves the name empty but
        // still writes its column.
        if (m_PitFamilyIndex >= 0 && m_PitFamilyIndex < static_cast<int>(g_PitFamilyList.size())) {
            if (const CPitFamily* f = g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)].get()) {
                family = f->m_Name;
                if (m_PitSizeIndex >= 0 && m_PitSizeIndex < f->GetSizeCount())
                    if (const CPitSize* s = f->GetSize(m_PitSizeIndex)) size = s->m_Name;
            }
        }
        outlet = Format("Pit/Sump\t\t\t\t%s\t%s", family.c_str(), size.c_str());
        break;
    }
    default:
        outlet = "None\t\t\t\t\t";
        break;
    }
    // Both forms hold two tabs, for the same reason as the outlet text.
    const std::string hed = m_HighEarlyDischarge ? Format("Yes\t%g\t%g", static_cast<double>(m_HedCrestLevel),
                                                          static_cast<double>(m_HedCrestLength))
                                                 : std::string("No\t\t");
    double x = m_X;
    double y = m_Y;
    // Converts the two locals in place; the basin's own drawing coordinates stay unchanged.
    DrawingToMap(x, y);
    const std::string firstLevel = Format("%g", static_cast<double>(m_StorageLevels[0]));
    const std::string firstValue = Format("%g", static_cast<double>(m_StorageValues[0]));
    // The first table row shares its line with the basin's single values. The other rows start
    // with a tab, leaving the name column empty, so a table of three rows gives one full line and
    // two short ones.
    text = Format("%s\t%s\t%s\t\t%s\t%.3lf\t%.3lf\t%s\t%d\r\n", m_Name.c_str(), firstLevel.c_str(), firstValue.c_str(),
                  outlet.c_str(), x, y, hed.c_str(), m_Id);
    for (std::size_t i = 1; i < rows; ++i)
        text += Format("\t%g\t%g\r\n", static_cast<double>(m_StorageLevels[i]), static_cast<double>(m_StorageValues[i]));
}

// ---------------------------------------------------------------------------------------------
// The record: the node record, then the basin's part. A writer stores every item; a reader takes
// each item only from the formats that hold it and otherwise keeps the default.

void CDetentionBasin::Serialize(CArchive& ar)
{
    // The node part comes first in both directions; the basin part has no marker of its own and
    // starts where the node part ends.
    Node::Serialize(ar);
    if (ar.IsStoring())
        WriteBasinPart(ar);
    else
        ReadBasinPart(ar);
}

// The order is the file format. A new item needs the same place in ReadBasinPart, behind a version
// test, or older records would be read out of step.
void CDetentionBasin::WriteBasinPart(CArchive& ar)
{
    ar << m_HedCrestLength << m_HedCrestLevel << m_OutletSize << m_OutletLength << m_OutletHeight;
    ar << m_ConduitCount << m_OutletType << m_OutletRoughnessK << m_OutletInvert << m_OutletSlope;
    ar << m_EntryLoss << m_InitialStorage;
    ar << m_OutletManningN << m_OutletChezyC;
    WriteTable(ar, m_StorageLevels, m_StorageValues);
    WriteTable(ar, m_InfiltrationLevels, m_InfiltrationPerimeters);
    ar << m_FloorPermeable << m_WallsPermeable << m_HydraulicConductivity;
    ar << m_OrificeByDiameter << m_OrificeDiameter;
    ar << m_WeirCoefficient;
    ar << m_OrificeCentreLevel << m_OrificeCentreNotGiven;
    ar << m_HighEarlyDischarge;
    ar << m_PitFamilyIndex << m_PitSizeIndex;
    // The block sits in the middle of the record, so the reader must reach the same decision from
    // the same two values. Other kinds of structure built on this class store no results here.
    if (g_ResultsAvailable && m_Kind == kKindDetentionBasin) WriteResults(ar);
    ar << m_InitialLevelMode << m_MinorInitialLevel << m_MajorInitialLevel;
    ar << m_GrateLevelMode << m_GrateLevel;
}

void CDetentionBasin::ReadBasinPart(CArchive& ar)
{
    // The tests below compare versions as plain numbers, so 1.27, 98.6 and 2002.27 rank in that
    // order.
    const double version = VersionNumber(g_FileVersion);
    ar >> m_HedCrestLength >> m_HedCrestLevel >> m_OutletSize >> m_OutletLength >> m_OutletHeight;
    ar >> m_ConduitCount >> m_OutletType >> m_OutletRoughnessK >> m_OutletInvert >> m_OutletSlope;
    ar >> m_EntryLoss >> m_InitialStorage;
    // Basins written by these versions stored a meaningless outlet length.
    if (m_Kind == kKindDetentionBasin && version > 2004.149 && version < 2004.159) m_OutletLength = 0.0f;
    // In older records both stay at -1, which the friction formulas treat as no friction.
    if (version > 1.15) ar >> m_OutletManningN >> m_OutletChezyC;

    const std::size_t storageRows = CheckedRowCount(ar, ar.ReadInt(), "storage table", m_Name);
    ReadTable(ar, storageRows, m_StorageLevels, m_StorageValues);

    if (version >= 2006.21) {
        std::int64_t count = 0;
        if (version > 2007) {
            count = ar.ReadInt();
        } else {
            // These versions stored the count as a float.
            const float stored = ar.ReadFloat();
            // Adding 0.1 before truncation rescues a count stored slightly low: 4.9999 becomes 5.
            // A value that is not finite or is too large becomes -1, which CheckedRowCount
            // refuses, instead of going through an undefined conversion.
            count = std::isfinite(stored) && std::fabs(stored) < 1e9f ? static_cast<std::int64_t>(stored + 0.1f) : -1;
        }
        const std::size_t rows = CheckedRowCount(ar, count, "perimeter table", m_Name);
        ReadTable(ar, rows, m_InfiltrationLevels, m_InfiltrationPerimeters);
        if (version > 2007) {
            ar >> m_FloorPermeable >> m_WallsPermeable >> m_HydraulicConductivity;
        } else if (version > 2006.22) {
            // These formats hold a single permeable flag, which is applied to the floor and the
            // walls alike. Formats before them hold none, and both stay off.
            ar >> m_FloorPermeable >> m_HydraulicConductivity;
            m_WallsPermeable = m_FloorPermeable;
        }
    }
    if (version > 1.22) ar >> m_OrificeByDiameter >> m_OrificeDiameter;
    if (version > 1.27) ar >> m_WeirCoefficient;
    // Without a stored centre level it is marked as not given, so a culvert's orifice form uses
    // the plain difference between headwater and tailwater.
    if (version > 98.6)
        ar >> m_OrificeCentreLevel >> m_OrificeCentreNotGiven;
    else
        m_OrificeCentreNotGiven = 1;
    if (version > 99.419) ar >> m_HighEarlyDischarge;
    if (version > 2002.27) ar >> m_PitFamilyIndex >> m_PitSizeIndex;
    // Must match the writer's condition. Skipping a block that is present, or reading one that is
    // not, would shift the initial level and grate items after it.
    if (g_ResultsAvailable && m_Kind == kKindDetentionBasin && version > 2005.14) ReadResults(ar, version);
    if (version > 2011.11) ar >> m_InitialLevelMode >> m_MinorInitialLevel >> m_MajorInitialLevel;
    if (version > 2012.1) ar >> m_GrateLevelMode >> m_GrateLevel;
}

// The results block: the final volume of each run storm, then the stored volume of every step of
// each run storm (behind a present flag in later formats).
void CDetentionBasin::WriteResults(CArchive& ar)
{
    const int storms = CheckedRunStormCount(ar);
    for (int k = 0; k < storms; ++k) {
        const auto index = static_cast<std::size_t>(k);
        // A storm without a stored volume is written as zero, so the reader can expect exactly one
        // value per run storm.
        ar << (index < m_BasinWorkArray.size() ? m_BasinWorkArray[index] : 0.0f);
    }
    for (int k = 0; k < storms; ++k) {
        // The list position is the storm number. A list that is too short gives no position and is
        // stored as an absent series.
        const POSITION pos = m_StormSeries.FindIndex(k);
        const StoredSeries values(pos ? m_StormSeries.GetAt(pos) : nullptr);
        const float* series = values.Values();
        ar << (series ? 1 : 0);
        if (!series) continue;
        // The length is not part of the block; the reader takes it from g_StepCounts too, which
        // must therefore hold the same counts before the results are read.
        for (int i = 0; i < g_StepCounts[k]; ++i) ar << series[i];
    }
}

void CDetentionBasin::ReadResults(CArchive& ar, double version)
{
    const int storms = CheckedRunStormCount(ar);
    // Compares the announced size with the record before the array is allocated.
    ar.CheckCount(static_cast<std::uint64_t>(storms), sizeof(float));
    m_BasinWorkArray.assign(static_cast<std::size_t>(storms), 0.0f);
    for (float& volume : m_BasinWorkArray) volume = ar.ReadFloat();
    // Formats up to 2010.1 end the block after the final volumes.
    if (version <= 2010.1) return;
    for (int k = 0; k < storms; ++k) {
        // Formats after 2010.1 and up to 2016.05 have no flag and hold a series for every storm.
        const bool present = version > 2016.05 ? ar.ReadInt() != 0 : true;
        if (!present) {
            // The null entry keeps later series at their storm's position, on which the lookup by
            // index in WriteResults depends.
            m_StormSeries.AddTail(nullptr);
            continue;
        }
        const int steps = g_StepCounts[k];
        // Refused before the casts below, where a negative count would become a huge one.
        if (steps < 0)
            ar.ThrowError(CArchiveException::generic, Format("run storm %d has %d steps", k, steps));
        ar.CheckCount(static_cast<std::uint64_t>(steps), sizeof(float));
        // Owned here until every value is read, so a read that throws does not leak the series;
        // release then hands it to the list.
        std::unique_ptr<float[]> series(NewResultSeries(steps));
        for (int i = 0; i < steps; ++i) series[static_cast<std::size_t>(i)] = ar.ReadFloat();
        m_StormSeries.AddTail(series.release());
    }
}
