#pragma once
// What the storm dialogs exchange with the model: one CDialogData for each dialog that the storm
// editors, the catchment dialogs and the Project menu run through the dialog service, with the
// checks and builders that belong to the model rather than to the window.

#include "platform/Services.h"
#include "rainfall/Arr87Storm.h"
#include "rainfall/Globals.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CStorm;

// "Select a Pattern from Australian Rainfall and Runoff" (CARRDlg): one AR&R 1987 storm.
class CArr87StormData : public CDialogData {
public:
    int m_ZoneIndex = -1;               // 0 = zone 1; -1 none chosen
    int m_Ari = 0;                      // years, 1 to 10000
    float m_AverageIntensity = 0.0f;    // mm/h, 0.2 to 1200
    std::string m_DurationText;         // an item of kArr87DurationTexts, or empty
    int m_IfdDialogMode = 0;            // handed to the IFD data dialog
    std::unique_ptr<CStorm> m_BuiltStorm; // made by OK; the caller takes it

    // The duration index of the duration text, or -1 when none is chosen.
    int DurationIndex() const;
    // The refusal of OK after the ranges passed: "Please select a zone or press Cancel" without a
    // zone, "Please select the storm duration" without a duration; empty when OK may build.
    std::string CheckChoices() const;
    // OK's storm: built from the pattern of the zone, ARI and duration with the average intensity,
    // named "AR&R %d year, %s storm, average %g mm/h, Zone %d" (at most 199 characters), with a
    // computation step of a fiftieth of the pattern step. Null (the reason shown) when the pattern
    // table lacks the row.
    std::unique_ptr<CStorm> BuildNamedStorm() const;
};

inline constexpr int kIfdParameterCount = 9;

// "IFD Data (taken from ARR87 Volume 2)" (IFDdlg): the nine 1987 IFD parameters as typed, in the
// order of kIfdParameterControls.
class CIfdData : public CDialogData {
public:
    std::string m_Values[kIfdParameterCount];
    int m_Mode = 0; // 0: the texts about average intensity; other: the texts about LPIII intensities
};

// The edit of each parameter, in the order OK checks them, with its accepted range.
struct IfdParameterControl {
    int control;
    const char* minText;
    const char* maxText;
};
inline constexpr IfdParameterControl kIfdParameterControls[kIfdParameterCount] = {
    {1280, "5", "100"}, {1282, "1", "25"},  {1284, "0.5", "25"}, {1281, "20", "200"},    {1283, "4", "60"},
    {1285, "1", "60"},  {1270, "-4", "4"},  {1269, "3.6", "5"},  {1268, "13.4", "18.5"},
};

// The project texts of the parameters, in the order of kIfdParameterControls.
std::string* IfdParameterGlobal(int index);

// Runs the IFD data dialog on copies of the nine project texts with the mode; after OK the texts are
// stored back. Returns IDOK or IDCANCEL.
int EditArr87IfdData(int mode);

// "Paste BOM format table" (CBOMdlg): the pasted IFD table or table of coefficients.
class CBomTableData : public CDialogData {
public:
    std::string m_Table;
};

// The address named by the empty-table message of CBOMdlg.
inline constexpr const char* kBomWebAddress = "https://www.bom.gov.au/water/designRainfalls/ifd";

// The pasted text as the table keeps it: up to its terminating zero, and cut just before the first
// "To import" unless the text begins with those words.
std::string CutPastedBomTable(const std::string& pasted);

// Runs the table dialog on a copy of g_BomPolynomialTable and stores it back after OK. True for OK.
bool EditBomIfdText();

// "Add ARR87 Storms" (CAddStorms): the choices of the bulk generation.
inline constexpr int kBulkAriCount = 7;
inline constexpr int kBulkAris[kBulkAriCount] = {1, 2, 5, 10, 20, 50, 100};
class CAddStormsData : public CDialogData {
public:
    int m_Method = -1;                 // 0 pasted BOM table, 1 the nine 1987 coefficients; -1 none
    int m_ZoneIndex = 0;
    double m_Amc[kBulkAriCount] = {3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0};
    int m_AriChosen[kBulkAriCount] = {};
    int m_DurationChosen[kArr87DurationCount] = {};
};

// "Customise storms for this sub-catchment" (CCustomiseCatchmentStormDlg).
class CCatchmentStormChoiceData : public CDialogData {
public:
    float m_TimeLag = 0.0f;       // minutes, 0 to 500
    float m_Multiplier = 1.0f;    // 0 to 5
    int m_MinorChoices[kRunStormChoices] = {};
    int m_MajorChoices[kRunStormChoices] = {};
};

// Runs the catchment storm dialog on the values of a sub-catchment dialog (the start-time offset in
// minutes, the rainfall factor and the twelve minor and major storm choices); after OK they hold what
// the person chose. True for OK.
bool EditCatchmentStormChoices(float& timeLag, float& multiplier, std::array<int, kRunStormChoices>& minorChoices,
                               std::array<int, kRunStormChoices>& majorChoices);

// Whether a row of the catchment storm choices is hidden: the storm set's choice is not "all storms"
// and its slot for the row is unused.
bool IsCatchmentChoiceRowHidden(bool major, int row);

// "Select Major and Minor Storms" (CSelect2016StormsDlg).
class CSelect2016StormsData : public CDialogData {
public:
    std::string m_MajorAep;
    std::string m_MinorAep;
    int m_SelectedDurations[kStandardDurationCount] = {};
    int m_UnavailableDurations[kStandardDurationCount] = {};
    int m_Changed = 0;
};

// "Select storms for analysis" (CSelectIndividualStorms): storms picked from the ensembles.
class CSelectIndividualStormsData : public CDialogData {
public:
    std::string m_Title;
    int m_Positions[kRunStormChoices] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_Changed = 0;
};

// "Select default storms for analysis" (CSelectStormsDialog): storms of an individual-storm project.
class CSelectStormsData : public CDialogData {
public:
    std::string m_Title;
    int m_Choice = 0; // 0 all storms, 1 chosen storms, 2 the storms of one ARI
    int m_Positions[kRunStormChoices] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_Ari;
    int m_Changed = 0;
};

// "Select Major and Minor AEP" (CSelectMajorMinorRat2016Dlg) of the Rational Method.
class CSelectMajorMinorRatData : public CDialogData {
public:
    int m_MinorChoice = -1; // position in kRationalMinorAeps; -1 none
    int m_MajorChoice = -1; // position in kRationalMajorAeps; -1 none
    int m_IfdSource = 0;    // 0 current BOM IFDs, 1 the 1987 IFDs
    std::string m_MinorTable;
    std::string m_MajorTable;
};

// The AEP labels (kAepLabels order) and burst-duration texts (shortest first) that some storm of the
// list carries.
std::vector<std::string> AepLabelsPresent(const CSafePtrList<CStorm>* list);
std::vector<std::string> DurationTextsPresent(const CSafePtrList<CStorm>* list);
