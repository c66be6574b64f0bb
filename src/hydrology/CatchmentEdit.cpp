// Edit Data of a sub-catchment: the dialog of its hydrological model's family, the values copied in
// as texts, and copied back (after an undo step) only when the dialog ends with OK and something
// changed. A dialog that closes because the chosen model needs another dialog hands its choice to
// the next dialog; the sub-catchment itself changes only on that dialog's OK.

#include "hydrology/Catchment.h"

#include "app/EntryChecks.h"
#include "hydrology/CatchmentDialogData.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/PlanViewAccess.h"
#include "platform/Text.h"

#include <algorithm>

// The texts carry six significant digits, so a value goes through a dialog rounded: 12.34567 is
// shown as "12.3457", and OK stores that. Zero is a given value and shows as "0".
std::string CatchmentValueText(float value) { return value < 0.0f ? std::string() : Format("%G", static_cast<double>(value)); }

// Unset comes back as exactly -1, whatever negative value it had before. EditWithSubCatchDialog
// compares with -1.0f and relies on this. A typed "0" stays 0.
float CatchmentTextValue(const std::string& text) { return text.empty() ? -1.0f : static_cast<float>(TextToDouble(text)); }

// The tests run from the steepest and shortest limit to the flattest and longest, so their order
// decides which advice wins. All limits are exclusive: a path of exactly 20 m never gets the first
// one. An unset length (-1) passes no test and gives the empty text.
std::string OverlandFlowPathAdvice(float length, float slope, float roughness)
{
    // Roughness matters only here. A path of 60 m at 12 % with n 0.05 gets the 20 m advice,
    // although the next test would hold too; with n 0.03 it falls through to the 50 m advice.
    if (length > 20.0f && slope > 10.0f && roughness > 0.04f)
        return "A maximum overland sheet flow path length of 20m is recommended for steep grassland.  ";
    if (length > 50.0f && slope > 10.0f)
        return "A maximum overland sheet flow path length of 50m is recommended for steep bushland.  ";
    // A path of 250 m at 5 % stops here and gets the 100 m advice. At 0.5 % it goes on to the 200
    // m advice, while 150 m at 0.5 % gets none.
    if (length > 100.0f && slope > 1.0f)
        return "A maximum overland sheet flow path length of 100m is recommended for medium gradient bushland or grassland.  ";
    if (length > 200.0f)
        return "A maximum overland sheet flow path length of 200m is recommended for flat gradient bushland or grassland.  ";
    return {};
}

int RunoffRoutingLayoutType(int layout)
{
    // The types do not follow the order of the layouts (1 gives 8, 2 gives 7), so the result
    // cannot be computed as layout + 6.
    switch (layout) {
    case 0: return 6;  // RORB
    case 1: return 8;  // RAFTS
    case 2: return 7;  // WBNM
    default: return -1;
    }
}

