/*
 * Holds a drainage sub-catchment: its areas, times and loss model, and the runoff computed for it
 * per storm. PrepareForRun settles model, coefficients and Rational time once; ComputeRunoff then
 * appends one pair of arrays per storm, usually in a working copy whose arrays
 * MergeWorkingCopyResults moves into the original. The series lists own the arrays, while the
 * current-series pointers only point into them. WriteRecord and ReadRecord must agree field by
 * field, with older layouts chosen by file version. The rest reads the same members to make
 * labels, hover text, GIS records and table rows, and checks imported rows.
 */
#include "hydrology/Catchment.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/TextRoutines.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/Rational.h"
#include "hydrology/RunoffArrays.h"
#include "hydrology/TimeOfConcentration.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ImportRow.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

// The schema number stays 0 because changes of layout are handled by g_FileVersion in ReadRecord.
// Reading an archive creates the object through the default constructor.
IMPLEMENT_SERIAL(CCatchment, CDeviceAtNode, 0)

namespace {

constexpr const char* kTooManyModelsMessage =
    "ERROR: The file being read has more hydrological models than the base file.  Please add hydrological "
    "models to the base file, then try again.";

// The results block goes with the record under the same condition as the node and link results, so
// that a project saved with results of the Rational Method reads back.
bool CatchmentResultsStored()
{
    // WriteRecord and ReadRecord both ask this, so the globals it tests must hold the same answer
    // at load as at save; otherwise the reader loses its place in the archive.
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

// The count is used to index g_StepCounts and to size the peak arrays, so one outside 0 to
// kMaxRunStorms stops the archive before either happens.
int CheckedRunStormCount(const CArchive& ar)
{
    if (g_RunStormCount < 0 || g_RunStormCount > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic, Format("%d run storms", g_RunStormCount));
    return g_RunStormCount;
}

// Returns -9999 for a missing value, so callers can ask for a storm that was never run, or ask
// before any results exist.
float At(const std::vector<float>& values, int index)
{
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)]
                                                                  : -9999.0f;
}

