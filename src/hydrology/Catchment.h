#pragma once
// The sub-catchment: a piece of land draining to one node. It keeps the land description from which
// its hydrological model turns a storm into an inflow hydrograph (area, the split of the area into
// paved, supplementary and grassed parts or into the parts of the loss models, times of
// concentration or the flow-path data they are computed from), the model it uses, per-run storm
// choices and the runoff of the last run.

#include "hydrology/RunoffCatchment.h"
#include "model/DeviceAtNode.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CLossModel;
class CStorm;

// Runs of the minor or major storms that may give a sub-catchment a storm of its own.
inline constexpr int kCatchmentStormChoiceCount = 12;

class CCatchment : public CDeviceAtNode, public CRunoffCatchment {
    DECLARE_SERIAL(CCatchment)

public:
    // Dynamic creation, working copies, paste, undo and imports: the defaults with lag time -1 and
    // gutter flow factor 11. Advances g_CatchmentNameCounter without naming the element.
    CCatchment();
    // Drawn on the plan: named "Cat<g_CatchmentNameCounter>" (the counter advances); the plan then
    // labels sub-catchments by their peak flow.
    CCatchment(CDC* dc, CPoint point);
    ~CCatchment() override;

    // ----- Overrides of the element operations.
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    void MergeWorkingCopyResults(int copyIndex) override;
    bool GetInfoText(std::string& text, std::string& title) override;
    void ValidateData() override;
    void PrepareForRun(CStorm* storm) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;
    void WriteMifRecord(std::FILE* mif, std::FILE* mid) override;
    // Edit Data: the dialog of the model's family; true when the sub-catchment was changed.
    bool EditData(CPluvixView* view) override;
    // The three dialog paths, opened with that model and own-model choice. The sub-catchment changes
    // only on OK with a change (true); a dialog that closed to open another one (with
    // g_ReopenCatchmentDialog set) leaves its choice in model and ownModel.
    bool EditWithSubCatchDialog(CPluvixView* view, CLossModel*& model, int& ownModel);
    bool EditWithEmulationDialog(CPluvixView* view, CLossModel*& model, int& ownModel);
    bool EditWithRationalDialog(CPluvixView* view, CLossModel*& model, int& ownModel);

    // Copies everything but the remembered time texts, the C values and the results.
    void CopyCatchmentData(const CCatchment* source);

    // ----- What the hydrological models read.
    float GetArea() override { return m_Area; }
    float GetPavedPercentage() override { return m_PavedPercent; }
    float GetGrassedPercentage() override { return m_GrassedPercent; }
    float GetSupplementaryPercentage() override { return m_SupplementaryPercent; }
    float GetEffectiveImperviousPercentage() override { return m_EffectiveImperviousPercent; }
    float GetPerviousPercentage() override { return m_PerviousPercent; }
    float GetRemainingImperviousPercentage() override { return m_RemainingImperviousPercent; }
    float GetImperviousC() override { return m_ImperviousC; }
    float GetPerviousC() override { return m_PerviousC; }
    float GetManningsN() override { return m_ManningN; }
    std::string GetSlopeText() override { return m_SlopeText; }
    // The storm of the computation; the run sets it before ComputeRunoff.
    CStorm& GetStorm() override;
    float FindCriticalDuration(float pavedPercentage) override
    {
        return FindCriticalDuration(m_Model, pavedPercentage);
    }

    // ----- Times of concentration (minutes).
    float GetPavedTimeOfConcentration() override;
    float GetGrassedTimeOfConcentration() override;
    float GetSupplementaryTimeOfConcentration() override;
    float GetRationalPavedTc();
    float GetRationalGrassedTc();
    // Stores the larger of the two Rational times as the Rational time of concentration.
    float UpdateRationalTc();
    // The pervious-area lag time of the Okrim and storage-routing models.
    float GetPerviousLagTime() override;

    // ----- Rational Method.
    // Peak flow (cu.m/s) with the search over shorter durations; stores the contributing CA, the peak
    // flow and the critical duration.
    float ComputeRationalPeakFlow();
    // The C x A (ha) that contributes for a storm of that duration; the contributing area (ha) goes
    // to contributingArea when given.
    float GetContributingCA(float duration, float* contributingArea = nullptr);
    // Critical duration (min) of the Extended Rational Method's procedure with calibrated time, for
    // the sub-catchment's own paved percentage or for the one given.
    float FindCriticalDuration(const CLossModel* model) { return FindCriticalDuration(model, m_PavedPercent); }
    float FindCriticalDuration(const CLossModel* model, float pavedPercentage);

    // ----- Runoff per storm.
    // Appends the storm's total and pervious runoff arrays (made the current ones) and has the model
    // fill them. Needs a storm; takes the project's first model as the default when none is set.
    void ComputeRunoff();
    // Sets the C values of an Extended Rational model for the storm; nothing for other models.
    void ApplyFrequencyFactor(const CStorm* storm);
    // out[0..n]: the sub-catchment's rainfall intensity (mm/h) per model step of x minutes.
    void GetRainfallPerStep(float* out, int n, float x) override;
    // Total runoff between stored steps j and j + 1 at sub-step s of the hydraulic step (minutes).
    // A hydraulic step longer than the model step counts as one sub-step; past the last stored
    // step the last value holds.
    float GetRunoffAtSubStep(int j, int s, float hydraulicStep) const;
    // The number of model steps of the storm's run (arrays hold one more value).
    int GetRunoffStepCount() const;