namespace {

// Remembered time texts of the other data level: all "0" when the first is empty.
template <std::size_t N>
std::array<std::string, 3> RememberedTimes(const std::array<const std::string*, N>& texts)
{
    // With two texts, as the Rational Method passes them, the third entry stays an empty text.
    std::array<std::string, 3> times;
    const bool empty = texts[0]->empty();
    for (std::size_t i = 0; i < N; ++i) times[i] = empty ? std::string("0") : *texts[i];
    return times;
}

// The model the sub-catchment takes from the dialog: the chosen one with "You specify", else the
// default model.
CLossModel* ChosenModel(const CCatchmentDlgData& data)
{
    // "You specify" without a model also falls back to the default, which EditDataWithModel has
    // checked for null before it opens a dialog.
    return data.m_OwnModel && data.m_Model ? data.m_Model : g_DefaultHydrologicalModel;
}

// OK changes the sub-catchment when a value changed, or when the dialog opened with another model
// than the sub-catchment's own (the default model of the other side of the Rational Method).
bool ChangedOnOk(const CCatchmentDlgData& data, const CCatchment& c)
{
    // m_Modified only compares with the values the dialog opened with, so it cannot see that
    // EditDataWithModel swapped the model beforehand. Comparing with the sub-catchment's own model
    // and choice makes a plain OK store that swap.
    return data.m_Modified || ChosenModel(data) != c.m_Model || data.m_OwnModel != c.m_OwnModel;
}

// The dialog works on copies, so a cancelled dialog leaves the storm choices of the sub-catchment
// as they were.
void FillStormChoices(CCatchmentDlgData& data, const CCatchment& c)
{
    data.m_StartTimeOffset = c.m_StartTimeOffset;
    data.m_RainfallFactor = c.m_RainfallFactor;
    data.m_MinorStormChoice = c.m_MinorStormChoice;
    data.m_MajorStormChoice = c.m_MajorStormChoice;
}

// Runs the dialog with the model choice and the storm choices of the sub-catchment. True when the
// sub-catchment is to change: OK with a change. A dialog that closed to open another one leaves its
// model choice in model and ownModel.
bool RunCatchmentDialog(const char* name, CCatchmentDlgData& data, CCatchment& c, CLossModel*& model, int& ownModel)
{
    data.m_Catchment = &c;
    data.m_Model = model;
    data.m_OwnModel = ownModel;
    data.m_DataLevel = c.m_DataLevel;
    FillStormChoices(data, c);
    if (DialogService().RunDialog(name, data) != IDOK) {
        // Only a dialog that asks for another one hands its choice on. After a plain Cancel the
        // flag is still 0 and the caller's model and ownModel stay untouched.
        if (g_ReopenCatchmentDialog) {
            model = data.m_Model;
            ownModel = data.m_OwnModel;
        }
        return false;
    }
    return ChangedOnOk(data, c);
}

// What every dialog gives back, after the undo step that holds the sub-catchment as it was.
void ApplyCommonValues(CPluvixView* view, const CCatchmentDlgData& data, CCatchment& c)
{
    // The undo step has to come before the first assignment, otherwise it would hold values that
    // are already changed. The three dialog methods therefore call this function before they store
    // anything of their own.
    RecordDataChangeStep(view, &c);
    c.SetName(data.Text(176).substr(0, 40));
    c.m_OwnModel = data.m_OwnModel;
    // From here on m_Model is the model chosen in the dialog; EditWithEmulationDialog tests its
    // type right after this call.
    c.m_Model = ChosenModel(data);
    c.m_Comments = data.Text(141);
    c.m_Area = CatchmentTextValue(data.Text(244));
    c.m_StartTimeOffset = data.m_StartTimeOffset;
    c.m_RainfallFactor = data.m_RainfallFactor;
}

} // namespace

bool CCatchment::EditData(CPluvixView* view)
{
    // Local copies, because the dialog methods write a handed-on choice through references. The
    // members must not change before an OK.
    CLossModel* model = m_Model;
    int ownModel = m_OwnModel;
    return EditDataWithModel(view, model, ownModel);
}

// Chooses the dialog by the model's type and calls itself with the handed-on choice for as long as
// dialogs close to open another one. The chain ends with an OK or a Cancel that leaves
// g_ReopenCatchmentDialog at 0, and the result is that of the last dialog.
bool CCatchment::EditDataWithModel(CPluvixView* view, CLossModel* model, int ownModel)
{
    CLossModel* defaultModel = g_DefaultHydrologicalModel;
    if (!defaultModel) {
        AfxMessageBox("Please select the default hydrological model under the Project / Hydrological Models menu item, "
                      "then try again.");
        return false;
    }
    // A model on the other side of the Rational Method than the default is not offered: the dialog
    // opens with the default model (the sub-catchment takes it only on OK).
    if (!model || (model->m_Type != defaultModel->m_Type && (model->m_Type == 4 || defaultModel->m_Type == 4)))
        model = defaultModel;

    // Cleared before each dialog. A value left from the previous round would make a Cancel in this
    // one open the dialog again.
    g_ReopenCatchmentDialog = 0;
    bool changed = false;
    // Types 0 and 4 share the Rational dialog, 1, 2 and 9 the one with flow-path data, and the
    // remaining types, among them the storage-routing types 6, 7 and 8, the emulation dialog.
    if (model->m_Type == 0 || model->m_Type == 4)
        changed = EditWithRationalDialog(view, model, ownModel);
    else if (model->m_Type == 1 || model->m_Type == 2 || model->m_Type == 9)
        changed = EditWithSubCatchDialog(view, model, ownModel);
    else
        changed = EditWithEmulationDialog(view, model, ownModel);
    if (changed || !g_ReopenCatchmentDialog) return changed;
    // The new round reads the default model afresh and repeats the check above, so a handed-on
    // model on the other side of the Rational Method is again replaced by the default.
    return EditDataWithModel(view, model, ownModel);
}