// Models are matched by name, not by pointer. Null entries still advance the index, so the result
// is a true list position that ReadRecord can look up again; -1 (no match) reads back as the
// default model.
int ModelIndexOf(const CLossModel* model)
{
    if (!model) return -1;
    int index = 0;
    for (const CLossModel* m : g_HydrologicalModels) {
        if (m && m->m_Name == model->m_Name) return index;
        ++index;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CCatchment::CCatchment()
{
    SetCatchmentDefaults();
    // -1 marks a lag time that was not entered; FormatDataTableRow leaves its column blank for it.
    m_LagTime = -1.0f;
    m_GutterFlowFactor = 11.0f;
    // Catchments created by the archive or as working copies advance the counter too, so the
    // numbers in default names can have gaps.
    ++g_CatchmentNameCounter;
}

CCatchment::CCatchment(CDC* dc, CPoint point) : CDeviceAtNode(dc, point)
{
    SetCatchmentDefaults();
    // The name takes the counter before it moves on: a counter of 5 gives "Cat5" and leaves 6 for
    // the next one.
    SetName(Format("Cat%d", g_CatchmentNameCounter));
    ++g_CatchmentNameCounter;
    // Mode 1 labels a catchment with its peak flow, or with its name while there are no results,
    // so a newly drawn catchment shows its name.
    g_CatchmentLabelMode = 1;
}

CCatchment::~CCatchment()
{
    DeleteResults();
    // The copied-element global may outlive this object; clearing it keeps it from pointing at
    // freed memory.
    if (g_CopiedElement == this) g_CopiedElement = nullptr;
}

// The model pointer is borrowed from the project and is not freed by the destructor here.
void CCatchment::SetCatchmentDefaults()
{
    m_Kind = kKindCatchment;
    m_Model = g_DefaultHydrologicalModel;
}

// Frees the arrays through the lists that own them. The two current pointers refer to entries of
// those lists, so they are only cleared; deleting them as well would free the same memory twice.
void CCatchment::DeleteResults()
{
    DeleteSeriesList(m_StormSeries);
    DeleteSeriesList(m_SecondRunoff);
    m_CurrentSeries = nullptr;
    m_CurrentSecondRunoff = nullptr;
    m_PeakTotalFlow.clear();
    m_PeakPavedFlow.clear();
    m_PeakGrassedFlow.clear();
}

// ---------------------------------------------------------------------------------------------
// Copies

void CCatchment::CopyCatchmentData(const CCatchment* source)
{
    // Copies input data and the model pointer. The series lists, their current pointers and the
    // peak arrays are not assigned here, because two catchments listing the same arrays would both
    // free them.
    if (!source || source == this) return;
    CopyFrom(source);
    m_Node = source->m_Node;
    m_ReservedG = source->m_ReservedG;
    m_DataLevel = source->m_DataLevel;
    m_Area = source->m_Area;
    m_PavedPercent = source->m_PavedPercent;
    m_TwoPartImperviousPercent = source->m_TwoPartImperviousPercent;
    m_EffectiveImperviousPercent = source->m_EffectiveImperviousPercent;
    m_RemainingImperviousPercent = source->m_RemainingImperviousPercent;
    m_PerviousPercent = source->m_PerviousPercent;
    m_TwoPartPerviousPercent = source->m_TwoPartPerviousPercent;
    m_RoofedFraction = source->m_RoofedFraction;
    m_SupplementaryPercent = source->m_SupplementaryPercent;
    m_GrassedPercent = source->m_GrassedPercent;
    m_Comments = source->m_Comments;
    m_PavedTime = source->m_PavedTime;
    m_GrassedTime = source->m_GrassedTime;
    m_SupplementaryTime = source->m_SupplementaryTime;
    m_LagTime = source->m_LagTime;
    m_GrassedLength = source->m_GrassedLength;
    m_GrassedSlope = source->m_GrassedSlope;
    m_GutterLength = source->m_GutterLength;
    m_GutterSlope = source->m_GutterSlope;
    m_GutterFlowFactor = source->m_GutterFlowFactor;
    m_PavedLength = source->m_PavedLength;
    m_PavedSlope = source->m_PavedSlope;
    m_SupplementaryLength = source->m_SupplementaryLength;
    m_PavedRoughness = source->m_PavedRoughness;
    m_SupplementaryRoughness = source->m_SupplementaryRoughness;
    m_GrassedRoughness = source->m_GrassedRoughness;
    m_SupplementarySlope = source->m_SupplementarySlope;
    m_OwnModel = source->m_OwnModel;
    // Both catchments then point to one and the same model; the model itself is not duplicated.
    m_Model = source->m_Model;
    m_RainfallSteps = source->m_RainfallSteps;
    m_StartTimeOffset = source->m_StartTimeOffset;
    m_RainfallFactor = source->m_RainfallFactor;
    m_MinorStormChoice = source->m_MinorStormChoice;
    m_MajorStormChoice = source->m_MajorStormChoice;
    m_RationalTc = source->m_RationalTc;
    m_ReservedB = source->m_ReservedB;
    m_ReservedC = source->m_ReservedC;
    m_ReservedD = source->m_ReservedD;
    m_ReservedE = source->m_ReservedE;
    m_ReservedF = source->m_ReservedF;
    m_ReservedA = source->m_ReservedA;
    m_ManningN = source->m_ManningN;
    m_SlopeText = source->m_SlopeText;
}

// The copy starts from the input data alone. Its storm's arrays come back through
// MergeWorkingCopyResults.
std::unique_ptr<cadshape> CCatchment::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CCatchment>();
    copy->CopyCatchmentData(this);
    return copy;
}

void CCatchment::MergeWorkingCopyResults(int copyIndex)
{
    // The cast relies on working copies having been made by MakeWorkingCopy, which creates a
    // CCatchment.
    auto* copy = static_cast<CCatchment*>(GetWorkingCopy(copyIndex));
    if (!copy) return;
    // The current arrays are the last storm's, whatever order the copies come back in.
    if (copyIndex == GetWorkingCopyCount() - 1) {
        m_CurrentSeries = copy->m_CurrentSeries;
        m_CurrentSecondRunoff = copy->m_CurrentSecondRunoff;
    }
    // The copy index is also the storm's position in the lists, so entry i belongs to storm i even
    // when the copies finish in another order.
    PlaceSeriesEntry(m_StormSeries, copyIndex, copy->m_CurrentSeries);
    PlaceSeriesEntry(m_SecondRunoff, copyIndex, copy->m_CurrentSecondRunoff);
    // The copy's arrays now belong here; the copy forgets them without freeing.
    copy->m_StormSeries.RemoveAll();
    // If these entries stayed, the copy's destructor would run DeleteResults and free arrays that
    // are now listed here.
    copy->m_SecondRunoff.RemoveAll();
    copy->m_CurrentSeries = nullptr;
    copy->m_CurrentSecondRunoff = nullptr;
    const auto index = static_cast<std::size_t>(copyIndex);
    // A copy whose storm ran out of memory while its arrays were made may hold some of them only.
    auto take = [index](std::vector<float>& to, const std::vector<float>& from) {
        if (index < to.size() && index < from.size()) to[index] = from[index];
    };
    // Only the slot of this copy's storm is taken: copy 3 supplies element 3 of each array, and
    // the other slots are left for their own copies.
    take(m_PeakTotalFlow, copy->m_PeakTotalFlow);
    take(m_PeakPavedFlow, copy->m_PeakPavedFlow);
    take(m_PeakGrassedFlow, copy->m_PeakGrassedFlow);
}

// ---------------------------------------------------------------------------------------------
// Record

void CCatchment::Serialize(CArchive& ar)
{
    // The base part comes first in both directions, because the fields below follow it in the
    // archive.
    CDeviceAtNode::Serialize(ar);
    if (ar.IsStoring())
        WriteRecord(ar);
    else
        ReadRecord(ar);
}

// The order and type of the fields are the file format. The constant 0.0f and "" entries hold
// places that ReadRecord reads and drops, so removing one would shift everything after it.
void CCatchment::WriteRecord(CArchive& ar)
{
    // The node is stored by name, not as an object. m_NodeName is filled only for the length of
    // the write and cleared again below.
    m_NodeName = m_Node ? m_Node->GetName() : std::string();
    ar << m_ReservedG << m_DataLevel << m_Area;
    ar << m_EffectiveImperviousPercent << m_RemainingImperviousPercent << m_PerviousPercent;
    ar << m_TwoPartImperviousPercent << m_TwoPartPerviousPercent;
    ar << m_PavedPercent << m_SupplementaryPercent << m_GrassedPercent;
    ar << m_Comments;
    ar << m_PavedTime << m_GrassedTime << m_LagTime << m_GrassedLength << m_GrassedSlope << 0.0f;
    ar << m_GutterFlowFactor << m_PavedLength << m_PavedSlope << m_SupplementaryLength << m_SupplementarySlope;
    // The model is stored as its position in the project's list, so that list must be in the same
    // order when the record is read.
    ar << m_SupplementaryRoughness << m_OwnModel << ModelIndexOf(m_Model);
    ar << m_SupplementaryTime << m_GutterLength << m_GutterSlope << m_PavedRoughness << m_GrassedRoughness;
    ar << m_StartTimeOffset << m_RainfallFactor;
    for (int i = 0; i < kCatchmentStormChoiceCount; ++i)
        ar << m_MinorStormChoice[static_cast<std::size_t>(i)] << m_MajorStormChoice[static_cast<std::size_t>(i)];
    // m_OwnModel is written a second time here. ReadRecord reads both, and the later one is the
    // value that stays.
    ar << m_NodeName << m_OwnModel << m_ImperviousC << m_PerviousC << m_RoofedFraction;
    ar << m_RationalTc << 0.0f << "" << "";
    for (const auto& text : m_ReservedB) ar << text;
    ar << m_ReservedC[0] << m_ReservedC[1];
    for (const auto& text : m_ReservedD) ar << text;
    ar << m_ReservedE << "" << m_SlopeText << m_ReservedA << m_ManningN << 0.0f;
    m_NodeName.clear();

    if (!CatchmentResultsStored()) return;
    const int n = CheckedRunStormCount(ar);
    // Storms without a peak are written as -9999, so the block has three numbers per storm
    // whatever the arrays hold.
    for (int i = 0; i < n; ++i) ar << At(m_PeakTotalFlow, i) << At(m_PeakPavedFlow, i) << At(m_PeakGrassedFlow, i);
    POSITION totalPos = m_StormSeries.GetHeadPosition();
    POSITION secondPos = m_SecondRunoff.GetHeadPosition();
    for (int i = 0; i < n; ++i) {
        // Both lists advance once per storm, even when a series is missing, so entry i of each
        // keeps to storm i. A list that has run out supplies null.
        const StoredSeries totalValues(totalPos ? m_StormSeries.GetNext(totalPos) : nullptr);
        const StoredSeries secondValues(secondPos ? m_SecondRunoff.GetNext(secondPos) : nullptr);
        const float* total = totalValues.Values();
        const float* second = secondValues.Values();
        // One flag covers the pair: if either series is missing neither is written, and the reader
        // puts null entries in both lists.
        const bool present = total && second;
        ar << (present ? 1 : 0);
        if (!present) continue;
        // The number of steps is not in the record; the reader takes it from g_StepCounts as well.
        // A storm of 120 steps gives 240 floats, total and second alternating.
        for (int k = 0; k < g_StepCounts[i]; ++k) ar << total[k] << second[k];
    }
}

// Reads the layout of each file version. The conditions and the order of the reads together
// describe the older formats, so one wrong limit makes every later field read from the wrong
// place.
void CCatchment::ReadRecord(CArchive& ar)
{
    const double v = VersionNumber(g_FileVersion);
    ar >> m_ReservedG >> m_DataLevel >> m_Area;
    if (v >= 2019.09) ar >> m_EffectiveImperviousPercent >> m_RemainingImperviousPercent >> m_PerviousPercent;
    if (v >= 2017.01) ar >> m_TwoPartImperviousPercent;
    // Files up to and including 2017.01 lack the pervious part, so it is derived as the remainder:
    // 35 impervious gives 65 pervious.
    if (v > 2017.01)
        ar >> m_TwoPartPerviousPercent;
    else
        m_TwoPartPerviousPercent = 100.0f - m_TwoPartImperviousPercent;
    ar >> m_PavedPercent >> m_SupplementaryPercent >> m_GrassedPercent;
    m_Comments = ar.ReadString();
    ar >> m_PavedTime >> m_GrassedTime >> m_LagTime >> m_GrassedLength >> m_GrassedSlope;
    ar.ReadFloat();
    ar >> m_GutterFlowFactor >> m_PavedLength >> m_PavedSlope >> m_SupplementaryLength >> m_SupplementarySlope;
    ar >> m_SupplementaryRoughness >> m_OwnModel;
    const int modelIndex = ar.ReadInt();
    // A negative supplementary share beside an entered paved share becomes 0, which ValidateData
    // accepts for a type 1 model.
    if (m_PavedPercent >= 0.0f && m_SupplementaryPercent < 0.0f) m_SupplementaryPercent = 0.0f;
    if (v > 2000.01) ar >> m_SupplementaryTime;
    // The overland formulas need a positive slope. A paved part without one drops the catchment to
    // level 0, where only the entered times count.
    if (m_PavedSlope <= 0.0f && m_PavedPercent > 0.0f) m_DataLevel = 0;
    if (v > 1.26) {
        ar >> m_GutterLength >> m_GutterSlope >> m_PavedRoughness >> m_GrassedRoughness;
    } else {
        // Files up to 1.26 have no gutter or roughness data; these values stand in for them.
        m_GutterLength = 0.0f;
        m_GutterSlope = 1.0f;
        m_PavedRoughness = 1.0f;
        m_GrassedRoughness = 10.0f;
    }
    // Set first because the two conditions below may skip them: a file between 1.18 and 2003.34
    // has an offset but no rainfall factor, which then stays 1 and changes nothing.
    m_StartTimeOffset = 0.0f;
    m_RainfallFactor = 1.0f;
    m_MinorStormChoice.fill(0);
    m_MajorStormChoice.fill(0);
    if (v > 1.18) {
        ar >> m_StartTimeOffset;
        if (v > 2003.34) ar >> m_RainfallFactor;
        for (int i = 0; i < kCatchmentStormChoiceCount; ++i)
            ar >> m_MinorStormChoice[static_cast<std::size_t>(i)] >> m_MajorStormChoice[static_cast<std::size_t>(i)];
    }

    // Turns the stored position back into a pointer. A negative index selects the default model,
    // and a project without models leaves the pointer null for later code to handle.
    if (g_HydrologicalModels.IsEmpty()) {
        m_Model = nullptr;
    } else if (modelIndex < 0) {
        m_Model = g_DefaultHydrologicalModel;
    } else if (modelIndex >= g_HydrologicalModels.GetCount()) {
        // The user is told first, then the exception ends the reading, since an index beyond the
        // list cannot be resolved to a model.
        AfxMessageBox(kTooManyModelsMessage, MB_OK);
        throw std::invalid_argument("a sub-catchment names a hydrological model beyond the project's list");
    } else {
        m_Model = g_HydrologicalModels.GetAt(g_HydrologicalModels.FindIndex(modelIndex));
    }

    // Newer files name the node, while those after 98.62 up to 99.08 hold the whole node object.
    // Either way only the name is kept here, and m_Node is not set.
    if (v > 99.08) {
        m_NodeName = ar.ReadString();
    } else if (v > 98.62) {
        bool created = false;
        CObject* object = ar.ReadObject(RUNTIME_CLASS(Node), &created);
        // Owned here only if this read created the node. An object that the archive had already
        // created belongs elsewhere, and holding it too would free it twice.
        if (created) m_ArchivedNode.reset(object);
        m_NodeName = object ? static_cast<Node*>(object)->GetName() : std::string();
    }
    if (v > 99.2) ar >> m_OwnModel;
    // -1 stands for coefficients not yet known in files too old to hold them; for model types 0
    // and 4 PrepareForRun sets them again.
    m_ImperviousC = -1.0f;
    m_PerviousC = -1.0f;
    if (v > 99.21) ar >> m_ImperviousC >> m_PerviousC;
    // Versions between 99.3 and 99.422 held extra floats that are read and dropped. Version 99.35,
    // for example, has three: one before the roofed fraction and two after it.
    const bool interim = v > 99.3 && v < 99.422;
    m_RoofedFraction = 0.0f;
    if (v > 99.3) {
        if (interim) ar.ReadFloat();
        ar >> m_RoofedFraction;
        if (m_RoofedFraction < 0.0f) m_RoofedFraction = 0.0f;
    }
    if (v > 99.31 && v < 99.422) ar.ReadFloat();
    if (v > 99.32 && v < 99.422) ar.ReadFloat();
    // This one version has 13 more words at this point, which must be consumed to reach the next
    // field.
    if (g_FileVersion == "2001.061")
        for (int i = 0; i < 13; ++i) ar.ReadWord();
    m_RationalTc = -1.0f;
    if (v > 2001.061) {
        ar >> m_RationalTc;
        // This float and the two strings after it match the constants that WriteRecord puts behind
        // the Rational time.
        ar.ReadFloat();
        ar.ReadString();
        ar.ReadString();
        for (auto& text : m_ReservedB) text = ar.ReadString();
        ar >> m_ReservedC[0] >> m_ReservedC[1];
        for (auto& text : m_ReservedD) text = ar.ReadString();
        ar >> m_ReservedE;
    }
    if (v > 2001.063) {
        ar.ReadString();
        m_SlopeText = ar.ReadString();
    }
    if (v > 2001.13) m_ReservedA = ar.ReadString();
    // The default for files up to 2002.082, which do not store the value.
    m_ManningN = 0.025f;
    if (v > 2002.082) ar >> m_ManningN;
    if (v > 2004.11) ar.ReadFloat();

    // The series below are appended to the lists, so anything left from before would shift every
    // storm's position.
    DeleteResults();
    if (!CatchmentResultsStored() || v <= 2005.14) return;
    const int n = CheckedRunStormCount(ar);
    if (v > 2016.04) {
        // The count is checked against 12 bytes per storm before memory is reserved for it.
        ar.CheckCount(static_cast<std::uint64_t>(n), 3 * sizeof(float));
        // One slot more than there are storms, because ExportedPeakIndex uses the storm count
        // itself as the index when there are two or more.
        const auto size = static_cast<std::size_t>(n) + 1;
        m_PeakTotalFlow.assign(size, -9999.0f);
        m_PeakPavedFlow.assign(size, -9999.0f);
        m_PeakGrassedFlow.assign(size, -9999.0f);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            ar >> m_PeakTotalFlow[i] >> m_PeakPavedFlow[i] >> m_PeakGrassedFlow[i];
    }
    for (int i = 0; i < n; ++i) {
        // Files up to 2016.05 have no flag and hold the series of every storm.
        const bool present = v > 2016.05 ? ar.ReadInt() != 0 : true;
        if (!present) {
            // Null entries keep the list position equal to the storm number.
            m_StormSeries.AddTail(nullptr);
            m_SecondRunoff.AddTail(nullptr);
            continue;
        }
        const int steps = g_StepCounts[i];
        // Must come before the conversion to an unsigned size, where a negative count would turn
        // into a huge one.
        if (steps < 0) ar.ThrowError(CArchiveException::generic, Format("run storm %d has %d steps", i, steps));
        ar.CheckCount(static_cast<std::uint64_t>(steps), 2 * sizeof(float));
        auto* total = new float[static_cast<std::size_t>(steps)];
        // The array goes into the list before it is filled, so that if reading fails half way the
        // list owns it and DeleteResults frees it.
        m_StormSeries.AddTail(total);
        auto* second = new float[static_cast<std::size_t>(steps)];
        m_SecondRunoff.AddTail(second);
        for (int k = 0; k < steps; ++k) ar >> total[k] >> second[k];
    }
}

// ---------------------------------------------------------------------------------------------
// Data checks and run preparation

void CCatchment::ValidateData()
{
    // A node and a non-negative area are always needed. Which percentage must be entered depends
    // on the model type: supplementary for 1, effective impervious for 2 and 9, grassed for the
    // rest. Without a default model nothing counts as complete.
    bool complete = m_Node && m_Area >= 0.0f;
    if (!g_DefaultHydrologicalModel) {
        complete = false;
    } else if (complete) {
        // The catchment's own model decides; the default's type is used only while no model is
        // set.
        const int type = m_Model ? m_Model->m_Type : g_DefaultHydrologicalModel->m_Type;
        if (type == 1)
            complete = m_SupplementaryPercent >= 0.0f;
        else if (type == 2 || type == 9)
            complete = m_EffectiveImperviousPercent >= 0.0f;
        else
            complete = m_GrassedPercent >= 0.0f;
    }
    m_DataComplete = complete ? 1 : 0;
}

// Must run before the storms, because the Rational time it sets is where the search in
// ComputeRationalPeakFlow starts.
void CCatchment::PrepareForRun(CStorm*)
{
    // The default model is settled here, before any storm task runs, never from inside a task.
    if (!g_DefaultHydrologicalModel) g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    // A catchment without a model of its own takes the default afresh at every run, so a change of
    // default reaches it.
    if (m_OwnModel == 0) m_Model = g_DefaultHydrologicalModel;
    // An excess over 100 is taken from the supplementary share: 70 paved, 20 grassed and 15
    // supplementary leave 10 supplementary.
    if (m_PavedPercent + m_GrassedPercent + m_SupplementaryPercent > 100.0f)
        m_SupplementaryPercent = 100.0f - m_PavedPercent - m_GrassedPercent;
    // Only types 0 and 4 work with runoff coefficients; the others are ready at this point.
    if (!m_Model || (m_Model->m_Type != 0 && m_Model->m_Type != 4)) return;
    const RationalModelValues values = GetRationalModelValues(*m_Model);
    const RunoffCoefficients c = RationalRunCoefficients(values, g_RunPurpose == 7, m_RoofedFraction);
    m_ImperviousC = c.impervious;
    m_PerviousC = c.pervious;
    if (m_Model->m_Type == 4) UpdateRationalTc();
}

// ---------------------------------------------------------------------------------------------
// Times of concentration

void CCatchment::FixGutterFlowFactor()
{
    // A factor below 0.001 counts as not entered. The replacement is stored in the member, so
    // later saves and exports carry it too.
    if (m_GutterFlowFactor < 0.001f) m_GutterFlowFactor = 12.0f;
}

// With no storm the result is 0, and the callers then leave out the kinematic wave time rather
// than divide by it.
float CCatchment::KinematicIntensity() const
{
    return m_Storm ? m_Storm->GetMeanRainIntensity() : 0.0f;
}

namespace {

// The entered time plus the overland time of one part for a model other than the Rational Method.
float PartTime(const CCatchment& c, float entered, float length, float roughness, float slope, float intensity,
               int equation)
{
    // Equation 1 selects the kinematic wave, which depends on rain intensity; other values select
    // the Friend formula, which does not. If the data level is 0, or length, roughness or slope is
    // not positive, the entered time is returned unchanged.
    float t = entered;
    if (c.m_DataLevel > 0 && length > 0.0f && roughness > 0.0f && slope > 0.0f) {
        if (equation != 1)
            t += FriendTime(roughness, length, slope);
        else if (intensity > 0.0001f)
            t += KinematicWaveTime(roughness, length, intensity, slope);
    }
    return t;
}

} // namespace

// Entered time, overland time and, at level 2, gutter time are added. With the kinematic wave the
// result follows m_Storm's mean intensity, so it can differ from storm to storm. The method is not
// const because it may replace the gutter factor.
float CCatchment::GetPavedTimeOfConcentration()
{
    if (!m_Model) return 0.0f;
    // Type 4 takes a route of its own, which iterates with the model's design intensity instead of
    // using the storm's mean.
    if (m_Model->m_Type == 4) return GetRationalPavedTc();
    const int equation = GetRationalModelValues(*m_Model).overlandFlowEquation;
    float t = PartTime(*this, m_PavedTime, m_PavedLength, m_PavedRoughness, m_PavedSlope, KinematicIntensity(), equation);
    FixGutterFlowFactor();
    if (m_DataLevel == 2) {
        if (m_GutterSlope < 0.0f)
            AfxMessageBox(Format("There is a problem with the data for %s.  Please edit this data and click OK for more "
                                 "information.  There may be problems with other catchments as well.",
                                 m_Name.c_str()),
                          MB_OK);
        t += GutterTime(m_GutterLength, m_GutterSlope, m_GutterFlowFactor);
    }
    return t;
}

// Has no gutter term, unlike the paved time; even at level 2 only the entered and overland times
// count.
float CCatchment::GetGrassedTimeOfConcentration()
{
    if (!m_Model) return 0.0f;
    if (m_Model->m_Type == 4) return GetRationalGrassedTc();
    const int equation = GetRationalModelValues(*m_Model).overlandFlowEquation;
    return PartTime(*this, m_GrassedTime, m_GrassedLength, m_GrassedRoughness, m_GrassedSlope, KinematicIntensity(),
                    equation);
}

float CCatchment::GetSupplementaryTimeOfConcentration()
{
    if (!m_Model) return 0.0f;
    // The Rational calculation counts the supplementary area together with the paved area, so no
    // separate time exists for it.
    if (m_Model->m_Type == 4) return 0.0f;
    const int equation = GetRationalModelValues(*m_Model).overlandFlowEquation;
    return PartTime(*this, m_SupplementaryTime, m_SupplementaryLength, m_SupplementaryRoughness, m_SupplementarySlope,
                    KinematicIntensity(), equation);
}

namespace {

// Bounds the iteration below, so a pair of times that keeps alternating cannot hold it for ever.
constexpr int kMaxRationalTcEvaluations = 10;

// t0 plus the overland time, iterated with the design intensity for the kinematic wave.
float RationalOverland(const CLossModel* model, float t0, float length, float roughness, float slope)
{
    // Without a model the wave equation is assumed, but the intensity is then 0, so the entered
    // time comes back.
    const int equation = model ? GetRationalModelValues(*model).overlandFlowEquation : 1;
    if (equation != 1) return t0 + FriendTime(roughness, length, slope);
    // Time and intensity depend on each other, so each pass looks up the intensity at the last
    // time and computes a new one. With t0 = 5 and a first wave time of 12, the next lookup is at
    // 17. It stops when two times differ by 0.01 or less, or else keeps the tenth.
    float t = t0;
    float next = t0;
    for (int evaluation = 1; evaluation <= kMaxRationalTcEvaluations; ++evaluation) {
        const float intensity = model ? model->GetDesignIntensity(t) : 0.0f;
        // Without a positive intensity the wave has no speed to give; the entered time stands.
        if (!(intensity > 0.0f)) return t0;
        next = t0 + KinematicWaveTime(roughness, length, intensity, slope);
        if (std::fabs(next - t) <= 0.01f) break;
        t = next;
    }
    return next;
}

} // namespace

float CCatchment::GetRationalPavedTc()
{
    float t0 = m_PavedTime;
    // Incomplete overland data return the entered time before any gutter time is added. Written as
    // negated comparisons, the tests also catch NaN.
    if (m_DataLevel == 0 || !(m_PavedLength > 0.0f) || !(m_PavedRoughness > 0.0f) || !(m_PavedSlope > 0.0f)) return t0;
    if (m_DataLevel == 2) {
        FixGutterFlowFactor();
        // Gutter time goes into the starting time, so it also lengthens the duration at which the
        // intensity is looked up.
        t0 += GutterTime(m_GutterLength, m_GutterSlope, m_GutterFlowFactor);
    }
    return RationalOverland(m_Model, t0, m_PavedLength, m_PavedRoughness, m_PavedSlope);
}

float CCatchment::GetRationalGrassedTc()
{
    const float t0 = m_GrassedTime;
    // A slope or roughness of exactly 0 would divide by zero; such data give the entered time.
    if (m_DataLevel == 0 || !(m_GrassedLength > 0.0f) || !(m_GrassedRoughness > 0.0f) || !(m_GrassedSlope > 0.0f))
        return t0;
    return RationalOverland(m_Model, t0, m_GrassedLength, m_GrassedRoughness, m_GrassedSlope);
}

// The slower of the two parts decides, because the whole area contributes only once both have
// arrived.
float CCatchment::UpdateRationalTc()
{
    m_RationalTc = std::max(GetRationalGrassedTc(), GetRationalPavedTc());
    return m_RationalTc;
}

// m_LagTime has two meanings. Below level 2 it is the lag itself; at level 2 it is a factor on the
// gutter time plus the paved overland time, so 4 and 6 minutes with a factor of 0.5 give a lag of
// 5.
float CCatchment::GetPerviousLagTime()
{
    FixGutterFlowFactor();
    if (m_DataLevel != 2) return m_LagTime;
    float t = GutterTime(m_GutterLength, m_GutterSlope, m_GutterFlowFactor);
    const float intensity = KinematicIntensity();
    if (m_PavedLength > 0.0f && m_PavedRoughness > 0.0f && m_PavedSlope > 0.0f && intensity > 0.0001f)
        t += KinematicWaveTime(m_PavedRoughness, m_PavedLength, intensity, m_PavedSlope);
    return t * m_LagTime;
}

// ---------------------------------------------------------------------------------------------
// Rational Method

float CCatchment::GetContributingCA(float duration, float* contributingArea)
{
    // Procedure 2 takes the full area at every duration. For the other procedures a duration
    // shorter than the Rational time reduces the area that has arrived.
    const int procedure = m_Model ? GetRationalModelValues(*m_Model).procedure : 1;
    if (duration >= m_RationalTc || procedure == 2) {
        if (contributingArea) *contributingArea = m_Area;
        // This value is set by ComputeRationalPeakFlow, which must have run up to that assignment
        // first.
        return m_RationalCA;
    }
    float impervious = (m_PavedPercent + m_SupplementaryPercent) / 100.0f * m_Area;
    float pervious = m_GrassedPercent / 100.0f * m_Area;
    const float tp = GetRationalPavedTc();
    const float tg = GetRationalGrassedTc();
    // Each part grows linearly until its own time: 0.6 ha of impervious area with a time of 10
    // minutes counts as 0.3 ha at 5 minutes. A part whose time has already passed keeps its full
    // area.
    if (tp > duration) impervious = impervious * duration / tp;
    if (tg > duration) pervious = pervious * duration / tg;
    if (contributingArea) *contributingArea = impervious + pervious;
    return impervious * m_ImperviousC + pervious * m_PerviousC;
}

float CCatchment::ComputeRationalPeakFlow()
{
    // Set before the search, since GetContributingCA returns it whenever the full area
    // contributes.
    m_RationalCA = (m_PavedPercent + m_SupplementaryPercent) / 100.0f * m_Area * m_ImperviousC +
                   m_GrassedPercent / 100.0f * m_Area * m_PerviousC;
    auto intensity = [this](float t) { return m_Model ? m_Model->GetDesignIntensity(t) : 0.0f; };
    float t = m_RationalTc;
    // With hectares and mm/h the divisor 360 gives cubic metres per second: a CA of 0.9 at 100
    // mm/h is 0.25.
    float q = m_RationalCA / 360.0f * intensity(t);
    // A shorter storm is more intense but drains less area, so the duration is cut by 0.1 while
    // the flow does not fall. The first fall ends the search, which keeps the peak nearest the
    // full time. The limit of 1.1 keeps durations at about 1 minute or more.
    while (t > 1.1f) {
        const float shorter = t - 0.1f;
        const float qShorter = GetContributingCA(shorter) / 360.0f * intensity(shorter);
        if (qShorter < q) break;
        q = qShorter;
        t = shorter;
    }
    m_RationalPeakFlow = q;
    m_CriticalDuration = t;
    return q;
}

// Finds the duration whose design intensity, applied to the whole weighted area, gives the larger
// of two flows: the one at the grassed time and the one at the paved time.
float CCatchment::FindCriticalDuration(const CLossModel* model, float pavedPercentage)
{
    if (!model) return std::max(m_PavedTime, m_GrassedTime);
    const CStorm* storm = m_Storm;
    auto number = [storm](int i) {
        // The intensities are held as text, and text that is not a number converts to 0. Without a
        // storm -1 is passed for all four.
        return storm ? static_cast<float>(std::atof(storm->m_IfdIntensities[i].c_str())) : -1.0f;
    };
    const float i6 = number(kIfd6Min), i1h = number(kIfd1Hour), i12h = number(kIfd12Hour), i72h = number(kIfd72Hour);
    auto intensity = [&](float t) { return model->GetDesignIntensity(t, i6, i1h, i12h, i72h); };
    const float tp = m_PavedTime;
    const float tg = m_GrassedTime;
    // The paved weighting divides by the grassed time; without one the longer time stands.
    if (!(tg > 0.0f)) return std::max(tp, tg);
    const float weight = m_PerviousC * m_GrassedPercent + m_ImperviousC * pavedPercentage;
    const float u = weight * intensity(tg);
    // At the paved time only a share of the grassed area has arrived, taken as tp / tg: 5 and 20
    // minutes let a quarter of it count.
    const float w = ((tp / tg) * m_PerviousC * m_GrassedPercent + m_ImperviousC * pavedPercentage) * intensity(tp);
    const float tmax = std::max(tp, tg);
    const float tmin = std::max(1.0f, std::min(tp, tg));
    // Times this close leave no range to search.
    if (tmax - tmin < 0.1f) return tmax;
    // Without a weighted coefficient no duration reaches the target: the longer time stands.
    if (!(weight > 0.0f)) return tmax;
    // Dividing the larger flow by the full weight turns it back into an intensity, which the
    // search can compare with the curve.
    const float target = std::max(u, w) / weight;
    // The search ends at the longest duration an IFD relation covers (72 hours), so that a flat or
    // unset intensity curve cannot keep it going for ever.
    constexpr float kLongestDuration = 4320.0f;
    // Moves on in steps of 0.1 until the next step would fall below the target, so the wanted
    // duration lies between t and t + 0.1.
    float t = tmin;
    while (t < kLongestDuration && intensity(t + 0.1f) >= target) t += 0.1f;
    const float here = intensity(t);
    const float next = intensity(t + 0.1f);
    // A level or rising step would make the interpolation divide by zero or run backwards, so t
    // stands.
    if (!(here - next > 0.0f)) return t;
    // Interpolates within the last step: intensities of 50.4 and 49.9 around a target of 50 add
    // 0.08 to t.
    return t + 0.1f * (here - target) / (here - next);
}

// ---------------------------------------------------------------------------------------------
// Runoff per storm

void CCatchment::ApplyFrequencyFactor(const CStorm* storm)
{
    // Only type 0 adjusts its coefficients to the storm; for other types the values already set
    // remain.
    if (!m_Model || m_Model->m_Type != 0 || !storm) return;
    const RationalModelValues values = GetRationalModelValues(*m_Model);
    const float factor = StormFrequencyFactor(*storm, g_EnsembleMode != 0);
    // Starts from the model's own text each time, not from the member, so factors of successive
    // storms do not multiply up. A coefficient cannot exceed 1: 0.9 with a factor of 1.2 gives 1,
    // not 1.08.
    m_ImperviousC = std::min(1.0f, static_cast<float>(std::atof(values.imperviousC10.c_str())) * factor);
    m_PerviousC = std::min(1.0f, static_cast<float>(std::atof(values.perviousC10.c_str())) * factor);
}

CStorm& CCatchment::GetStorm()
{
    if (m_Storm) return *m_Storm;
    if (!m_NoStorm) m_NoStorm = std::make_unique<CStorm>();
    return *m_NoStorm;
}

// Runs for one storm and adds one entry to each list, so the order of the calls is the order of
// the storms. The frequency factor comes first because the coefficients must fit this storm before
// the hydrograph is computed.
void CCatchment::ComputeRunoff()
{
    ApplyFrequencyFactor(m_Storm);
    // A run of n steps has n + 1 values, from index 0 to n, which GetRunoffAtSubStep relies on
    // when it reads the value after j.
    const int n = std::max(GetRunoffStepCount(), 0);
    // The raw pointer is handed to the list on the next line, which then owns the array.
    float* total = AllocateRunoffArray(n + 1).release();
    m_StormSeries.AddTail(total);
    float* second = AllocateRunoffArray(n + 1).release();
    m_SecondRunoff.AddTail(second);
    m_CurrentSeries = total;
    m_CurrentSecondRunoff = second;
    // The project's default model is read, never assigned, here: storm tasks run this at the same
    // time. Without one the first model of the project stands in.
    if (!m_Model) m_Model = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel : g_HydrologicalModels.GetHead();
    // The arrays are already listed at this point, so a catchment without a model or storm still
    // keeps its place in the storm order.
    if (!m_Model || !m_Storm) return;
    m_Model->ComputeRunoffHydrograph(*this, total, second, n);
}

// Adding 0.999 before truncating rounds a part step up: a run of 100.5 at step 1 has 101 steps.
int CCatchment::GetRunoffStepCount() const
{
    if (!m_Storm || !(m_Storm->m_ComputationStep > 0.0f)) return 0;
    // Newer procedures keep the runoff at unit steps when the computation step is longer than one:
    // a run of 120 at step 2 has 120 steps here and 60 under the older rule. GetRunoffAtSubStep
    // must use the same test.
    if (g_ProceduresVersion > 2019.06 && m_Storm->m_ComputationStep > 1.001f)
        return static_cast<int>(m_Storm->m_RunLength + 0.999f);
    return static_cast<int>(m_Storm->m_RunLength / m_Storm->m_ComputationStep + 0.999f);
}

// Spreads the storm's pattern over steps of length x. The caller's array must hold n + 1 values;
// all are set to 0 first, so steps before the offset or after the rain stay dry.
void CCatchment::GetRainfallPerStep(float* out, int n, float x)
{
    if (!out || n < 0) return;
    std::fill(out, out + n + 1, 0.0f);
    m_RainfallSteps = 0;
    if (!m_Storm || !(x > 0.0f) || !(m_Storm->m_PatternStep > 0.0f)) return;
    const CStorm& storm = *m_Storm;
    const float period = storm.m_PatternStep;
    // The pattern may hold fewer values than the duration asks for, so the smaller number is used.
    const int periods = std::min(static_cast<int>(storm.m_Duration / period), static_cast<int>(storm.m_Pattern.size()));
    // Converts pattern periods to output steps: 6 periods of 5 at x = 2 give 15 steps. The next
    // line cuts this to the run length.
    int m = static_cast<int>(period / x * static_cast<float>(periods) + 0.5f);
    if (static_cast<float>(m) > storm.m_RunLength / x + 0.999f) m = static_cast<int>(storm.m_RunLength / x + 0.999f);
    m_RainfallSteps = m;
    const int offset = static_cast<int>(m_StartTimeOffset / x);
    // When the project's default is type 4 the catchment's rainfall factor is left out; the
    // climate change factor below still applies.
    const bool applyFactor = !(g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4);
    const float stepsPerPeriod = period / x;
    for (int i = 0; i < m && offset + i <= n; ++i) {
        // A negative offset starts the storm early, and its steps before time 0 are dropped.
        if (offset + i < 0) continue;
        // l and h are the pattern periods in which step i begins and ends. The small margins stop
        // a step that ends exactly on a boundary from being counted in the next period.
        const int l = static_cast<int>((static_cast<float>(i) + 0.0001f) / stepsPerPeriod);
        const int h = static_cast<int>((static_cast<float>(i) + 0.9999f) / stepsPerPeriod);
        float value = 0.0f;
        if (l < periods) {
            const float first = storm.m_Pattern[static_cast<std::size_t>(l)];
            if (l == h) {
                value = first;
            } else {
                // w is the share of the step that falls in the first period. With periods of 5 and
                // x = 2, step 2 runs from 4 to 6, so w is 0.5 and both periods count half; past
                // the last period the second value is 0.
                const float w = (static_cast<float>(l + 1) * period - static_cast<float>(i) * x) / x;
                const float second = h < periods ? storm.m_Pattern[static_cast<std::size_t>(h)] : 0.0f;
                value = w * first + (1.0f - w) * second;
            }
        }
        if (applyFactor) value *= m_RainfallFactor;
        out[offset + i] = value * g_ClimateChangeFactor;
    }
}

// Interpolates linearly between runoff values j and j + 1 for hydraulic sub-step s, using the
// array of the current storm.
float CCatchment::GetRunoffAtSubStep(int j, int s, float hydraulicStep) const
{
    const float* total = m_CurrentSeries;
    if (!total || j < 0) return 0.0f;
    const int n = GetRunoffStepCount();
    // From the last step on the final value is held, which also keeps j + 1 inside the array
    // below.
    if (j >= n) return total[std::max(n, 0)];
    const float step = m_Storm ? m_Storm->m_ComputationStep : 0.0f;
    // d is the number of hydraulic sub-steps in one runoff step: a step of 1 with a hydraulic step
    // of 0.25 gives 4, so s = 1 lies a quarter of the way.
    int d = hydraulicStep > 0.0f ? static_cast<int>(step / hydraulicStep) : 1;
    // Same test as in GetRunoffStepCount: the runoff is then spaced at unit steps, so the
    // sub-steps are counted in 1 and not in the computation step.
    if (g_ProceduresVersion > 2019.06 && step > 1.001f && hydraulicStep > 0.0f)
        d = static_cast<int>(1.0f / hydraulicStep + 0.001f);
    // A hydraulic step longer than the runoff step would give 0 and a division by zero.
    if (d < 1) d = 1;
    return total[j] + (total[j + 1] - total[j]) * static_cast<float>(s) / static_cast<float>(d);
}

// ---------------------------------------------------------------------------------------------
// Labels, hover text and exchange rows

int CCatchment::ExportedPeakIndex()
{
    // With two or more storms the slot after the last storm is used; a single storm has its peak
    // in slot 0.
    return g_RunStormCount >= 2 ? g_RunStormCount : 0;
}

float CCatchment::ExportedPeakFlow() const
{
    return At(m_PeakTotalFlow, ExportedPeakIndex());
}

void CCatchment::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    // While catchments are hidden the caller's texts and colour are left as they were.
    if (!g_ShowCatchments) return;
    line1 = "?????";
    line2.clear();
    // The question marks stay as the label of a catchment that ValidateData found incomplete.
    if (!m_DataComplete) return;
    if (g_CatchmentLabelMode == 0) {
        line1 = CutToCharacters(m_Name, 22);
    } else if (g_CatchmentLabelMode == 2) {
        line1.clear();
    } else if (g_CatchmentLabelMode == 1) {
        if (!g_ResultsAvailable || m_PeakTotalFlow.empty()) {
            line1 = CutToCharacters(m_Name, 22);
            return;
        }
        float flow = At(m_PeakTotalFlow, g_DisplayedStormIndex);
        // For type 4 the directly computed Rational peak replaces the hydrograph's when it is
        // larger by more than 0.001.
        if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4 && m_RationalPeakFlow > flow + 0.001f)
            flow = m_RationalPeakFlow;
        colour = 12566463;
        line1 = Format("%.3g", flow);
        // Three significant digits can turn into an exponent or a long string. A flow of 1234.5
        // comes out as "1.23e+03" and is written again as "1234.5", with fewer decimals the larger
        // the flow.
        if (line1.size() >= 6) {
            if (flow > 9999.99f) line1 = Format("%.0f", flow);
            else if (flow > 999.99f) line1 = Format("%.1f", flow);
            else if (flow > 99.99f) line1 = Format("%.2f", flow);
            else line1 = Format("%.3f", flow);
        }
    }
}