    // ----- Exchange rows.
    // Checks an imported catchment row against the project's default model before the import uses
    // it; problems are appended to report. Row kind 0: ordinary rows; 8: rows of the RAFTS-layout
    // storage-routing model; other values: the other storage-routing layouts.
    static bool ValidateImportedRecord(const ImportRow& row, std::string& report, int rowKind);
    void WriteXml(std::string& out);
    // One tab-separated row of Copy Data to Spreadsheet. May set the roofed fraction to 0 (a
    // Rational model whose procedure has no roofs).
    void FormatDataTableRow(std::string& out);

    // The peak-flow entry exported for the run: the worst case with two storms or more, else the
    // first.
    static int ExportedPeakIndex();
    float ExportedPeakFlow() const;

    // ----- Fields, in declared order.
    std::string m_PavedAdditionalTimeText;
    std::string m_SupplementaryAdditionalTimeText;
    std::string m_GrassedAdditionalTimeText;
    std::string m_PavedTotalTimeText;
    std::string m_SupplementaryTotalTimeText;
    std::string m_GrassedTotalTimeText;
    std::string m_RationalPavedAdditionalTimeText;
    std::string m_RationalGrassedAdditionalTimeText;
    std::string m_RationalPavedTotalTimeText;
    std::string m_RationalGrassedTotalTimeText;
    float m_ManningN = 0.025f;
    std::string m_ReservedA;
    std::string m_SlopeText;                     // per cent, storage-routing layouts
    std::array<std::string, 3> m_ReservedB;
    std::array<int, 2> m_ReservedC{};
    std::array<std::string, 5> m_ReservedD;
    int m_ReservedE = 0;
    std::string m_ReservedF;                     // copied, never stored
    float m_RationalCA = 0.0f;                   // ha
    float m_ImperviousC = -1.0f;
    float m_PerviousC = -1.0f;
    float m_RationalTc = -1.0f;                  // min
    float m_RationalPeakFlow = 0.0f;             // cu.m/s
    float m_CriticalDuration = 0.0f;             // min
    std::string m_NodeName;                      // only while the record is written or read
    std::vector<float> m_PeakTotalFlow;          // per run storm, + the worst case; empty: no results
    std::vector<float> m_PeakPavedFlow;
    std::vector<float> m_PeakGrassedFlow;
    float* m_CurrentSecondRunoff = nullptr;      // not owned: the current entry of m_SecondRunoff
    CSafePtrList<float> m_SecondRunoff;          // owned arrays, one per run storm
    int m_ReservedG = 0;
    int m_DataLevel = 0;                         // 0 abbreviated, 1 more detailed, 2 comprehensive
    float m_Area = -1.0f;                        // ha
    float m_PavedPercent = -1.0f;
    float m_TwoPartImperviousPercent = -1.0f;
    float m_EffectiveImperviousPercent = -1.0f;
    float m_RemainingImperviousPercent = -1.0f;
    float m_PerviousPercent = -1.0f;
    float m_TwoPartPerviousPercent = -1.0f;
    float m_RoofedFraction = 0.0f;
    float m_SupplementaryPercent = -1.0f;
    float m_GrassedPercent = -1.0f;
    float m_PavedTime = 5.0f;
    float m_GrassedTime = -1.0f;
    float m_SupplementaryTime = 2.0f;
    float m_LagTime = 0.0f;
    float m_GrassedLength = -1.0f;
    float m_GrassedSlope = -1.0f;
    float m_GutterLength = -1.0f;
    float m_GutterSlope = -1.0f;
    float m_GutterFlowFactor = -1.0f;
    float m_PavedLength = -1.0f;
    float m_PavedSlope = -1.0f;
    float m_SupplementaryLength = -1.0f;
    float m_PavedRoughness = -1.0f;
    float m_SupplementaryRoughness = -1.0f;
    float m_GrassedRoughness = -1.0f;
    float m_SupplementarySlope = -1.0f;
    int m_OwnModel = 0;                          // 1: the user chose the model
    CLossModel* m_Model = nullptr;               // not owned
    int m_RainfallSteps = 0;
    CStorm* m_Storm = nullptr;                   // not owned
    float m_StartTimeOffset = 0.0f;              // min
    float m_RainfallFactor = 1.0f;
    std::array<int, kCatchmentStormChoiceCount> m_MinorStormChoice{};
    std::array<int, kCatchmentStormChoiceCount> m_MajorStormChoice{};

private:
    bool EditDataWithModel(CPluvixView* view, CLossModel* model, int ownModel);
    void SetCatchmentDefaults();
    void DeleteResults();
    void ReadRecord(CArchive& ar);
    void WriteRecord(CArchive& ar);
    // Gutter flow factor below 0.001 becomes 12 (kept).
    void FixGutterFlowFactor();
    float KinematicIntensity() const;

    // The storm handed to a model when the run set none: no rain.
    std::unique_ptr<CStorm> m_NoStorm;
    // A node object that an old file stored by reference inside the record; kept only so that
    // later references of the same stream stay valid.
    std::unique_ptr<CObject> m_ArchivedNode;
};