// Fills the texts from the fields, runs the dialog and reads the texts back by the same control
// identifiers. An identifier added on one side needs its partner on the other: a text missing from
// the map reads as empty and would store -1.
bool CCatchment::EditWithSubCatchDialog(CPluvixView* view, CLossModel*& model, int& ownModel)
{
    CCatchmentDlgData data;
    data.m_Resource = model->m_Type == 2 || model->m_Type == 9 ? 10104 : 10009;

    // The two sets of percentages fill each other when one of them was never given.
    float paved = m_PavedPercent, supplementary = m_SupplementaryPercent, grassed = m_GrassedPercent;
    float eia = m_EffectiveImperviousPercent, ria = m_RemainingImperviousPercent, pa = m_PerviousPercent;
    // Works on locals, so nothing is stored on Cancel. With 60/10/30 as paved, supplementary and
    // grassed and no effective impervious value, the other set also starts as 60/10/30. When both
    // sets were given, neither is touched.
    if (paved >= 0.0f && eia == -1.0f) {
        eia = paved;
        ria = supplementary;
        pa = grassed;
    } else if (paved == -1.0f && eia >= 0.0f) {
        paved = eia;
        supplementary = ria;
        grassed = pa;
    }
    // Picks the set to show by the model the dialog opens with; storing looks at the model it ends
    // with.
    const bool okrim = model->m_Type == 1;
    data.m_Texts[176] = GetName();
    data.m_Texts[244] = CatchmentValueText(m_Area);
    data.m_Texts[245] = CatchmentValueText(okrim ? paved : eia);
    data.m_Texts[247] = CatchmentValueText(okrim ? supplementary : ria);
    data.m_Texts[249] = CatchmentValueText(okrim ? grassed : pa);
    data.m_Texts[253] = CatchmentValueText(m_PavedLength);
    data.m_Texts[275] = CatchmentValueText(m_SupplementaryLength);
    data.m_Texts[255] = CatchmentValueText(m_GrassedLength);
    data.m_Texts[254] = CatchmentValueText(m_PavedSlope);
    data.m_Texts[276] = CatchmentValueText(m_SupplementarySlope);
    data.m_Texts[256] = CatchmentValueText(m_GrassedSlope);
    data.m_Texts[278] = CatchmentValueText(m_PavedRoughness);
    data.m_Texts[1239] = CatchmentValueText(m_SupplementaryRoughness);
    data.m_Texts[279] = CatchmentValueText(m_GrassedRoughness);
    data.m_Texts[262] = CatchmentValueText(m_GutterLength);
    data.m_Texts[1231] = CatchmentValueText(m_GutterSlope);
    data.m_Texts[259] = CatchmentValueText(m_GutterFlowFactor);
    data.m_Texts[1236] = CatchmentValueText(m_LagTime);
    data.m_Texts[141] = m_Comments;
    const std::array<std::string, 3> current = {CatchmentValueText(m_PavedTime), CatchmentValueText(m_SupplementaryTime),
                                                CatchmentValueText(m_GrassedTime)};
    // The numeric times belong to the current data level. The other level gets the texts
    // remembered from its last use, so switching levels in the dialog brings back what was typed
    // there.
    if (m_DataLevel == 0) {
        data.m_AbbreviatedTimes = current;
        data.m_DetailedTimes = RememberedTimes(std::array<const std::string*, 3>{
            &m_PavedAdditionalTimeText, &m_SupplementaryAdditionalTimeText, &m_GrassedAdditionalTimeText});
    } else {
        data.m_DetailedTimes = current;
        data.m_AbbreviatedTimes = RememberedTimes(
            std::array<const std::string*, 3>{&m_PavedTotalTimeText, &m_SupplementaryTotalTimeText, &m_GrassedTotalTimeText});
    }
    if (!RunCatchmentDialog("CSubCatchDlg", data, *this, model, ownModel)) return false;
    ApplyCommonValues(view, data, *this);
    m_DataLevel = data.m_DataLevel;
    // Both sets are stored first, including one that was just filled from the other; then the
    // entered values replace the set of the chosen model. If 60/10/30 was copied and an
    // initial/continuing-loss user enters 50 first, the effective impervious value becomes 50 and
    // paved stays 60.
    m_PavedPercent = paved;
    m_SupplementaryPercent = supplementary;
    m_GrassedPercent = grassed;
    m_EffectiveImperviousPercent = eia;
    m_RemainingImperviousPercent = ria;
    m_PerviousPercent = pa;
    const float first = CatchmentTextValue(data.Text(245));
    const float second = CatchmentTextValue(data.Text(247));
    const float third = CatchmentTextValue(data.Text(249));
    if (data.m_Model && data.m_Model->m_Type == 1) {
        m_PavedPercent = first;
        m_SupplementaryPercent = second;
        m_GrassedPercent = third;
    } else {
        m_EffectiveImperviousPercent = first;
        m_RemainingImperviousPercent = second;
        m_PerviousPercent = third;
    }
    // The level chosen in the dialog decides which set becomes the numeric times; it may differ
    // from the level at opening.
    const std::array<std::string, 3>& times = data.m_DataLevel == 0 ? data.m_AbbreviatedTimes : data.m_DetailedTimes;
    m_PavedTime = CatchmentTextValue(times[0]);
    m_SupplementaryTime = CatchmentTextValue(times[1]);
    m_GrassedTime = CatchmentTextValue(times[2]);
    m_PavedLength = CatchmentTextValue(data.Text(253));
    m_SupplementaryLength = CatchmentTextValue(data.Text(275));
    m_GrassedLength = CatchmentTextValue(data.Text(255));
    m_PavedSlope = CatchmentTextValue(data.Text(254));
    m_SupplementarySlope = CatchmentTextValue(data.Text(276));
    m_GrassedSlope = CatchmentTextValue(data.Text(256));
    m_PavedRoughness = CatchmentTextValue(data.Text(278));
    m_SupplementaryRoughness = CatchmentTextValue(data.Text(1239));
    m_GrassedRoughness = CatchmentTextValue(data.Text(279));
    m_GutterLength = CatchmentTextValue(data.Text(262));
    m_GutterSlope = CatchmentTextValue(data.Text(1231));
    m_GutterFlowFactor = CatchmentTextValue(data.Text(259));
    m_LagTime = CatchmentTextValue(data.Text(1236));
    // Both sets are kept as typed, whichever level is in use, for the next opening of the dialog.
    m_PavedAdditionalTimeText = data.m_DetailedTimes[0];
    m_SupplementaryAdditionalTimeText = data.m_DetailedTimes[1];
    m_GrassedAdditionalTimeText = data.m_DetailedTimes[2];
    m_PavedTotalTimeText = data.m_AbbreviatedTimes[0];
    m_SupplementaryTotalTimeText = data.m_AbbreviatedTimes[1];
    m_GrassedTotalTimeText = data.m_AbbreviatedTimes[2];
    m_MinorStormChoice = data.m_MinorStormChoice;
    m_MajorStormChoice = data.m_MajorStormChoice;
    return true;
}