bool CCatchment::GetInfoText(std::string& text, std::string& title)
{
    title = m_Name;
    // The wording follows the project's default model, not the catchment's own; -1 stands for no
    // default and gets the two-part text.
    const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
    text = Format("Area = %.3f ha", m_Area);
    if (type == 1) {
        text += Format("\nPaved Area = %.0f%%, Tc = %.1f min", m_PavedPercent, m_PavedTime);
        text += Format("\nGrassed Area = %.0f%%, Tc = %.1f min", m_GrassedPercent, m_GrassedTime);
        text += Format("\nSupp. Area = %.0f%%, Tc = %.1f min", m_SupplementaryPercent, m_SupplementaryTime);
    } else {
        text += Format("\nImpervious Area = %.0f%%, Tc = %.1f min", m_PavedPercent, m_PavedTime);
        text += Format("\nPervious Area = %.0f%%, Tc = %.1f min", m_GrassedPercent, m_GrassedTime);
    }
    if (g_ResultsAvailable && !m_PeakTotalFlow.empty()) {
        const int k = ExportedPeakIndex();
        text += Format("\n\nPeak Flow = %.3f cu.m/s", At(m_PeakTotalFlow, k));
        if (type != 0) {
            text += Format("\nPeak Paved Flow = %.3f cu.m/s", At(m_PeakPavedFlow, k));
            text += Format("\nPeak Grassed Flow = %.3f cu.m/s", At(m_PeakGrassedFlow, k));
        } else {
            text += Format("\nPeak Impervious Flow = %.3f cu.m/s", At(m_PeakPavedFlow, k));
            text += Format("\nPeak Pervious Flow = %.3f cu.m/s", At(m_PeakGrassedFlow, k));
        }
    }
    return true;
}

