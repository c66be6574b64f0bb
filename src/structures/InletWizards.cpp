/*
 * Runs the dialogs of the inlet capacity wizards and turns the accepted texts into inlet tables. A
 * run function shows a dialog on a data object, Values() converts the texts by position into a
 * numeric record, and a generator makes the rows from it. Cancelling leaves the caller's rows as
 * they were. The labels, the text arrays and the pointer lists in Values() share one order, so a
 * box added or moved in one must be changed in the others too.
 */
#include "structures/InletWizards.h"

#include "app/EntryChecks.h"

const char* const kStreetFieldLabels[kStreetFieldCount] = {
    "Road Crossfall (%)",
    "Gutter Crossfall (%)",
    "Inlet Gutter Crossfall (%)",
    "Longitudinal Grade (%)",
    "Gutter Width (m)",
    "Half Road Width (including gutter) (m)",
    "Gutter Depth (m)",
    "Gutter Face Slope (degrees)",
    "Manning's n of Road",
    "Manning's n of Gutter",
    "Adjustment Factor",
    "Kerb Inlet Length (m)",
    "Width of Depressed Gutter or Grate (m)",
    "Length of Grate (m)",
};

const char* const kSwaleFieldLabels[kSwaleFieldCount] = {
    "Channel Bed Width (m)",
    "Channel Side Slope (1:?) V:H",
    "Channel Depth (m)",
    "Manning's n of Channel",
    "Inward Slope of Base % (used when base width exceeds grate width)",
    "Longitudinal Grade (%)",
    "Width of Grate (m)",
    "Length of Grate (m)",
};

namespace {

double Number(const std::string& text) { return TextToDouble(text); }

} // namespace

CInletInStreetData::CInletInStreetData()
    : m_Texts{"3", "5", "5", "", "0.45", "4", "0.2", "90", "0.014", "0.012", "0.8", "", "", ""}
{
}

StreetInletData CInletInStreetData::Values() const
{
    StreetInletData data;
    data.inletType = m_InletType;
    data.grateType = m_GrateType;
    // Entry i takes the number of m_Texts[i]: with the starting texts, index 4 puts "0.45" into
    // gutterWidth. A swapped pair would still compile and would give wrong tables without an
    // error.
    double* fields[kStreetFieldCount] = {&data.roadCrossfall, &data.gutterCrossfall, &data.inletGutterCrossfall,
                                         &data.grade,         &data.gutterWidth,     &data.halfRoadWidth,
                                         &data.gutterDepth,   &data.gutterFaceSlope, &data.roadN,
                                         &data.gutterN,       &data.adjustmentFactor, &data.kerbLength,
                                         &data.grateWidth,    &data.grateLength};
    for (int i = 0; i < kStreetFieldCount; ++i) *fields[i] = Number(m_Texts[i]);
    return data;
}

SwaleInletData CInletInSwaleData::Values() const
{
    SwaleInletData data;
    data.grateType = m_GrateType;
    double* fields[kSwaleFieldCount] = {&data.bedWidth, &data.sideSlope, &data.channelDepth, &data.manningN,
                                        &data.baseSlope, &data.grade,    &data.grateWidth,   &data.grateLength};
    for (int i = 0; i < kSwaleFieldCount; ++i) *fields[i] = Number(m_Texts[i]);
    return data;
}

bool RunHec22Wizard(std::vector<InletTableRow>& rows)
{
    // Each dialog reopens with the values it last accepted: switching closes a dialog without
    // keeping what was typed in it.
    CInletInStreetData street;
    CInletInSwaleData swale;
    bool inSwale = false;
    for (;;) {
        if (!inSwale) {
            // The dialog works on a copy, so a cancel or a switch leaves street unchanged. The
            // switch flag is cleared first because it is what tells the two ways of closing with
            // IDOK apart.
            CInletInStreetData shown = street;
            shown.m_SwitchToSwale = 0;
            if (DialogService().RunDialog("CInletInStreetDlg", shown) != IDOK) return false;
            if (shown.m_SwitchToSwale) {
                inSwale = true;
                continue;
            }
            street = shown;
            rows = GenerateStreetInletTable(street.Values());
            return true;
        }
        CInletInSwaleData shown = swale;
        shown.m_SwitchToStreet = 0;
        if (DialogService().RunDialog("CInletInSwaleDlg", shown) != IDOK) return false;
        if (shown.m_SwitchToStreet) {
            // The inlet type picked in the swale dialog goes along, otherwise the street dialog
            // would reopen on its earlier type.
            street.m_InletType = shown.m_InletType;
            inSwale = false;
            continue;
        }
        swale = shown;
        rows = GenerateSwaleInletTable(swale.Values());
        return true;
    }
}

bool RunSagTableWizard(std::vector<InletTableRow>& rows)
{
    CSagWizard1Data data;
    if (DialogService().RunDialog("CSagWizard1", data) != IDOK) return false;
    if (data.m_Perimeter.empty() || data.m_Area.empty()) return false;
    const std::string maxDepth = data.m_MaxDepth.empty() ? std::string("0.5") : data.m_MaxDepth;
    const SagTable table = GenerateSagInletTable(Number(data.m_Perimeter), Number(data.m_Area), Number(maxDepth));
    // The message does not end the wizard: the rows are still handed over and the result is true.
    if (!table.sensible) AfxMessageBox(kSagTableNotSensibleMessage);
    rows = table.rows;
    return true;
}