bool CCatchment::EditWithEmulationDialog(CPluvixView* view, CLossModel*& model, int& ownModel)
{
    CCatchmentDlgData data;
    data.m_Resource = 10030;
    // A sub-catchment without percentages is taken as all grassed.
    const bool unset = m_PavedPercent < 0.0f;
    data.m_Texts[176] = GetName();
    data.m_Texts[244] = CatchmentValueText(m_Area);
    // Shown as "0" rather than as an empty text, in line with the all-grassed assumption.
    data.m_Texts[1366] = CatchmentValueText(unset ? 0.0f : m_PavedPercent);
    data.m_Texts[1367] = m_SlopeText;
    data.m_Texts[1369] = CatchmentValueText(m_ManningN);
    data.m_Texts[141] = m_Comments;
    if (!RunCatchmentDialog("CCatchmentEmulationDlg", data, *this, model, ownModel)) return false;
    ApplyCommonValues(view, data, *this);
    if (unset) m_SupplementaryPercent = 0.0f;
    // Read without CatchmentTextValue, which would turn an empty text into -1 and so give a
    // grassed part of 101 %.
    const float impervious = static_cast<float>(TextToDouble(data.Text(1366)));
    m_PavedPercent = impervious;
    m_GrassedPercent = 100.0f - impervious;
    // Slope and roughness are stored only for the RAFTS type. With another model, the values
    // stored earlier survive for a later change back.
    if (m_Model && m_Model->m_Type == 8) {
        m_SlopeText = data.Text(1367);
        m_ManningN = static_cast<float>(TextToDouble(data.Text(1369)));
    }
    m_MinorStormChoice = data.m_MinorStormChoice;
    m_MajorStormChoice = data.m_MajorStormChoice;
    return true;
}