namespace {

// Shifts and scales a drawing position to map coordinates, with the y direction reversed. With
// offset 1000, scale 2 and origins 0, the point (1200, 900) becomes (100, 50). The scale must not
// be 0.
void MapPoint(double x, double y, double& mapX, double& mapY)
{
    mapX = (x - g_MapOffset) / g_MapScale + g_MapOriginX;
    mapY = (g_MapOffset - y) / g_MapScale + g_MapOriginY;
}

std::string Quoted(float value)
{
    return Format("\"%g\"", value);
}

} // namespace

void CCatchment::WriteXml(std::string& out)
{
    double x = 0.0, y = 0.0;
    // Uses the catchment's own position, whereas the shapefile and MIF records use the node's
    // position when there is one.
    MapPoint(m_X, m_Y, x, y);
    out += "<Catchment>\n";
    out += "<Name>" + EscapeXmlText(m_Name) + "\n";
    out += Format("<PLUVIXid>%d\r\n", m_Id);
    out += Format("<Area_ha>%g\n", m_Area);
    out += Format("<PavedPct>%g\n", m_PavedPercent);
    out += Format("<GrassedPct>%g\n", m_GrassedPercent);
    out += Format("<SuppPct>%g\n", m_SupplementaryPercent);
    out += Format("<PavedTime>%g\n", m_PavedTime);
    out += Format("<SuppTime>%g\n", m_SupplementaryTime);
    out += Format("<GrassTime>%g\n", m_GrassedTime);
    if (m_DataLevel == 1) {
        out += Format("<PavedLen>%g\n", m_PavedLength);
        out += Format("<GrassedLen>%g\n", m_GrassedLength);
        out += Format("<SuppLen>%g\n", m_SupplementaryLength);
        out += Format("<PavedSlope>%g\n", m_PavedSlope);
        out += Format("<GrassedSlope>%g\n", m_GrassedSlope);
        out += Format("<SuppSlope>%g\n", m_SupplementarySlope);
        out += Format("<PavedRough>%g\n", m_PavedRoughness);
        out += Format("<GrassRough>%g\n", m_GrassedRoughness);
        out += Format("<SuppRough>%g\n", m_SupplementaryRoughness);
        out += Format("<LagTime>%g\n", m_LagTime);
    }
    out += Format("<Xcoord>%lf\n", x);
    out += Format("<Ycoord>%lf\n", y);
    if (g_ResultsAvailable) out += Format("<MaxFlow>%.3f\n", ExportedPeakFlow());
    out += "</Catchment>\n";
}

