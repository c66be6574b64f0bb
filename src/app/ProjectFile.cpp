// The project file: one archive stream holding the whole project, written front to back and read
// back in the same order. Every optional item is present according to the format version at the
// head of the file; absent items take their documented values.

#include "app/VessaDoc.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "solvers/Globals.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The reader's thresholds: an item "after N" is in files whose version is strictly above N.
double FileVersionNumber() { return VersionNumber(g_FileVersion); }
// The comparison is strict, so a version equal to the threshold does not count. It depends on
// g_FileVersion, which ReadProject therefore sets from the first item of the file.
bool After(double threshold) { return FileVersionNumber() > threshold; }

// A 16-bit signed value of the file.
void ExchangeShort(CArchive& ar, int& value)
{
    // On reading, the cast to a signed 16-bit value restores the sign: the word 0xFFFF becomes -1
    // and not 65535.
    if (ar.IsStoring())
        ar << std::int16_t(value);
    else
        value = static_cast<std::int16_t>(ar.ReadWord());
}

// The run log's old plain text turned into the rich text the plan view shows.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, so the loop would insert without end.
    if (from.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // The search goes on behind the inserted text. Replacing "occurred at" by "occurred at:"
        // would otherwise find its own result again and never finish.
        at += to.size();
    }
}

void ConvertRunLogToRichText(std::string& text)
{
    // A log that starts with a brace is already rich text, as it is after an earlier load and
    // save, and must not be wrapped twice. An empty log does go on and becomes a rich text
    // document without words.
    if (!text.empty() && text.front() == '{') return;
    text = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}" + text + "\n\\par }";
    // The pairs run in this order, each on the outcome of those before it. Line breaks go first
    // because later patterns look for "\\line"; the pair for "occurred at: more" takes back the
    // colon that the pair before it added. In the colour table of the header \cf2 is red and \cf1
    // is black.
    const std::pair<std::string, std::string> replacements[] = {
        {"\r\n", "\\line "},
        {"at these locations:", "at:"},
        {"occurred at", "occurred at:"},
        {"occurred at: more", "occurred at more"},
        {"the following", "these"},
        {"The following", "These"},
        {"Please provide accurate values for higher elevations.",
         "\\cf2 Please provide accurate values for higher elevations.\\cf1 \\line"},
        {"\\line \\line Is this correct?  If this water re-enters the system further downstream you should draw an "
         "overflow route from this location.",
         "\\cf2   If this water re-enters the system further downstream you should draw an overflow route from this "
         "location.\\line \\line \\cf1 "},
        {"\\line \\line Is this correct?  If this water re-enters the system further downstream you should draw an "
         "overflow route from these locations.",
         "\\cf2   If this water re-enters the system further downstream you should draw an overflow route from these "
         "locations.\\line \\line \\cf1 "},
        {" (don't waste time even looking at them)", ""},
        {"You cannot rely on these results.", "\\cf2 You cannot rely on these results.\\cf1 "},
        {"You really MUST specify data for higher levels at the representative cross section.",
         "\\cf2 You really MUST specify data for higher levels at the cross sections.\\cf1 \\line "},
        {"You cannot rely on these results.  You really MUST specify data for higher levels for these cross sections.",
         "\\cf2 You cannot rely on these results.  You really MUST specify data for higher levels for these cross "
         "sections.\\cf1 "},
        {"\\line These results may be invalid.  You should check for water flowing round in circles at these "
         "locations.  You may need to reformulate the model.",
         ".\\cf2   These results may be invalid.  You should check for water flowing round in circles (e.g. negative "
         "flow in adjacent pipes) at these locations.  You may need to reformulate the model.\\cf1 "},
    };
    for (const auto& [from, to] : replacements) ReplaceAll(text, from, to);
}

// Storms of a list in file order: the count, then each record.
void WriteStormList(CArchive& ar, CSafePtrList<CStorm>& list)
{
    // The reader takes exactly this many records, so the count and the loop must cover the same
    // list. Each entry is used without a test, so the list must hold no null pointers.
    ar << std::int32_t(list.GetCount());
    POSITION pos = list.GetHeadPosition();
    while (pos) list.GetNext(pos)->Serialize(ar);
}

// Reads count storm records, each made empty and then reading itself, and hands each to place.
template <class Place>
void ReadStorms(CArchive& ar, std::int32_t count, Place place)
{
    if (count <= 0) return;
    // The count comes from the file, so it is checked, with 4 bytes as the least size of a record,
    // before the loop starts to create storms.
    ar.CheckCount(static_cast<std::uint64_t>(count), 4);
    for (std::int32_t i = 0; i < count; ++i) {
        // The unique_ptr frees the storm if Serialize throws halfway. After release() the storm
        // belongs to the list that place adds it to.
        auto storm = std::make_unique<CStorm>();
        storm->Serialize(ar);
        place(storm.release());
    }
}

void EmptyStormList(CSafePtrList<CStorm>& list) { list.DeleteAllAndClear(); }