bool CCatchment::EditWithRationalDialog(CPluvixView* view, CLossModel*& model, int& ownModel)
{
    CCatchmentDlgData data;
    data.m_Resource = 10039;
    float paved = m_PavedPercent, supplementary = m_SupplementaryPercent;
    const float grassed = m_GrassedPercent;
    // Percentages that add up to more than 100 are cut at the supplementary part: 50 paved, 40
    // grassed and 20 supplementary leave 10. The corrected value is also the one used for the
    // split after OK.
    if (m_Area > 0.0f && paved + grassed + supplementary > 100.0f) supplementary = 100.0f - paved - grassed;
    // The dialog knows no supplementary area, so paved and supplementary are shown as one sealed
    // part. An unset part counts as 0, so that its -1 does not reduce the sum.
    const float sealed = std::max(paved, 0.0f) + std::max(supplementary, 0.0f);
    const bool unsetSealed = paved < 0.0f && supplementary < 0.0f;
    const bool roofs = model->m_RationalProcedure == 2;
    data.m_Texts[176] = GetName();
    data.m_Texts[244] = CatchmentValueText(m_Area);
    // With 60 % sealed and a roofed fraction of 0.4, the roof field shows 24 and the impervious
    // field 36. Without roofs the impervious field shows the full 60.
    data.m_Texts[245] = roofs && !unsetSealed ? CatchmentValueText(sealed * m_RoofedFraction) : std::string();
    data.m_Texts[247] = unsetSealed ? std::string() : CatchmentValueText(roofs ? sealed * (1.0f - m_RoofedFraction) : sealed);
    data.m_Texts[249] = CatchmentValueText(grassed);
    data.m_Texts[1318] = CatchmentValueText(m_PavedLength);
    data.m_Texts[250] = CatchmentValueText(m_GrassedLength);
    // Identifiers belong to their dialog: 253 is the paved roughness here but the paved length in
    // CSubCatchDlg, so the two mappings cannot be shared.
    data.m_Texts[251] = CatchmentValueText(m_PavedSlope);
    data.m_Texts[252] = CatchmentValueText(m_GrassedSlope);
    data.m_Texts[253] = CatchmentValueText(m_PavedRoughness);
    data.m_Texts[254] = CatchmentValueText(m_GrassedRoughness);
    data.m_Texts[262] = CatchmentValueText(m_GutterLength);
    data.m_Texts[1231] = CatchmentValueText(m_GutterSlope);
    data.m_Texts[259] = CatchmentValueText(m_GutterFlowFactor);
    data.m_Texts[141] = m_Comments;
    // Index 1 is the grassed time in this dialog, not the supplementary one as in CSubCatchDlg;
    // the reading after OK follows the same order.
    const std::array<std::string, 3> current = {CatchmentValueText(m_PavedTime), CatchmentValueText(m_GrassedTime), std::string()};
    if (m_DataLevel == 0) {
        data.m_AbbreviatedTimes = current;
        data.m_DetailedTimes = RememberedTimes(
            std::array<const std::string*, 2>{&m_RationalPavedAdditionalTimeText, &m_RationalGrassedAdditionalTimeText});
    } else {
        data.m_DetailedTimes = current;
        data.m_AbbreviatedTimes = RememberedTimes(
            std::array<const std::string*, 2>{&m_RationalPavedTotalTimeText, &m_RationalGrassedTotalTimeText});
    }
    if (!RunCatchmentDialog("CRatCatchmentDlg", data, *this, model, ownModel)) return false;
    ApplyCommonValues(view, data, *this);
    m_DataLevel = data.m_DataLevel;
    m_GrassedPercent = CatchmentTextValue(data.Text(249));
    // Asked again of the dialog's model, since the user may have switched to or from the procedure
    // with roofs.
    const bool roofed = data.m_Model && data.m_Model->m_RationalProcedure == 2;
    const float roof = roofed ? static_cast<float>(TextToDouble(data.Text(245))) : 0.0f;
    const float impervious = static_cast<float>(TextToDouble(data.Text(247)));
    // Under the AS 3500 procedure the roofs are part of the sealed area that paved and supplementary
    // share.
    const float total = impervious + roof;
    paved = std::max(paved, 0.0f);
    // The entered total keeps the old ratio of paved to supplementary: 30 and 10 with a new total
    // of 60 scale by 1.5 to 45 and 15. The test on supplementary also keeps the divisor above
    // zero; without a supplementary part, everything goes to paved.
    if (total > 0.00001f && supplementary > 0.00001f) {
        const float scale = total / (paved + supplementary);
        paved *= scale;
        supplementary *= scale;
    } else if (total > 0.00001f) {
        paved = total;
        supplementary = 0.0f;
    } else {
        paved = 0.0f;
        supplementary = 0.0f;
    }
    m_PavedPercent = paved;
    m_SupplementaryPercent = supplementary;
    if (roofed) {
        // Reverses the split made at opening: 24 roof and 36 impervious give 0.4. The limit avoids
        // a division by zero when nothing is sealed.
        m_RoofedFraction = total < 0.001f ? 0.0f : roof / total;
        if (m_RoofedFraction > 0.001f) g_RoofedAreasUsed = 1;
        // With roofs the times are fixed and the dialog's times are not read. The remembered texts
        // stay as they were and reappear under another procedure.
        m_PavedTime = 5.0f;
        m_GrassedTime = 5.0f;
        m_SupplementaryTime = 0.0f;
        m_LagTime = 0.0f;
    } else {
        const std::array<std::string, 3>& times = data.m_DataLevel == 0 ? data.m_AbbreviatedTimes : data.m_DetailedTimes;
        m_PavedTime = CatchmentTextValue(times[0]);
        m_GrassedTime = CatchmentTextValue(times[1]);
        m_RationalPavedAdditionalTimeText = data.m_DetailedTimes[0];
        m_RationalGrassedAdditionalTimeText = data.m_DetailedTimes[1];
        m_RationalPavedTotalTimeText = data.m_AbbreviatedTimes[0];
        m_RationalGrassedTotalTimeText = data.m_AbbreviatedTimes[1];
    }
    m_PavedLength = CatchmentTextValue(data.Text(1318));
    m_GrassedLength = CatchmentTextValue(data.Text(250));
    m_PavedSlope = CatchmentTextValue(data.Text(251));
    m_GrassedSlope = CatchmentTextValue(data.Text(252));
    // A given slope below 0.1 % is raised to 0.1, so 0.05 and 0 both become 0.1. An unset slope
    // (-1) stays unset.
    if (m_PavedSlope >= 0.0f && m_PavedSlope < 0.1f) m_PavedSlope = 0.1f;
    if (m_GrassedSlope >= 0.0f && m_GrassedSlope < 0.1f) m_GrassedSlope = 0.1f;
    m_PavedRoughness = CatchmentTextValue(data.Text(253));
    m_GrassedRoughness = CatchmentTextValue(data.Text(254));
    // The Rational dialog has no supplementary flow path, so OK here discards one entered earlier
    // in CSubCatchDlg, which then shows these fields empty.
    m_SupplementaryLength = -1.0f;
    m_SupplementarySlope = -1.0f;
    m_SupplementaryRoughness = -1.0f;
    m_GutterLength = CatchmentTextValue(data.Text(262));
    m_GutterSlope = CatchmentTextValue(data.Text(1231));
    m_GutterFlowFactor = CatchmentTextValue(data.Text(259));
    return true;
}