// Either handle may be null, and its half of the record is then left out. The attributes go to
// recordIndex, so the caller must keep that number in step with the shapes appended here.
void CCatchment::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    double x = 0.0, y = 0.0;
    if (m_Node)
        MapPoint(m_Node->m_X, m_Node->m_Y, x, y);
    else
        MapPoint(m_X, m_Y, x, y);
    if (shapes) {
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        if (point) {
            // In shapelib an index of -1 appends a new shape. The object has to be destroyed after
            // writing, as the library does not keep it.
            SHPWriteObject(shapes, -1, point);
            SHPDestroyObject(point);
        }
    }
    if (!attributes) return;
    // WriteValue takes a text, an integer or a double by pointer, and exactly one is given per
    // call; floats are widened to double for that.
    auto write = [&](int field, float value) {
        const double number = value;
        g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, recordIndex, nullptr, nullptr, &number);
    };
    g_GisFields[GisField::Name].WriteValue(attributes, recordIndex, m_Name.c_str(), nullptr, nullptr);
    g_GisFields[GisField::PluvixId].WriteValue(attributes, recordIndex, nullptr, &m_Id, nullptr);
    write(GisField::CatchmentArea, m_Area);
    write(GisField::CatchmentPavedPercent, m_PavedPercent);
    write(GisField::CatchmentGrassedPercent, m_GrassedPercent);
    write(GisField::CatchmentSupplementaryPercent, m_SupplementaryPercent);
    write(GisField::CatchmentPavedTime, m_PavedTime);
    write(GisField::CatchmentGrassedTime, m_GrassedTime);
    write(GisField::CatchmentSupplementaryTime, m_SupplementaryTime);
    write(GisField::CatchmentLagTime, m_LagTime);
    if (m_DataLevel > 0) {
        write(GisField::CatchmentPavedLength, m_PavedLength);
        write(GisField::CatchmentGrassedLength, m_GrassedLength);
        write(GisField::CatchmentSupplementaryLength, m_SupplementaryLength);
        write(GisField::CatchmentPavedSlope, m_PavedSlope);
        write(GisField::CatchmentGrassedSlope, m_GrassedSlope);
        write(GisField::CatchmentSupplementarySlope, m_SupplementarySlope);
        write(GisField::CatchmentPavedRoughness, m_PavedRoughness);
        write(GisField::CatchmentGrassedRoughness, m_GrassedRoughness);
        write(GisField::CatchmentSupplementaryRoughness, m_SupplementaryRoughness);
    }
    if (m_DataLevel == 2) {
        write(GisField::CatchmentGutterLength, m_GutterLength);
        write(GisField::CatchmentGutterSlope, m_GutterSlope);
        write(GisField::CatchmentGutterFlowFactor, m_GutterFlowFactor);
        // At level 2 the same member goes out as a factor too, which is how GetPerviousLagTime
        // uses it at that level.
        write(GisField::CatchmentLagFactor, m_LagTime);
    }
    if (!g_ResultsAvailable) return;
    WriteCarriedOverAttributes(attributes, recordIndex, shapelist::kCatchmentAttributeFields);
    // Written as text so that the value keeps exactly three decimals.
    const std::string peak = Format("%.3f", ExportedPeakFlow());
    g_GisFields[GisField::CatchmentMaxFlow].WriteValue(attributes, recordIndex, peak.c_str(), nullptr, nullptr);
}

