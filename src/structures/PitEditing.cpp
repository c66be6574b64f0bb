// Edit Data of a pit: the property sheet "Drainage Pit" in the current pit data format, the single
// dialog "Drainage Pit" in the old one, and the base-flow and inflow-hydrograph dialogs that both
// open on the pit.

#include "structures/Pit.h"

#include "app/EntryChecks.h"
#include "model/NodeDialogData.h"
#include "model/PlanViewAccess.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/PitDialogData.h"

#include <cmath>

namespace {

// Must run before the caller's own write to the pit. The flag lives in the edit data that the
// window and the two flow dialogs share, so one undo step covers them all, and CPit::EditData also
// reads it as the sign that the pit changed.
void RecordStepOnce(CPitEditData& edit)
{
    if (edit.m_StepRecorded) return;
    RecordDataChangeStep(edit.m_View, edit.m_Pit);
    edit.m_StepRecorded = 1;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

float TextValue(const std::string& text) { return static_cast<float>(TextToDouble(text)); }

// A simple sag pit (kIlludas) takes the on-grade default, because only kSag is singled out.
float DefaultBlockingOfKind(int kind)
{
    return kind == CPit::kSag ? g_DefaultSagBlockingFactor : g_DefaultOnGradeBlockingFactor;
}

std::string DefaultBlockingLabel(int kind)
{
    return Format("Use default value of %g", static_cast<double>(DefaultBlockingOfKind(kind)));
}

// A coefficient as the old dialog shows it: blank when not given.
std::string CoefficientText(float value)
{
    // ApplyOldDialog stores -9999 for an empty cell. The limit of -9998 recognises that mark
    // without an exact comparison of floats.
    return value > -9998.0f ? Format("%G", static_cast<double>(value)) : std::string();
}

// The pit's own blocking factor (choice 1), or the default of its kind with the default flag set.
void SetBlocking(CPit& pit, int choice, const std::string& ownValue, int kind)
{
    // The default is copied into the pit as a number, and the flag remembers that it was not the
    // user's own value.
    pit.m_UsesDefaultBlocking = choice == 1 ? 0 : 1;
    pit.m_BlockingFactor = choice == 1 ? TextValue(ownValue) : DefaultBlockingOfKind(kind);
}

// The text stays beside the number because the dialogs and the exported rows show the level as
// typed. Blank text, including spaces or tabs alone, gives 9999 as the mark for no level.
void SetSurfaceLevel(CPit& pit, const std::string& text)
{
    pit.m_SurfaceLevelText = text;
    pit.m_SurfaceLevel = IsBlank(text) ? 9999.0f : TextValue(text);
}

// With m_DataComplete at 0, FormatDataRowWithId writes the pit as a row of blanks between its name
// and its coordinates.
void ClearSurfaceLevel(CPit& pit)
{
    SetSurfaceLevel(pit, std::string());
    pit.m_DataComplete = 0;
}

// ----- The sheet of the current format

void FillSheet(const CPit& pit, CPitSheetData& data)
{
    // This runs again each time the sheet reopens, so the user then sees what ApplySheet stored,
    // such as a name cut to 40 characters. The start page and the undo flag are left alone here
    // and carry over to the next round.
    data.m_Kind = pit.m_PitKind;
    data.m_Name = pit.m_Name;
    data.m_SurfaceLevel = pit.m_SurfaceLevelText;
    data.m_FamilyIndex = pit.m_FamilyIndex;
    data.m_SizeIndex = pit.m_SizeIndex;
    data.m_Ku = pit.m_Ku;
    data.m_PartFullMethod = pit.m_PartFullMethod;
    data.m_NominalLoss = Format("%G", static_cast<double>(pit.m_NominalLoss));
    data.m_FactorText = pit.m_FactorText;
    data.m_Lid = pit.BoltDownLid();
    data.m_PitIs = pit.m_PitIs;
    data.m_BlockingChoice = pit.m_UsesDefaultBlocking ? 0 : 1;
    data.m_BlockingFactor = Format("%G", static_cast<double>(pit.m_BlockingFactor));
    data.m_OwnFall = pit.m_OwnFall;
    data.m_OwnFallText = pit.m_OwnFallText;
    data.m_Comments = pit.m_Comments;
    data.m_DefaultLabel = DefaultBlockingLabel(pit.m_PitKind);
    data.m_MainModified = 0;

    data.m_PondChoice = pit.m_HasPondTable ? 1 : 0;
    data.m_PondElevations.assign(99, std::string());
    data.m_PondAreas.assign(99, std::string());
    // The areas are read with the index of the elevations, so the pit must hold at least as many
    // areas as elevations. ApplySheet keeps this by adding both in the same pass.
    for (std::size_t i = 0; i < pit.m_PondElevations.size() && i < 99; ++i) {
        data.m_PondElevations[i] = Format("%G", static_cast<double>(pit.m_PondElevations[i]));
        data.m_PondAreas[i] = Format("%G", static_cast<double>(pit.m_PondAreas[i]));
    }
    data.m_SpillDepth.clear();
    data.m_MinorSafeDepth.clear();
    data.m_MajorSafeDepth.clear();
    data.m_SpillVolume.clear();
    // The safe depths are shown only beside a full depth above 1 mm. A safe depth of 999 or more
    // counts as not given, so 99999 leaves its box blank.
    if (pit.m_FullDepth > 0.001f) {
        data.m_SpillDepth = Format("%G", static_cast<double>(pit.m_FullDepth));
        if (pit.m_MinorSafeDepth < 999.0f) data.m_MinorSafeDepth = Format("%G", static_cast<double>(pit.m_MinorSafeDepth));
        if (pit.m_MajorSafeDepth < 999.0f) data.m_MajorSafeDepth = Format("%G", static_cast<double>(pit.m_MajorSafeDepth));
    }
    if (pit.m_PitKind == CPit::kSag && pit.FullPondVolume() > 0.001f)
        data.m_SpillVolume = Format("%G", static_cast<double>(pit.FullPondVolume()));
    data.m_PondModified = 0;

    data.m_Alignment = pit.m_InflowAlignment;
    data.m_PitWidth = pit.m_PitWidthText;
    data.m_KuLocked = pit.m_KuLocked;
}

// Takes the sheet back into the pit; true when the main or the pond page changed anything.
bool ApplySheet(CPit& pit, CPitSheetData& data)
{
    // These three values are taken before the modified flags are tested, so they reach the pit
    // even when the method returns false. EditWithPropertySheet finds a new alignment or width by
    // comparing texts.
    pit.m_InflowAlignment = data.m_Alignment;
    pit.m_KuLocked = data.m_KuLocked;
    pit.m_PitWidthText = data.m_PitWidth;
    if (!data.m_MainModified && !data.m_PondModified) return false;
    RecordStepOnce(data);
    pit.SetName(data.m_Name.substr(0, 40));
    // Without a surface level the kind, blocking, Ku, size and losses keep their old values, while
    // everything from m_PitIs down is still taken.
    if (!data.m_SurfaceLevel.empty()) {
        pit.m_PitKind = data.m_Kind;
        SetBlocking(pit, data.m_BlockingChoice, data.m_BlockingFactor, data.m_Kind);
        // BoltDownLid returns a reference, so this assigns the pit's flag. A simple sag pit cannot
        // keep a lid.
        pit.BoltDownLid() = data.m_Kind == CPit::kIlludas ? 0 : data.m_Lid;
        SetSurfaceLevel(pit, data.m_SurfaceLevel);
        pit.m_Comments = data.m_Comments;
        pit.m_Ku = data.m_Ku;
        pit.m_FamilyIndex = data.m_FamilyIndex;
        pit.m_SizeIndex = data.m_SizeIndex;
        // This stands before the pond part, so that for a sag pit the volume written to
        // m_Coefficients[3] further down is the value that remains.
        pit.LoadCapacityCoefficients();
        pit.m_PartFullMethod = data.m_PartFullMethod;
        pit.m_NominalLoss = TextValue(data.m_NominalLoss);
        pit.m_FactorText = data.m_FactorText;
    } else {
        ClearSurfaceLevel(pit);
    }
    pit.m_PitIs = data.m_PitIs;
    // An emptied box keeps the depth the pit had. PondDataFault therefore tests the text of the
    // box and not the pit's depth.
    if (!data.m_SpillDepth.empty()) pit.m_FullDepth = TextValue(data.m_SpillDepth);
    if (!data.m_MinorSafeDepth.empty()) pit.m_MinorSafeDepth = TextValue(data.m_MinorSafeDepth);
    if (!data.m_MajorSafeDepth.empty()) pit.m_MajorSafeDepth = TextValue(data.m_MajorSafeDepth);
    pit.m_HasPondTable = data.m_PondChoice == 1 ? 1 : 0;
    pit.m_PondElevations.clear();
    pit.m_PondAreas.clear();
    if (pit.m_HasPondTable) {
        // The table ends at the first empty elevation; an elevation whose area cell does not exist
        // gets area 0.
        for (std::size_t i = 0; i < data.m_PondElevations.size() && !data.m_PondElevations[i].empty(); ++i) {
            pit.m_PondElevations.push_back(TextValue(data.m_PondElevations[i]));
            pit.m_PondAreas.push_back(i < data.m_PondAreas.size() ? TextValue(data.m_PondAreas[i]) : 0.0f);
        }
        if (pit.m_PitKind == CPit::kSag) {
            // The surface level, full depth and table must already be in the pit, since the volume
            // is worked out from them. It is cut to three decimals: 12.3456 becomes 12.345. The
            // added 0.001 lifts a product such as 1999.9999 to 2000, which would otherwise be cut
            // to 1.999.
            const float volume = pit.PondVolumeAtLevel(pit.m_SurfaceLevel + pit.m_FullDepth);
            pit.m_Coefficients[3] = std::trunc(volume * 1000.0f + 0.001f) / 1000.0f;
        }
    } else if (pit.m_PitKind == CPit::kSag) {
        // The fourth coefficient is the full ponded volume of a sag pit only; an on-grade pit keeps
        // its CAP4.
        pit.m_Coefficients[3] = data.m_SpillVolume.empty() ? 0.0f : TextValue(data.m_SpillVolume);
    }
    pit.m_OwnFall = data.m_OwnFall;
    pit.m_OwnFallText = data.m_OwnFallText;
    return true;
}

// The pond of a sag pit with a surface level, tested after the sheet closed; the message of the
// first failure, empty when the pond is sound.
std::string PondDataFault(const CPit& pit, const CPitSheetData& data)
{
    // ApplySheet has already run, so the pit's kind, table and depth are the new ones. On-grade
    // and simple sag pits pass untested.
    if (pit.m_PitKind != CPit::kSag || IsBlank(pit.m_SurfaceLevelText)) return {};
    if (data.m_SpillDepth.empty()) return kPitPondDataMissing;
    if (!pit.m_HasPondTable) return {};
    if (pit.m_PondElevations.size() < 2) return kPitPondTableTooShort;
    const float surface = TextValue(pit.m_SurfaceLevelText);
    // The levels may differ by 1 mm. With the surface at 10.5, a first elevation of 10.52 is
    // refused.
    if (std::fabs(pit.m_PondElevations.front() - surface) > 0.001f)
        return Format("ERROR: The table of Elev vs Area in the Pond Data must commence at Elev %s (not %g).  Please "
                      "fix this error.",
                      pit.m_SurfaceLevelText.c_str(), static_cast<double>(pit.m_PondElevations.front()));
    const float top = surface + pit.m_FullDepth;
    // With the surface at 10.5 and a full depth of 0.3, a table that ends at 10.79 is too short,
    // as it must reach 10.8 less 1 mm.
    if (pit.m_PondElevations.back() < top - 0.001f)
        return Format("Please extend the table of Elev vs Area up to at least Elev %g.", static_cast<double>(top));
    return {};
}

// ----- The dialog of the old format

void FillOldDialog(const CPit& pit, CPitDlgData& data)
{
    data.m_Kind = pit.m_PitKind;
    data.m_Name = pit.m_Name;
    data.m_SurfaceLevel = pit.m_SurfaceLevelText;
    data.m_Ku = pit.m_Ku;
    data.m_OldPitType = pit.m_OldPitTypeIndex;
    for (int i = 0; i < 4; ++i) data.m_Coefficients[i] = CoefficientText(pit.m_Coefficients[i]);
    // The depth box is filled for a sag pit only, and a negative depth leaves it blank.
    data.m_FullDepth = pit.m_PitKind == CPit::kSag && pit.m_FullDepth >= 0.0f
                           ? Format("%G", static_cast<double>(pit.m_FullDepth))
                           : std::string();
    data.m_BlockingChoice = pit.m_UsesDefaultBlocking ? 0 : 1;
    data.m_BlockingFactor = Format("%G", static_cast<double>(pit.m_BlockingFactor));
    data.m_Lid = pit.BoltDownLid();
    data.m_Comments = pit.m_Comments;
    data.m_DefaultLabel = DefaultBlockingLabel(pit.m_PitKind);
    data.m_Changed = 0;
}

void ApplyOldDialog(CPit& pit, CPitDlgData& data)
{
    // The step is recorded ahead of the test for a surface level because the name is written in
    // both cases.
    RecordStepOnce(data);
    pit.SetName(data.m_Name.substr(0, 40));
    if (data.m_SurfaceLevel.empty()) {
        ClearSurfaceLevel(pit);
        return;
    }
    SetBlocking(pit, data.m_BlockingChoice, data.m_BlockingFactor, data.m_Kind);
    pit.m_PitKind = data.m_Kind;
    pit.BoltDownLid() = data.m_Kind == CPit::kIlludas ? 0 : data.m_Lid;
    SetSurfaceLevel(pit, data.m_SurfaceLevel);
    for (int i = 0; i < 4; ++i)
        pit.m_Coefficients[i] = data.m_Coefficients[i].empty() ? -9999.0f : TextValue(data.m_Coefficients[i]);
    // An empty depth box, or a pit that is not a sag, leaves the stored full depth as it was.
    if (data.m_Kind == CPit::kSag && !data.m_FullDepth.empty()) pit.m_FullDepth = TextValue(data.m_FullDepth);
    pit.m_Comments = data.m_Comments;
    // The comparison needs the old Ku, so it has to precede the assignment. Going from 1.50 to
    // 1.51 keeps the chart text; going from 1.50 to 1.55 clears it.
    if (std::fabs(data.m_Ku - pit.m_Ku) > 0.02f) pit.m_ChartText.clear();
    pit.m_Ku = data.m_Ku;
    pit.m_OldPitTypeIndex = data.m_OldPitType;
}

} // namespace

bool EditPitBaseFlow(CPitEditData& edit)
{
    CPit* pit = edit.m_Pit;
    if (!pit) return false;
    CPitBaseFlowData data;
    data.m_BaseFlow = pit->m_BaseFlow;
    data.m_FlowEnters = pit->m_BaseFlowOn;
    data.m_IsPit = 1;
    // Cancel, or OK without a change, returns before the undo step, so neither leaves an empty
    // step behind.
    if (DialogService().RunDialog("CPitBaseFlowDlg", data) != IDOK || !data.m_Changed) return false;
    RecordStepOnce(edit);
    pit->m_BaseFlow = data.m_BaseFlow;
    pit->m_BaseFlowOn = data.m_FlowEnters;
    return true;
}

bool EditPitInflowHydrograph(CPitEditData& edit)
{
    CPit* pit = edit.m_Pit;
    if (!pit) return false;
    CStorm hydrograph = pit->m_InflowHydrograph;
    CPitHydrographData data;
    // The dialog data points at the local copy, which therefore has to live until the dialog has
    // closed and its result is taken.
    data.m_Hydrograph = &hydrograph;
    data.m_IsPit = 1;
    data.m_FlowEnters = pit->m_UserInflowOn;
    if (DialogService().RunDialog("CPitHydrographDlg", data) != IDOK || !data.m_Changed) return false;
    RecordStepOnce(edit);
    pit->m_InflowHydrograph = hydrograph;
    pit->m_UserInflowOn = data.m_FlowEnters;
    return true;
}

bool CPit::EditData(CPluvixView* view)
{
    if (g_PitDataFormat == 0) {
        CPitDlgData data;
        data.m_Pit = this;
        data.m_View = view;
        FillOldDialog(*this, data);
        const int result = DialogService().RunDialog("CPitDlg", data);
        // The base flow and the hydrograph are in the pit already when their dialogs changed them.
        if (result != IDOK || !data.m_Changed) return data.m_StepRecorded != 0;
        ApplyOldDialog(*this, data);
        return true;
    }
    return EditWithPropertySheet(view);
}

bool CPit::EditWithPropertySheet(CPluvixView* view)
{
    // The data lives outside the loop so that its undo flag survives a reopening; several rounds
    // of the sheet then share one undo step.
    CPitSheetData data;
    data.m_Pit = this;
    data.m_View = view;
    bool changed = false;
    for (;;) {
        FillSheet(*this, data);
        // The bar keeps the two parts apart: alignment 1 with width "900" gives "1|900".
        const std::string alignmentBefore = Format("%d|", m_InflowAlignment) + m_PitWidthText;
        // Cancel in a later round does not take back what an earlier OK stored, which is why
        // changed is gathered over all rounds.
        if (DialogService().RunDialog("CPitSheet", data) != IDOK) break;
        if (ApplySheet(*this, data)) changed = true;
        // A new alignment or width is a change of the project.
        if (Format("%d|", m_InflowAlignment) + m_PitWidthText != alignmentBefore) changed = true;
        // The test comes after the values are stored, so a pond with a fault is already in the pit
        // while the sheet opens again on the pond page.
        const std::string fault = PondDataFault(*this, data);
        if (fault.empty()) break;
        AfxMessageBox(fault, MB_OK);
        data.m_StartPage = CPitSheetData::kPondPage;
    }
    return changed || data.m_StepRecorded != 0;
}
