#pragma once
// The storm editor's model: the state of the "Rainfall Data" dialog (CRainDlg) and every step that
// changes the storms, so that the window only moves values between its controls and this object.
// It edits the storms of g_StormList and keeps in step with them each outlet node's per-storm
// tailwater list, the major and minor storm slots and every sub-catchment's per-run storm choices.
//
// The dialog works inside a CRainfallEditSnapshot, so that Cancel puts everything back.

#include "rainfall/StormDialogData.h"

#include <optional>
#include <string>

class CStorm;

// The values the dialog reads from its controls in one apply.
struct StormEditorValues {
    float intensity = 0.0f; // mm/h of the current period
    float duration = 30.0f; // minutes
    float step = 5.0f;      // minutes, 1 to 360
    std::string name;
    std::string comments;
    float amc = 3.0f;       // 1 to 4
    std::string ari;        // at most 3 characters
};

// The texts of the editor's refusals.
inline constexpr const char* kAddStormNeedsName = "Please enter a name for this storm before adding another storm";
inline constexpr const char* kAddStormNeedsAri = "Please enter Annual Recurrence Interval before adding another storm";
inline constexpr const char* kAddStormNeedsRain = "Please enter some rainfall before adding another storm";
inline constexpr const char* kOkNeedsAri =
    "Please specify an Annual Recurrence Interval for this storm, or click Delete Current Storm if you don't want it.";
inline constexpr const char* kOkNeedsAriOnlyStorm = "Please specify an Annual Recurrence Interval for this storm";
inline constexpr const char* kOkNeedsName =
    "Please specify a name for this storm, or click Delete Current Storm if you don't want it.";
inline constexpr const char* kPasteEmptyClipboard =
    "The clipboard is empty.  Please copy data to the clipboard from Excel.  The data should be 2 columns wide, by "
    "at least 3 rows long with times in the first column and flows in the second column.";
inline constexpr const char* kPasteStepRange = "Please use a time step between 1 and 240 minutes for the rainfall data.";
inline constexpr const char* kPasteNotRecognised =
    "The data format on the clipboard is not recognised.  Please copy the data again.";
inline constexpr const char* kPasteStartAtZero = "The rainfall data must start at time 0";
inline constexpr const char* kPasteConstantStep = "A constant time step is required in the rainfall data.";
inline constexpr const char* kBomNotRecognisable = "BOM data is not recognisable.  Please paste it again.";

// The 1-based position of the storm in the list, or 0 when it is not there.
int StormPosition(const CSafePtrList<CStorm>& list, const CStorm* storm);

// Adds one entry of -999 (free discharge) to the end of the per-storm tailwater list of every plain
// node without an outgoing link: the ensemble list in ensemble projects, else the individual list.
void AddStormOutletEntries();

// Removes the storm at 1-based position p of g_StormList and deletes it, and keeps every reference
// to the storms after it pointing at the same storm: each outlet node drops entry p of its tailwater
// list; in g_MajorStorms and g_MinorStorms an entry of p - 1 becomes -1 and one above p - 1 falls by
// one; in every sub-catchment's twelve minor and twelve major choices an entry of p becomes 0 and
// one above p falls by one. Nothing happens for a position outside the list.
void DeleteStormAt(int p);

// The intensity (mm/h) of a storm of that duration (hours) and ARI (years) from the BOM data pasted
// into g_BomPolynomialTable: the table of seven polynomial coefficients (when it holds
// "coefficient A") or the IFD table (when it holds "DURATION"). -1 on failure, with the reason in
// error.
double GetBomIntensity(double hours, int ari, std::string& error);

// The pattern value (mm/h) of a 1-based period of the storm; 0 past the end or without a storm.
float PatternValueAt(const CStorm* storm, int period);
// Grows the storm's pattern to int(duration / step + 2.999) periods, the new ones 0, when it holds
// fewer than duration / step + 0.999.
void GrowStormPattern(CStorm& storm, float duration, float step);

// The duration text of the bulk generation: "%d minutes" up to 58 minutes, "1 hour" for 60,
// otherwise "%g hours".
std::string BulkDurationText(int minutes);

class CStormEditor {
public:
    // The list edited is g_StormList.
    CStormEditor() = default;
    virtual ~CStormEditor() = default;

    // Opening: storm 1 of g_StormList (a new 30-minute storm is added when the list is empty),
    // period 1.
    void Open();

    // Apply: the values read from the controls go into the editor and the current storm.
    void ApplyValues(const StormEditorValues& values);
    StormEditorValues CurrentValues() const;

    // The pattern value of the current period (0 past the end).
    float GetCurrentPeriodValue() const;
    // The period label of the current period and step.
    std::string FormatPeriodLabel() const;
    // The number of periods shown: int(duration / step + 0.999).
    int PeriodCount() const;
    // Grows the current storm's pattern to int(duration / step + 2.999) periods when it holds fewer
    // than duration / step + 0.999; the new periods are 0.
    void ResizePattern();
    // True when every value of the periods shown (one more in hydrograph mode) is at most 0.0001.
    bool IsPatternEmpty() const;

    // Moves between periods and storms (after the dialog applied the edits). True when it moved.
    bool PreviousPeriod();
    bool NextPeriod();
    bool PreviousStorm();
    bool NextStorm();

    // Button 103 after the apply: refused with a message (false) or a new empty storm is current.
    bool AddEmptyStorm();
    // Button 105 after the apply: the AR&R 1987 pattern dialog; true when a storm was added.
    bool AddArr87Storm();
    // Button 110: the multiple-storm dialog and its second step, then the storms.
    bool AddArr87Storms();
    // Button 109 after the apply: the synthetic-storm dialog; true when a storm was added.
    bool AddSyntheticStorm();
    // Button 107: deletes the current storm unless it is the only one.
    bool DeleteCurrentStorm();
    // Button 1326: the clipboard's text (nothing: no text).
    void Paste(const std::optional<std::string>& clipboard);

    // OK after the apply; values: those before it. True when the dialog may close.
    bool CheckOk(const StormEditorValues& before);

    // Makes the bulk storms from the choices of the multiple-storm dialog once its second step ended
    // with OK. False when an intensity could not be found (the storms made so far stay).
    bool GenerateArr87Storms(const CAddStormsData& choices);

    // Makes the storm current and shows it from period 1.
    void ShowStorm(CStorm* storm);

    // State shown by the dialog.
    int m_StormCount = 0;
    int m_StormNumber = 1;
    float m_PeriodIntensity = 0.0f;
    float m_Duration = 30.0f;
    float m_PatternStep = 5.0f;
    std::string m_PeriodLabel = "0 to 5";
    std::string m_Comments;
    std::string m_Name;
    float m_Amc = 3.0f;
    std::string m_Ari;
    int m_CurrentPeriod = 1;
    int m_Redraw = 0;
    int m_Changed = 0;
    int m_RainfallMode = 1;
    int m_LastAri = 0;
    int m_LastZone = -1;
    CStorm* m_CurrentStorm = nullptr;

private:
    // Before a new storm becomes current: an empty current storm is deleted as button 107 deletes
    // one (keeping every reference in step); a kept one stays.
    void ReplaceOrKeepCurrent(bool onlyWithTwoOrMore);
    // Appends the storm with its outlet entries and shows it.
    void AppendAndShow(CStorm* storm);
};