// Writes one point to the MIF file and one line to the MID file; the two match by order, so both
// must be written for the same catchments in the same sequence.
void CCatchment::WriteMifRecord(std::FILE* mif, std::FILE* mid)
{
    double x = 0.0, y = 0.0;
    if (m_Node)
        MapPoint(m_Node->m_X, m_Node->m_Y, x, y);
    else
        MapPoint(m_X, m_Y, x, y);
    if (mif) std::fprintf(mif, "Point %10lf %10lf\n", x, y);
    if (!mid) return;
    std::string line = QuoteMidText(m_Name) + "," + Format("%d", m_Id) + "," + Quoted(m_Area);
    for (float value : {m_PavedPercent, m_GrassedPercent, m_SupplementaryPercent, m_PavedTime, m_GrassedTime,
                        m_SupplementaryTime})
        line += "," + Quoted(value);
    if (m_DataLevel > 0) {
        for (float value : {m_PavedLength, m_GrassedLength, m_SupplementaryLength, m_PavedSlope, m_GrassedSlope,
                            m_SupplementarySlope, m_PavedRoughness, m_GrassedRoughness, m_SupplementaryRoughness})
            line += "," + Quoted(value);
    } else {
        // Nine empty columns take the place of the overland data, so the later columns stay in
        // position for a catchment at level 0.
        for (int i = 0; i < 9; ++i) line += ",\"\"";
    }
    line += "," + Quoted(m_LagTime);
    if (m_DataLevel == 2) {
        for (float value : {m_LagTime, m_GutterLength, m_GutterSlope, m_GutterFlowFactor}) line += "," + Quoted(value);
    } else {
        // Likewise four empty columns, one for each level 2 value.
        for (int i = 0; i < 4; ++i) line += ",\"\"";
    }
    if (g_ResultsAvailable) {
        for (const std::string* attribute : m_ImportedAttributes) line += "," + QuoteMidText(attribute ? *attribute : std::string());
        line += "," + Format("\"%.3f\"", ExportedPeakFlow());
    } else {
        // One result column, the peak flow.
        line += ",\"N/A\"";
    }
    line += "\n";
    // Written with fputs, so a percent sign in a name is plain text and not a format.
    std::fputs(line.c_str(), mid);
}