// The four-to-three rule of the drawing area: never narrower than 4 : 3.
// A side that would pass the largest int stays at the largest int. A negative side (a damaged
// file) counts as 0, so that the area read is the area saved and read again.
void KeepDrawingAtLeastFourByThree(CSize& size)
{
    size.cx = std::max(size.cx, 0);
    size.cy = std::max(size.cy, 0);
    const auto side = [](double value) {
        // The value is limited while it is still a double, because converting a double outside the
        // range of int is undefined.
        return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                           double(std::numeric_limits<int>::max())));
    };
    // One side grows and none shrinks: 800 x 700 becomes 933 x 700, and 1200 x 700 becomes 1200 x
    // 900. The constants are doubles, so the products cannot overflow an int.
    if (size.cy * 640.0 / 480.0 > size.cx)
        size.cx = side(size.cy * 640.0 / 480.0);
    else if (size.cx * 480.0 / 640.0 > size.cy)
        size.cy = side(size.cx * 480.0 / 640.0);
}

bool NetworkHoldsKind(int kind)
{
    if (!g_ShapeList) return false;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (e->m_Kind == kind) return true;
    return false;
}

bool NetworkIsEmpty() { return !g_ShapeList || !g_ShapeList->m_Head; }

// A file without the id counter: the next element gets an id above every id the file gave its
// elements, so that no two elements ever share one.
void RaiseElementIdCounterPastNetwork()
{
    if (!g_ShapeList) return;
    // With the counter at 1 and elements 3, 8 and 5 it moves to 4, then to 9, and stays there. An
    // id equal to the largest int is passed over because adding 1 to it would overflow.
    for (const cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (e->m_Id >= g_NextElementId && e->m_Id < std::numeric_limits<int>::max()) g_NextElementId = e->m_Id + 1;
}

// Clears the project-file flag on every way out of a read or a write.
struct SerializingProjectFile {
    SerializingProjectFile() { g_SerializingProjectFile = 1; }
    // The flag goes to 0 and not back to its former value, so one of these objects must not live
    // inside the scope of another.
    ~SerializingProjectFile() { g_SerializingProjectFile = 0; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Storms block

void CVessaDoc::SerializeStorms(CArchive& ar)
{
    // The writing branch fixes the order that the reading branch below has to follow: plain
    // storms, polynomial table, reserved integer and IFD texts, one unused integer, burst storms,
    // complete storms. The writer has no version tests, so an item added here needs a matching
    // threshold in the reader.
    if (ar.IsStoring()) {
        WriteStormList(ar, g_StormList);
        ar << g_BomPolynomialTable;
        ar << std::int32_t(g_ReservedInt6) << g_Ifd2Year1Hour << g_Ifd2Year12Hour << g_Ifd2YearSpare
           << g_Ifd2Year72Hour << g_Ifd50Year1Hour << g_Ifd50Year12Hour << g_Ifd50YearSpare << g_Ifd50Year72Hour
           << g_IfdF2 << g_IfdF50 << g_IfdSkew;
        // Holds the place of an item the reader skips. Without it the reader would take the count
        // of the burst storms for that item and lose its place in the stream.
        ar << std::int32_t(0);
        WriteStormList(ar, g_BurstStormList);
        WriteStormList(ar, g_CompleteStormList);
        return;
    }

    // The reader appends to these lists, so storms left from the previous project have to go
    // first.
    EmptyStormList(g_BurstStormList);
    EmptyStormList(g_CompleteStormList);
    EmptyStormList(g_StormList);
    const std::int32_t count = ar.ReadInt();
    // The first list of a file may mix both kinds. A storm with an AEP text goes to the burst
    // list, one without to the plain list; burst storms from the separate list further on are
    // added behind them.
    ReadStorms(ar, count, [](CStorm* storm) {
        (storm->m_Aep.empty() ? g_StormList : g_BurstStormList).AddTail(storm);
    });
    // A file that stores no storms in its first list still leaves one in the plain list.
    if (count == 0) g_StormList.AddTail(new CStorm(30.0f, 5.0f));
    if (After(2012.09)) g_BomPolynomialTable = ar.ReadString();
    if (After(99.321)) {
        g_ReservedInt6 = ar.ReadInt();
        // The texts are read in the order in which the writing branch puts them out; changing one
        // order means changing the other.
        for (std::string* text : {&g_Ifd2Year1Hour, &g_Ifd2Year12Hour, &g_Ifd2YearSpare, &g_Ifd2Year72Hour,
                                  &g_Ifd50Year1Hour, &g_Ifd50Year12Hour, &g_Ifd50YearSpare, &g_Ifd50Year72Hour,
                                  &g_IfdF2, &g_IfdF50, &g_IfdSkew})
            *text = ar.ReadString();
    }
    if (After(2001.06)) ar.ReadInt();
    if (After(2016.04)) ReadStorms(ar, ar.ReadInt(), [](CStorm* storm) { g_BurstStormList.AddTail(storm); });
    if (After(2020.012)) ReadStorms(ar, ar.ReadInt(), [](CStorm* storm) { g_CompleteStormList.AddTail(storm); });
}

// ---------------------------------------------------------------------------------------------
// The whole project

void CVessaDoc::Serialize(CArchive& ar)
{
    SerializingProjectFile serializing;
    m_PendingElements.RemoveAll();
    if (ar.IsStoring())
        WriteProject(ar, true);
    else
        ReadProject(ar);
}

void CVessaDoc::WriteSnapshot(CArchive& ar)
{
    // Unlike Serialize, this passes false, so the network is not reconnected and no message about
    // left-out results appears. The pending elements are dropped here too.
    SerializingProjectFile serializing;
    m_PendingElements.RemoveAll();
    WriteProject(ar, false);
}

namespace {

// A project file holds the results of at most kMaxRunStorms storms. While a project whose last run
// had more is written, it is written without results (the reader refuses larger counts), and the
// results stay in memory afterwards, also when the write fails.
class ResultsOfTooManyStormsLeftOut {
public:
    ResultsOfTooManyStormsLeftOut()
        : m_Active(g_RunStormCount > kMaxRunStorms), m_Results(g_ResultsAvailable), m_Storms(g_RunStormCount)
    {
        // A run of exactly kMaxRunStorms storms still fits, and the object then neither changes
        // nor restores anything. The members took the old values in the initialiser list, before
        // the two globals are cleared here.
        if (!m_Active) return;
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
    }
    ~ResultsOfTooManyStormsLeftOut()
    {
        if (!m_Active) return;
        g_ResultsAvailable = m_Results;
        g_RunStormCount = m_Storms;
    }
    // The destructor writes globals back, so a copy that ended early would restore the results
    // while the project is still being written.
    ResultsOfTooManyStormsLeftOut(const ResultsOfTooManyStormsLeftOut&) = delete;
    ResultsOfTooManyStormsLeftOut& operator=(const ResultsOfTooManyStormsLeftOut&) = delete;
    bool ResultsLeftOut() const { return m_Active && m_Results; }
    int Storms() const { return m_Storms; }

private:
    bool m_Active;
    int m_Results;
    int m_Storms;
};

} // namespace

void CVessaDoc::WriteProject(CArchive& ar, bool reconnect)
{
    // This has to stand before the first item is written and live until the end of the function:
    // the result flag, the storm count and the step counts below, and the network's own writing,
    // all run with the globals it has set.
    const ResultsOfTooManyStormsLeftOut tooManyStorms;
    // The message appears for a real save only, and only when there were results to lose; a run of
    // too many storms without results is written silently.
    if (reconnect && tooManyStorms.ResultsLeftOut())
        AfxMessageBox(Format("The results of the last run are not saved with the project: a project file holds the "
                             "results of at most %d storms, and the run had %d.",
                             kMaxRunStorms, tooManyStorms.Storms()));
    // A save attaches every link end before the links are written, and says what breaks the rules of
    // connection. The copy kept while another file is opened takes the project exactly as it is.
    if (reconnect && g_ShapeList) g_ShapeList->ReconnectNetwork(nullptr, 1);
    // A project is written in the newest format whatever version it was read from, so no item
    // below depends on a version.
    g_FormatVersion = kNewestFormatVersion;
    // The reader turns the text "2016" back into ensemble mode early on, before the items that
    // give the mode as a number.
    if (g_EnsembleMode) m_RainfallProcedureText = "2016";

    // The version must be the first item, since the reader decides by it which of the others are
    // present.
    ar << g_FormatVersion << std::string(kProgramVersion);
    // The reader skips this integer and this text, but counts on their being there.
    ar << std::int32_t(0) << std::string();
    ar << std::int32_t(m_LegacyInt1) << std::int32_t(m_LegacyInt2) << std::int32_t(g_Arr87Procedures);
    ar << g_MinorIfdTable << g_MajorIfdTable << g_IfdDepthsTable << g_RationalIfdDepthsTable;
    ar << m_RainfallProcedureText << std::int32_t(g_UseCompleteStorms) << g_ClimateChangeFactor << m_ProjectText1;
    g_PipeTypeList.SerializeDataBase(ar);
    SerializeStorms(ar);
    ar << std::int32_t(g_ResultsEveryTimeStep) << std::uint32_t(g_BackgroundColour) << std::int32_t(m_ProjectInt1)
       << m_ProjectText2 << std::int32_t(g_IrregularChannelCount) << std::int32_t(g_NodeCount);
    ar << g_NodeSymbolSize << g_MapScale << g_MapOffset << g_MapOriginX << g_MapOriginY;
    ar << m_TitleLine1 << m_TitleLine2 << m_TitleLine3;
    ar << std::int32_t(m_DrawingSize.cx) << std::int32_t(m_DrawingSize.cy);
    ar << std::int32_t(g_RunMode) << std::int32_t(g_HiddenOption1) << std::int32_t(g_HiddenOption2)
       << std::int32_t(g_ReservedInt2);
    ar << g_SensitivityPavedArea << g_SensitivitySupplementaryArea << g_SensitivityGrassedArea
       << g_SensitivityPavedTime << g_SensitivityGrassedTime << m_JobDescription;
    ar << std::int32_t(g_ShowOverflowRoutes) << std::int32_t(g_ShowCatchments) << g_RunDuration << g_TimeStep
       << std::int32_t(g_DefaultModelIndex) << g_MinPipeSlope << std::int32_t(g_AllowSmallerPipes);
    for (int flag : m_MajorStormFlags) ar << std::int16_t(flag);
    ar << std::int16_t(g_MajorStormChoice);
    for (int flag : m_MinorStormFlags) ar << std::int16_t(flag);
    ar << std::int16_t(g_MinorStormChoice);
    ar << g_MinPitFreeboard;
    SerializeHydrologicalModels(ar);
    ar << std::int32_t(g_ResultsAvailable) << std::int32_t(g_RunStormCount) << std::int32_t(g_RunStormSet);
    ar << std::int32_t(g_UnsteadyHydraulics) << std::int32_t(g_LiteHydraulics);
    ar << g_RunLog << g_RunLog2;
    // The clamp matches the reader, which takes no step counts for a negative storm count and
    // refuses more than kMaxRunStorms.
    for (int i = 0; i < std::clamp(g_RunStormCount, 0, kMaxRunStorms); ++i) ar << std::int32_t(g_StepCounts[i]);
    if (g_ShapeList) g_ShapeList->Serialize(ar);
    else ar << std::int32_t(0);
    ar << std::int32_t(g_FrictionFormula) << std::int32_t(g_ChannelFrictionMode)
       << std::int32_t(g_CrossSectionFrictionMode) << std::int32_t(g_ReservedInt1) << m_ProjectText4;
    for (int i = 0; i < kRunStormChoices; ++i) ar << std::int32_t(g_MajorStorms[i]) << std::int32_t(g_MinorStorms[i]);
    for (int i = 0; i < kRunStormChoices; ++i)
        ar << std::int32_t(g_MajorEnsembleStorms[i]) << std::int32_t(g_MinorEnsembleStorms[i]);
    for (int i = 0; i < 21; ++i) ar << std::int32_t(g_SelectedDurations[i]);
    // The durations are split at 21 as in the reader, where the last four belong to a later
    // version than the first 21.
    for (int i = 21; i < 25; ++i) ar << std::int32_t(g_SelectedDurations[i]);
    ar << std::int32_t(g_StormSelectionMode) << std::int32_t(g_EnsembleMode) << g_MajorAep << g_MinorAep;
    ar << g_MinFallAcrossPits << g_MinServiceClearance << std::int32_t(g_BasinCount);
    SerializeLongSections(ar);
    for (float factor : m_ScaleFactors) ar << factor;
    SerializeBackgroundShapes(ar);
    ar << std::int32_t(g_ViewSetting1) << std::int32_t(g_ViewSetting2) << std::int32_t(g_ViewSetting3);
    ar << std::int32_t(g_ChainageDownstream) << std::int32_t(g_ChainageSpare) << std::int32_t(g_UserTimeStepSet);
    ar << g_DefaultSagBlockingFactor << g_DefaultOnGradeBlockingFactor;
    ar << std::int32_t(g_NamedNodes.GetCount());
    POSITION pos = g_NamedNodes.GetHeadPosition();
    while (pos) {
        const Node* node = g_NamedNodes.GetNext(pos);
        // A null entry is written as an empty name, so that the number of names agrees with the
        // count written before them.
        ar << (node ? node->m_Name : std::string());
    }
    ar << std::int32_t(g_NetworkFromGis);
    // NameCounters() and the reader's NameCounterAddresses() must give the same counters in the
    // same order, as the file stores bare numbers.
    for (int counter : NameCounters()) ar << std::int32_t(counter);
    ar << std::int32_t(0) << std::int32_t(g_RunoffRoutingLayout) << std::int32_t(g_NextElementId) << std::int32_t(0);
    ar << std::int32_t(g_OnGradeBlockageMode) << g_MaxSolutionPointSpacing << m_ProjectText5 << m_ProjectText6
       << g_AnimationSpeed << std::int32_t(g_BasinStorageByArea) << std::int32_t(g_PipeLengthsToScale)
       << std::int32_t(g_LegacyBlockingFile) << std::int32_t(g_LegacyRationalModelFile)
       << std::int32_t(g_HiddenOption3) << g_HiddenFactor << g_LegacyOutletInvert;
    ar << std::int32_t(g_OscillationCheckFlag) << std::int32_t(g_OscillationFoundFlag)
       << std::int32_t(g_ResultsAtStorageStepOnly) << std::int32_t(g_UseMultiCore)
       << std::int32_t(g_BasicModelAvailable) << g_ProceduresVersion << g_MajorStormAri << g_MinorStormAri;
    // The ensemble mode, the storm selection mode and both AEP texts are written a second time
    // here. The reader lets these later values win, and for some versions compares the two pairs
    // of AEP texts.
    ar << std::int32_t(g_EnsembleMode) << std::int32_t(g_HiddenOption4) << std::int32_t(g_ReservedInt4)
       << std::int32_t(g_ReservedInt5) << 1.0f << std::int32_t(g_StormSelectionMode) << g_MajorAep << g_MinorAep
       << std::int32_t(g_EnsembleResultKind);
}

void CVessaDoc::ReadProject(CArchive& ar)
{
    // These are reset before the version is looked at, so a refused file also leaves the project
    // without results.
    g_ResultsAvailable = 0;
    m_RefusedFile = false;
    m_AepChangedSinceResults = false;
    g_FileVersion = CutVersionText(ar.ReadString());
    if (g_FileVersion.find("UK") != std::string::npos) {
        AfxMessageBox("PLUVIX cannot read this file.  It was created with the UK version of PLUVIX.");
        m_RefusedFile = true;
        return;
    }
    g_LegacyEnsembleFile = FileVersionNumber() <= 2017.06 ? 1 : 0;
    if (After(2014.08)) g_ResultsVersion = ar.ReadString();
    g_FormatVersion = kNewestFormatVersion;
    // The layout of a newer format is unknown here, so reading stops before any item that depends
    // on it.
    if (FileVersionNumber() > VersionNumber(kNewestFormatVersion)) {
        AfxMessageBox("PLUVIX cannot read this file.  It was created with a later version of PLUVIX.  Suggest you "
                      "update to the latest version of PLUVIX.");
        m_RefusedFile = true;
        return;
    }

    // Items 3 to 60.
    // The procedures switch as the file holds it; a file follows its ensemble mode below.
    int storedProcedures = -1;
    if (After(2017.05)) {
        ar.ReadInt();
        ar.ReadString();
    }
    if (After(2017.04)) {
        m_LegacyInt1 = ar.ReadInt();
        m_LegacyInt2 = ar.ReadInt();
        g_Arr87Procedures = ar.ReadInt();
        // Kept aside because the switch is derived again from the ensemble mode further down. The
        // value stays at -1 when the file has no such item, and the restore near the end then
        // leaves the switch alone.
        storedProcedures = g_Arr87Procedures;
        g_MinorIfdTable = ar.ReadString();
        g_MajorIfdTable = ar.ReadString();
        g_IfdDepthsTable = ar.ReadString();
        g_RationalIfdDepthsTable = ar.ReadString();
    }
    g_EnsembleMode = 0;
    if (After(2012.05)) m_RainfallProcedureText = ar.ReadString();
    // This is only a first value for the ensemble mode. It is replaced by the items after version
    // 2016.11, or by 0 in older files, and once more by the block after version 2016.04 near the
    // end. The steps in between see the value known at their point.
    if (ToLowerAscii(m_RainfallProcedureText) == "2016") g_EnsembleMode = 1;
    g_UseCompleteStorms = After(2020.012) ? ar.ReadInt() : 0;
    // The pointer refers to the list object, which SerializeStorms empties and fills in place, so
    // it can be set before the storms are read.
    g_EnsembleStormList = g_UseCompleteStorms ? &g_CompleteStormList : &g_BurstStormList;
    // Here the limit itself is included, unlike with After: a file of version 2017.02 does hold
    // the factor.
    g_ClimateChangeFactor = FileVersionNumber() >= 2017.02 ? ar.ReadFloat() : 1.0f;
    if (After(2003.35)) m_ProjectText1 = ar.ReadString();
    // Files up to 2001.0 keep this data base much further back, behind the name counters, and it
    // is read there.
    if (After(2001.0))
        g_PipeTypeList.SerializeDataBase(ar);
    else
        g_PitDataFormat = 0;
    SerializeStorms(ar);
    g_ResultsEveryTimeStep = After(2013.03) ? ar.ReadInt() : 1;
    if (After(2003.29)) g_BackgroundColour = ar.ReadUInt();
    m_ProjectInt1 = ar.ReadInt();
    m_ProjectText2 = ar.ReadString();
    ar.ReadInt();             // the irregular-channel count when written
    ar.ReadInt();             // the node count when written: counted again as nodes are added
    g_NodeCount = 0;
    g_NodeSymbolSize = ar.ReadDouble();
    g_MapScale = ar.ReadDouble();
    g_MapOffset = ar.ReadDouble();
    g_MapOriginX = ar.ReadDouble();
    g_MapOriginY = ar.ReadDouble();
    m_TitleLine1 = ar.ReadString();
    m_TitleLine2 = ar.ReadString();
    m_TitleLine3 = ar.ReadString();
    m_DrawingSize.cx = ar.ReadInt();
    m_DrawingSize.cy = ar.ReadInt();
    g_RunMode = ar.ReadInt();
    g_HiddenOption1 = ar.ReadInt();
    g_HiddenOption2 = ar.ReadInt();
    g_ReservedInt2 = ar.ReadInt();
    g_SensitivityPavedArea = ar.ReadString();
    g_SensitivitySupplementaryArea = ar.ReadString();
    g_SensitivityGrassedArea = ar.ReadString();
    g_SensitivityPavedTime = ar.ReadString();
    g_SensitivityGrassedTime = ar.ReadString();
    m_JobDescription = ar.ReadString();
    ar.ReadInt();
    // The stored switch for overflow routes was just read and dropped; the routes are shown after
    // every load.
    g_ShowOverflowRoutes = 1;
    g_ShowCatchments = ar.ReadInt();
    g_RunDuration = ar.ReadFloat();
    g_TimeStep = ar.ReadFloat();
    g_DefaultModelIndex = ar.ReadInt();
    g_MinPipeSlope = ar.ReadFloat();
    g_AllowSmallerPipes = ar.ReadInt();
    for (int& flag : m_MajorStormFlags) ExchangeShort(ar, flag);
    ExchangeShort(ar, g_MajorStormChoice);
    for (int& flag : m_MinorStormFlags) ExchangeShort(ar, flag);
    ExchangeShort(ar, g_MinorStormChoice);
    // Flags beyond the last storm of the plain list are cleared. With four storms, indexes 4 to 9
    // become 0. The storms must have been read by now for the count to be right.
    const int stormCount = g_StormList.GetCount();
    if (stormCount <= 9) {
        for (int i = stormCount; i < 10; ++i) {
            m_MajorStormFlags[static_cast<std::size_t>(i)] = 0;
            m_MinorStormFlags[static_cast<std::size_t>(i)] = 0;
        }
    }
    if (After(1.06)) g_MinPitFreeboard = ar.ReadFloat();
    // The pointer is cleared before the models are read, so it cannot go on pointing to a model of
    // the previous project. ChooseDefaultModel runs after both the stored index and the list are
    // in place.
    g_DefaultHydrologicalModel = nullptr;
    SerializeHydrologicalModels(ar);
    ChooseDefaultModel();
    if (After(2005.14)) {
        g_ResultsAvailable = ar.ReadInt();
        g_RunStormCount = ar.ReadInt();
        g_RunStormSet = ar.ReadInt();
        if (After(2008.07)) {
            g_UnsteadyHydraulics = ar.ReadInt();
            g_LiteHydraulics = ar.ReadInt();
        }
        g_RunLog = ar.ReadString();
        if (After(2017.09)) g_RunLog2 = ar.ReadString();
        // The storm count is checked against the limit and then against the file before the array
        // grows by it. A negative or zero count passes and reads no step counts.
        if (g_RunStormCount > kMaxRunStorms)
            ar.ThrowError(CArchiveException::generic, Format("results of %d storms", g_RunStormCount));
        if (g_RunStormCount > 0) ar.CheckCount(static_cast<std::uint64_t>(g_RunStormCount), 4);
        // The array only grows; entries beyond the new storm count keep their old values.
        if (g_StepCounts.size() < static_cast<std::size_t>(std::max(g_RunStormCount, 0)))
            g_StepCounts.resize(static_cast<std::size_t>(g_RunStormCount), 0);
        for (int i = 0; i < g_RunStormCount; ++i) g_StepCounts[i] = ar.ReadInt();
    }
    // A log without results is dropped before the conversion, so that the plan view still gets a
    // rich text document, only an empty one.
    if (!g_ResultsAvailable) g_RunLog.clear();
    ConvertRunLogToRichText(g_RunLog);

    // Item 61: the network, then the steps that follow it.
    g_LoadAborted = 0;
    if (g_ShapeList) g_ShapeList->Serialize(ar);
    // When this step answers false the read ends here, and the remaining items are neither read
    // nor given their default values.
    if (!AfterNetworkSection()) return;

    // Items 62 to 112.
    if (After(1.09)) {
        g_FrictionFormula = ar.ReadInt();
        // Files up to version 1.13 hold this switch the other way round: 0 becomes 1 and any other
        // value becomes 0.
        if (!After(1.13)) g_FrictionFormula = g_FrictionFormula == 0 ? 1 : 0;
    }
    if (After(1.13)) {
        ar.ReadInt();
        ar.ReadInt();
    }
    // The two stored modes have just been read past when the file has them; both are set to 1 for
    // every file.
    g_ChannelFrictionMode = 1;
    g_CrossSectionFrictionMode = 1;
    AfterFrictionItems();
    if (After(1.16)) {
        g_ReservedInt1 = ar.ReadInt();
        m_ProjectText4 = ar.ReadString();
    }
    if (After(1.17)) {
        for (int i = 0; i < kRunStormChoices; ++i) {
            g_MajorStorms[i] = ar.ReadInt();
            g_MinorStorms[i] = ar.ReadInt();
        }
    } else {
        // Older files have no storm numbers, so they are derived from the ten flags read earlier.
        ConvertStormFlagsToStormNumbers();
    }
    if (After(2017.05)) {
        for (int i = 0; i < kRunStormChoices; ++i) {
            g_MajorEnsembleStorms[i] = ar.ReadInt();
            g_MinorEnsembleStorms[i] = ar.ReadInt();
        }
    }
    if (After(2016.11)) {
        for (int i = 0; i < 21; ++i) g_SelectedDurations[i] = ar.ReadInt();
        if (After(2017.1))
            for (int i = 21; i < 25; ++i) g_SelectedDurations[i] = ar.ReadInt();
        if (After(2016.12)) g_StormSelectionMode = ar.ReadInt();
        if (After(2016.121)) g_EnsembleMode = ar.ReadInt();
        if (After(2019.01)) {
            g_MajorAep = ar.ReadString();
            g_MinorAep = ar.ReadString();
        }
    } else {
        g_EnsembleMode = 0;
    }
    // The switch is the opposite of the ensemble mode as known so far. It is worked out again when
    // the last block changes the mode.
    g_Arr87Procedures = g_EnsembleMode == 0 ? 1 : 0;
    CorrectRunStormSet();
    // The worst case of the stored results is made displayable again after the last item
    // (RestoreStoredResults).
    if (After(1.19)) g_MinFallAcrossPits = ar.ReadFloat();
    if (After(2002.23)) g_MinServiceClearance = ar.ReadFloat();
    if (!After(99.08) && g_ShapeList) g_ShapeList->ReconnectNetwork(nullptr, 1);
    if (After(1.2)) ar.ReadInt();
    SerializeLongSections(ar);
    if (After(1.29)) {
        for (float& factor : m_ScaleFactors) {
            factor = ar.ReadFloat();
            // A stored 0 would scale everything to nothing, so it is taken as the neutral factor
            // 1.
            if (factor == 0.0f) factor = 1.0f;
        }
    }
    SerializeBackgroundShapes(ar);
    if (After(1.31)) g_ViewSetting1 = ar.ReadInt();
    if (After(2001.0)) {
        g_ViewSetting2 = ar.ReadInt();
        g_ViewSetting3 = ar.ReadInt();
    }
    if (After(98.3)) {
        g_ChainageDownstream = ar.ReadInt();
        g_ChainageSpare = ar.ReadInt();
    } else {
        g_ChainageDownstream = 1;
    }
    // The pipes' survey data follow the project's chainage direction, known from here on.
    ApplyChainageDirectionToPipes();
    g_UserTimeStepSet = After(98.44) ? ar.ReadInt() : 1;
    const double version = FileVersionNumber();
    // Version 98.58 has the factor although its neighbours do not. It is matched by a narrow range
    // because comparing doubles for equality is unreliable.
    if (After(99.22) || (version > 98.579 && version < 98.581)) g_DefaultSagBlockingFactor = ar.ReadFloat();
    // Without its own item the on-grade factor takes the sag factor, which must therefore be read
    // first.
    g_DefaultOnGradeBlockingFactor = After(99.422) ? ar.ReadFloat() : g_DefaultSagBlockingFactor;
    // Waits for the plan view: the frame's menu is chosen again by the default model and the
    // ensemble mode.
    if (After(2000.142)) ReadNamedNodes(ar);
    if (After(2000.15)) g_NetworkFromGis = ar.ReadInt();
    // Only files between these two versions hold the overflow cross sections as a list of their
    // own at this place. Each section passes to the global list once it has been read completely.
    if (version > 2000.19 && version < 2001.01) {
        const std::int32_t count = ar.ReadInt();
        if (count > 0) {
            ar.CheckCount(static_cast<std::uint64_t>(count), 4);
            for (std::int32_t i = 0; i < count; ++i) {
                auto section = std::make_unique<CCrossSection>();
                section->Serialize(ar);
                g_OverflowCrossSectionList.push_back(std::move(section));
            }
        }
    }
    if (After(2000.33)) {
        for (int* counter : NameCounterAddresses()) *counter = ar.ReadInt();
    }
    if (version < 2001.01) {
        g_PipeTypeList.SerializeDataBase(ar);
        if (version < 2001.134) RenumberOverflowCrossSections();
    }
    if (After(2001.061)) ar.ReadInt();
    if (After(2002.07)) g_RunoffRoutingLayout = ar.ReadInt();
    if (After(2002.1))
        g_NextElementId = ar.ReadInt();
    else
        RaiseElementIdCounterPastNetwork();
    if (After(2003.1)) ar.ReadInt();
    g_OnGradeBlockageMode = After(2004.3) ? ar.ReadInt() : 0;
    if (After(2006.061)) ar.ReadString();
    // The stored spacing was skipped above, and each load starts with "50" whatever the file says.
    g_MaxSolutionPointSpacing = "50";
    if (After(2006.062)) {
        m_ProjectText5 = ar.ReadString();
        m_ProjectText6 = ar.ReadString();
    }
    if (After(2006.063)) g_AnimationSpeed = ar.ReadFloat();
    if (After(2006.2)) {
        g_BasinStorageByArea = ar.ReadInt();
        // A file that stores 0 has its basin volumes worked out again. An older file without the
        // item gets 0 when the network holds a detention basin and 1 when it holds none.
        if (g_BasinStorageByArea == 0) RecomputeBasinVolumes();
    } else {
        g_BasinStorageByArea = NetworkHoldsKind(kKindDetentionBasin) ? 0 : 1;
    }
    g_PipeLengthsToScale = After(2006.221) ? ar.ReadInt() : 0;
    KeepDrawingAtLeastFourByThree(m_DrawingSize);
    if (After(2007.17)) {
        g_LegacyBlockingFile = ar.ReadInt();
        g_LegacyRationalModelFile = ar.ReadInt();
    } else {
        // Older files lack both flags, so they are inferred: the first from a network with
        // elements whose on-grade blockage mode is 0, the second from a hydrological model of type
        // 0. This needs the network, the models and the blockage mode to be read already.
        if (!NetworkIsEmpty() && g_OnGradeBlockageMode == 0) g_LegacyBlockingFile = 1;
        POSITION pos = g_HydrologicalModels.GetHeadPosition();
        while (pos) {
            const CLossModel* model = g_HydrologicalModels.GetNext(pos);
            if (model && model->m_Type == 0) g_LegacyRationalModelFile = 1;
        }
    }
    if (After(2008.01)) g_HiddenOption3 = ar.ReadInt();
    if (After(2008.02)) g_HiddenFactor = ar.ReadFloat();
    if (After(2008.021)) g_LegacyOutletInvert = ar.ReadString();
    if (After(2010.04)) {
        g_OscillationCheckFlag = ar.ReadInt();
        g_OscillationFoundFlag = ar.ReadInt();
        g_ResultsAtStorageStepOnly = ar.ReadInt();
    } else {
        g_OscillationCheckFlag = g_OscillationFoundFlag = g_ResultsAtStorageStepOnly = 0;
    }
    if (After(2010.09)) ar.ReadInt();
    g_UseMultiCore = 1;
    if (After(2010.101)) {
        g_BasicModelAvailable = ar.ReadInt();
        // Files below 2010.105 do store the item, so it has to be read to keep the place in the
        // stream, but its value is replaced by 1.
        if (version < 2010.105) g_BasicModelAvailable = 1;
    }
    AfterBasicModelItem();
    g_ProceduresVersion = After(2011.13) ? ar.ReadDouble() : 2011.13;
    // Results without any element mean nothing, so the flag is withdrawn even when the file claims
    // results.
    if (NetworkIsEmpty()) {
        g_ResultsAvailable = 0;
        g_ProceduresVersion = 2020.061;
    }
    if (After(2011.14)) {
        g_MajorStormAri = ar.ReadString();
        g_MinorStormAri = ar.ReadString();
    }
    // Waits for the plan view: the Run menu offers the basic-model analyses by
    // g_BasicModelAvailable.
    AfterOptionItems(ar.GetFileName());

    // Items 113 to 121.
    if (After(2016.04)) {
        g_EnsembleMode = ar.ReadInt();
        g_HiddenOption4 = ar.ReadInt();
        g_ReservedInt4 = ar.ReadInt();
        g_ReservedInt5 = ar.ReadInt();
        ar.ReadFloat();
        g_StormSelectionMode = ar.ReadInt();
        const std::string majorAep = ar.ReadString();
        const std::string minorAep = ar.ReadString();
        // The new texts are held in local variables until here because g_MajorAep and g_MinorAep
        // still carry the first pair from the file. A difference, letter case aside, means the AEP
        // changed after the run; only the storm set that was run counts, minor for 2 and major for
        // 1.
        if (version < 2019.02 && g_ResultsAvailable && g_EnsembleMode) {
            if ((g_RunStormSet == 2 && ToLowerAscii(minorAep) != ToLowerAscii(g_MinorAep)) ||
                (g_RunStormSet == 1 && ToLowerAscii(majorAep) != ToLowerAscii(g_MajorAep)))
                m_AepChangedSinceResults = true;
        }
        g_MajorAep = majorAep;
        g_MinorAep = minorAep;
        if (g_EnsembleMode) g_UseMultiCore = 1;
        // The procedures follow the ensemble mode in force, which this item gives last.
        g_Arr87Procedures = g_EnsembleMode == 0 ? 1 : 0;
    }
    if (After(2017.07)) ar.ReadInt();
    // The copy kept while another file is read gives the switch back exactly as it was: a Rational
    // Method project may use the 1987 IFDs under the 2019 procedures.
    if (m_Restoring && storedProcedures >= 0) g_Arr87Procedures = storedProcedures;
    // The stored kind of result was read past above, and a loaded project starts with 0.
    g_EnsembleResultKind = 0;
    AfterLastItem();
}

void CVessaDoc::ReadNamedNodes(CArchive& ar)
{
    const std::int32_t count = ar.ReadInt();
    if (count <= 0) return;
    // A name is at least its one-byte length: a list of nodes without names is a few bytes long.
    ar.CheckCount(static_cast<std::uint64_t>(count), 1);
    // With 10000 names or more none is kept, but every name is still read, because the items
    // behind the list can only be found that way.
    const bool keep = count < 10000;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = ar.ReadString();
        if (!keep || !g_ShapeList) continue;
        // A name that matches no node is dropped: the list holds nodes only.
        if (Node* node = g_ShapeList->FindNodeByName(name)) g_NamedNodes.AddTail(node);
    }
}

void CVessaDoc::ConvertStormFlagsToStormNumbers()
{
    // Each flag that is set adds its own index to the next free place. Major flags set at 2 and 5
    // give g_MajorStorms[0] = 2 and g_MajorStorms[1] = 5. Flags beyond kRunStormChoices are
    // ignored, and places not filled keep what they held.
    int major = 0, minor = 0;
    for (int i = 0; i < 10; ++i) {
        if (m_MajorStormFlags[static_cast<std::size_t>(i)] != 0 && major < kRunStormChoices) g_MajorStorms[major++] = i;
        if (m_MinorStormFlags[static_cast<std::size_t>(i)] != 0 && minor < kRunStormChoices) g_MinorStorms[minor++] = i;
    }
}