// ---------------------------------------------------------------------------------------------
// Imported rows and spreadsheet rows

bool CCatchment::ValidateImportedRecord(const ImportRow& row, std::string& report, int rowKind)
{
    // Appends to the report and returns whether the row can be used. Which cells are checked
    // depends on the default model's type and on rowKind.
    const CLossModel* model = g_DefaultHydrologicalModel;
    if (!model) return false;
    bool ok = true;
    // A failed cell is quoted in the report and the checks go on, so the user sees every bad cell
    // of a row at once.
    auto check = [&](int cell, const char* minText, const char* maxText) {
        if (CheckNumberInRange(row.Cell(cell), nullptr, minText, maxText, true, false)) return;
        report += "\t?? " + row.Cell(cell) + " ??";
        ok = false;
    };
    auto number = [&](int cell) { return std::atof(row.Cell(cell).c_str()); };

    if (model->m_Type == 0 || model->m_Type == 4) {
        static constexpr int kRequired[] = {1, 2, 3, 4, 5, 6, 7};
        std::string incomplete;
        // Empty required cells end the check at once, before any range is tested.
        if (!CheckRequiredFields(incomplete, row, kRequired)) {
            report += incomplete;
            return false;
        }
        report += Format("%s ", row.Cell(0).c_str());
        check(2, "0.0001", "99999");
        for (int cell : {3, 4, 5}) check(cell, "0", "100");
        for (int cell : {6, 7}) check(cell, "0", "999");
        return ok;
    }

    report += Format("%s ", row.Cell(0).c_str());
    check(2, "0.0001", "99999");
    check(3, "0", "100");
    // A row of kind 8 needs one more cell; other kinds apart from 0 end after the first two
    // ranges.
    if (rowKind == 8) {
        check(4, "0.01", "30");
        return ok;
    }
    if (rowKind != 0) return ok;
    check(4, "0", "100");
    if (model->m_Type == 2 || model->m_Type == 9) {
        for (int cell : {6, 7, 8, 9}) check(cell, "0", "999");
        // Details of a part are checked only if its percentage in cell 3, 4 or 5 is above a tiny
        // limit, so a part without area may leave them blank.
        if (number(3) > 0.001) check(10, "0", "99999");
        check(11, "0", "999");
        if (number(3) > 0.0001) check(12, "0.1", "30");
        if (number(4) > 0.0001) check(13, "0.1", "30");
        if (number(3) > 0.0001) check(14, "0.1", "30");
        if (number(3) > 0.0001) check(15, "0.01", "2");
        if (number(4) > 0.0001) check(16, "0.01", "2");
        if (number(5) > 0.0001) check(17, "0.01", "2");
        report += "\r\n";
        return ok;
    }
    check(5, "0", "100");
    for (int cell : {6, 7, 8}) check(cell, "0", "999");
    // Cells 9, 12 and 15 start three groups of three, one cell per part. Part 2, with its
    // percentage in cell 5, has cells 11, 14 and 17.
    for (int part = 0; part < 3; ++part) {
        if (number(3 + part) > 0.001) check(9 + part, "0", "99999");
        if (number(3 + part) > 0.0001) check(12 + part, "0.1", "30");
        if (number(3 + part) > 0.0001) check(15 + part, "0.01", "30");
    }
    // Cell 18 is limited to 0 to 1 when cell 19 is filled, as its value is then a factor.
    // Otherwise it may be up to 999, or exactly "-1" for not entered.
    if (!row.IsCellEmpty(19)) {
        check(18, "0", "1");
    } else if (row.Cell(18) != "-1") {
        check(18, "0", "999");
    }
    if (number(3) > 0.0001) {
        check(19, "0", "999");
        check(20, "0.1", "30");
        check(21, "1", "50");
    }
    report += "\r\n";
    return ok;
}

// Appends one tab-separated row whose columns depend on the model type. Unused columns are written
// as bare tabs so that the values after them stay under their headings.
void CCatchment::FormatDataTableRow(std::string& out)
{
    const char* nodeName = m_Node ? m_Node->GetName().c_str() : "";
    // An incomplete catchment gets a row with its name and node only.
    if (!m_DataComplete) {
        out += m_Node ? Format("%s\t%s\r\n", m_Name.c_str(), nodeName) : Format("%s\r\n", m_Name.c_str());
        return;
    }
    const CLossModel* def = g_DefaultHydrologicalModel;
    if (def && (def->m_Type == 0 || def->m_Type == 4)) {
        const int procedure = m_Model ? GetRationalModelValues(*m_Model).procedure : 1;
        // Only procedure 2 uses a roofed share. The member itself is reset, so writing the table
        // changes the catchment's data.
        if (procedure != 2) m_RoofedFraction = 0.0f;
        const float r = m_RoofedFraction;
        const float impervious = m_PavedPercent + m_SupplementaryPercent;
        // The impervious share is split in two columns: 80 percent with a roofed fraction of 0.25
        // gives 20 and 60.
        out += Format("%s\t%s\t%.4f\t%.1f\t%.1f\t%.1f\t%g\t%g", m_Name.c_str(), nodeName, m_Area, r * impervious,
                      (1.0f - r) * impervious, m_GrassedPercent, m_PavedTime, m_GrassedTime);
        if (m_Model) {
            const CLossModel& m = *m_Model;
            if (procedure == 1) {
                out += Format("\t%s\t%s", m.m_ImperviousC10.c_str(), m.m_PerviousC10.c_str());
            } else if (procedure == 2) {
                // Procedure 2 has no coefficients to show, so both columns stay blank.
                out += "\t\t";
            } else if (m.m_MinorImperviousC == m.m_MajorImperviousC && m.m_MinorPerviousC == m.m_MajorPerviousC) {
                out += Format("\t%s\t%s", m.m_MinorImperviousC.c_str(), m.m_MinorPerviousC.c_str());
            } else {
                out += Format("\t%s,%s\t%s,%s", m.m_MinorImperviousC.c_str(), m.m_MajorImperviousC.c_str(),
                              m.m_MinorPerviousC.c_str(), m.m_MajorPerviousC.c_str());
            }
        }
        if (procedure != 2 && m_DataLevel > 0)
            out += Format("\t%g\t%g\t%g\t%g\t%g\t%g", m_PavedLength, m_GrassedLength, m_PavedSlope, m_GrassedSlope,
                          m_PavedRoughness, m_GrassedRoughness);
        out += "\r\n";
        return;
    }
    const int type = m_Model ? m_Model->m_Type : -1;
    const std::string modelName = m_Model ? m_Model->m_Name : std::string();
    if (type == 1 || type == 2) {
        // okrim picks the paved, grassed and supplementary shares for type 1; type 2 fills the
        // same three columns with its effective, pervious and remaining impervious shares.
        const bool okrim = type == 1;
        out += Format("%s\t%s\t%.4f\t%.1f\t%.1f\t%.1f\t%g\t%g\t%g", m_Name.c_str(), nodeName, m_Area,
                      okrim ? m_PavedPercent : m_EffectiveImperviousPercent, okrim ? m_GrassedPercent : m_PerviousPercent,
                      okrim ? m_SupplementaryPercent : m_RemainingImperviousPercent, m_PavedTime, m_GrassedTime,
                      m_SupplementaryTime);
        if (m_DataLevel > 0) {
            for (float value : {m_PavedLength, m_GrassedLength, m_SupplementaryLength, m_PavedSlope, m_GrassedSlope,
                                m_SupplementarySlope, m_PavedRoughness, m_GrassedRoughness, m_SupplementaryRoughness,
                                m_LagTime})
                out += Format("\t%g", value);
        } else {
            // Nine blank columns replace the overland data. The lag follows separately because it
            // can be entered without them.
            out += "\t\t\t\t\t\t\t\t\t";
            out += m_LagTime != -1.0f ? Format("\t%g", m_LagTime) : std::string("\t");
        }
        if (m_DataLevel == 2)
            out += Format("\t%g\t%g\t%g\t%g", m_GutterLength, m_GutterSlope, m_GutterFlowFactor, m_RainfallFactor);
        else
            out += Format("\t\t\t\t%g", m_RainfallFactor);
    } else if (type == 8) {
        out += Format("%s\t%s\t%.4f\t%.1f\t%s\t%g\t%g\t%g\t%s", m_Name.c_str(), nodeName, m_Area, m_PavedPercent,
                      m_SlopeText.c_str(), m_ManningN, m_StartTimeOffset, m_RainfallFactor, modelName.c_str());
    } else {
        out += Format("%s\t%s\t%.4f\t%.1f\t%g\t%g\t%s", m_Name.c_str(), nodeName, m_Area, m_PavedPercent,
                      m_StartTimeOffset, m_RainfallFactor, modelName.c_str());
    }
    out += "\r\n";
}
