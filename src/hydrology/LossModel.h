#pragma once
// The hydrological models of a project. A model is named and carries a type code that selects its
// method: 0 Extended Rational Method, 1 Horton / Okrim model, 2 initial loss and continuing loss, 3
// initial loss and runoff coefficient (older files only), 4 Rational Method, 6 to 8 storage routing
// in the manner of RORB, WBNM and RAFTS, 9 initial and continuing loss with burst losses.
//
// Classes: COkrimLossModel (types 0, 1), CContinuingLossModel (2, 9), CRunoffLossModel (3),
// CEmulationLossModel (6, 7, 8), all derived from CLossModel (type 4). The project keeps them as a
// polymorphic object list (class tags), each class with schema 0; the records version themselves by
// the file's format version (g_FileVersion).
//
// A model is read only while runoff is computed: parallel storm tasks share it, and every value
// derived for one storm belongs to that storm's computation.

#include "platform/RuntimeClass.h"

#include <string>
#include <utility>

class CArchive;
class CRunoffCatchment;
class CStorm;

// Area kinds of a sub-catchment: the paved (effective impervious), grassed (pervious) and
// supplementary (remaining impervious) parts.
inline constexpr int kPavedArea = 1;
inline constexpr int kGrassedArea = 2;
inline constexpr int kSupplementaryArea = 3;

class CLossModel : public CObject {
    DECLARE_SERIAL(CLossModel)

public:
    CLossModel() = default;
    CLossModel(std::string name, int type) : m_Name(std::move(name)), m_Type(type) {}
    ~CLossModel() override = default;
    CLossModel(const CLossModel&) = default;
    CLossModel& operator=(const CLossModel&) = default;

    // Writes the record, or reads it by the version of the file being read.
    void Serialize(CArchive& ar) override;

    // The design intensity (mm/h) of a storm of that many minutes. Under the 1987 procedures
    // (g_Arr87Procedures) it is interpolated from the intensities of 6 minutes, 1, 12 and 72 hours:
    // the four given, or the model's own of the run's storm set (g_RunStormSet) when the first given
    // is not above 0. Otherwise it comes from the run's IFD depth table (GetIfdTableIntensity).
    float GetDesignIntensity(float duration, float intensity6Min = -1.0f, float intensity1Hour = -1.0f,
                             float intensity12Hour = -1.0f, float intensity72Hour = -1.0f) const;

    // Fills total[0 .. n - 1] with the sub-catchment's runoff (cu.m/s, index k = end of step k) and
    // second[0 .. n - 1] with that of its pervious part, for the sub-catchment's storm; n model steps
    // of the storm's computation step. This class computes types 2, 3, 4 and 9.
    virtual void ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second, int n) const;
    // Removes the part's initial loss from the start of the rain (mm/h per step of step minutes) in
    // place. False when the loss cannot be known (a burst loss missing from the table): the rain is
    // then all set to 0 and the error has been reported once.
    virtual bool ApplyInitialLoss(float* rain, int n, int kind, CRunoffCatchment& catchment, float step) const;
    // Removes the continuing loss (types 2, 9) or applies the runoff coefficient (other types) over
    // the storm's duration.
    void ApplyContinuingLoss(float* excess, int n, int kind, float step, CRunoffCatchment& catchment) const;
    // Turns the excess of one part into flow in out[0 .. n - 1]; delay in minutes.
    virtual void RouteExcessToHydrograph(CRunoffCatchment& catchment, float* out, float* excess, int n, float step,
                                         float delay, int kind) const;

    std::string m_Name;
    int m_Type = 4;

    int m_OverlandFlowEquation = 1;       // 0 Friend's equation, 1 kinematic wave equation
    int m_ExtendedRationalProcedure = 1;  // 0 "Original", 1 "Updated (October 2007)", 2 updated, total area
    std::string m_Intensity60Min10Year;   // mm/h, for the AS 3500 procedure
    std::string m_MajorImperviousC;
    std::string m_MinorImperviousC;
    std::string m_MajorPerviousC;
    std::string m_MinorPerviousC;
    int m_RationalProcedure = 1;          // 0 General, 1 ARR87, 2 AS 3500.3.2003 (3, 4 as General)
    int m_Soil = 0;                       // 0 clay, 1 sandy, 2 other
    std::string m_PerviousC10;
    std::string m_ImperviousC10 = "0.9";
    float m_ReservedReal = 0.2f;

    // Design intensities (mm/h) of the minor and of the major storms; -1.0 when not given.
    float m_MinorIntensity12Hour = -1.0f;
    float m_MinorIntensity6Min = -1.0f;
    float m_MinorIntensity72Hour = -1.0f;
    float m_MinorIntensity1Hour = -1.0f;
    float m_MinorAri = -1.0f;
    float m_MajorIntensity12Hour = -1.0f;
    float m_MajorIntensity1Hour = -1.0f;
    float m_MajorIntensity6Min = -1.0f;
    float m_MajorIntensity72Hour = -1.0f;
    float m_MajorAri = -1.0f;
    float m_ReservedReals[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};

    // Initial losses (mm) of the paved, grassed and supplementary parts, as typed. Only the
    // subclasses that use them store them.
    std::string m_FirstInitialLoss;
    std::string m_SecondInitialLoss;
    std::string m_ThirdInitialLoss;

protected:
    // The base record alone.
    void SerializeBase(CArchive& ar);
};

// Initial loss - continuing loss (type 2) and the same with burst initial losses (type 9).
class CContinuingLossModel : public CLossModel {
    DECLARE_SERIAL(CContinuingLossModel)

public:
    explicit CContinuingLossModel(int type = 2) { m_Type = type; }
    void Serialize(CArchive& ar) override;

    // The burst initial loss (mm) of the storm from the pasted table (type 9), by the storm's
    // duration and annual exceedance probability; -1.0 when the table has no value for it.
    double LookUpBurstInitialLoss(const CStorm& storm) const;

    std::string m_PerviousInitialLoss;          // type 9: the pasted burst initial-loss table
    std::string m_PerviousContinuingLoss;       // mm/h
    std::string m_ImperviousInitialLoss = "0";  // mm
    std::string m_ImperviousContinuingLoss = "0";
    int m_ReservedInt = 0;
};

// Initial loss - runoff coefficient (type 3): kept so that older projects read and write back.
class CRunoffLossModel : public CLossModel {
    DECLARE_SERIAL(CRunoffLossModel)

public:
    CRunoffLossModel() { m_Type = 3; }
    void Serialize(CArchive& ar) override;

    std::string m_PerviousInitialLoss;
    std::string m_PerviousContinuingLoss;
    std::string m_ImperviousInitialLoss;
    std::string m_ImperviousContinuingLoss;
    int m_ReservedInt = 0;
};

// Storage routing in the manner of RORB (type 6), WBNM (7) and RAFTS (8).
class CEmulationLossModel : public CLossModel {
    DECLARE_SERIAL(CEmulationLossModel)

public:
    CEmulationLossModel() { m_Type = 6; }
    void Serialize(CArchive& ar) override;

    void ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second, int n) const override;
    // Type 6: losses only; the routing happens in the stream reaches.
    void ComputeRorbRunoff(CRunoffCatchment& catchment, float* total, float* second, int n) const;
    // One initial loss for the whole sub-catchment, satisfied by the rain on both parts in proportion
    // to their shares.
    void ApplyRorbInitialLoss(float* perviousRain, float* imperviousRain, int n, CRunoffCatchment& catchment,
                              float step) const;

    std::string m_PerviousContinuingLoss;      // mm/h
    std::string m_PerviousProportionalLoss;    // %
    std::string m_ImperviousContinuingLoss;    // mm/h
    std::string m_ImperviousProportionalLoss;  // %
    int m_LossKind = 0;                        // 0 constant continuing loss, 1 proportional loss
    std::string m_RoutingParameter;            // Kc (6), lag parameter C (7), storage multiplier BX (8)
    std::string m_RoutingExponent;             // m (6)
    std::string m_ReservedText;
};

// The soil values that the Okrim model derives for one storm's antecedent moisture condition; they
// belong to that storm's computation.
struct OkrimSoilParameters {
    double m_F0 = 0.0;               // Horton initial infiltration rate (mm/h)
    double m_Fc = 0.0;               // final infiltration rate (mm/h)
    double m_K = 0.0;                // decay constant (per hour)
    double m_InitialDepth = 0.0;     // infiltrated depth above the final rate at the start (mm)
    double m_Capacity = 0.0;         // infiltration capacity at the start (mm/h)
};

// The Horton / Okrim model (type 1) and the Extended Rational Method (type 0).
class COkrimLossModel : public CLossModel {
    DECLARE_SERIAL(COkrimLossModel)

public:
    COkrimLossModel() { m_Type = 1; }
    void Serialize(CArchive& ar) override;

    void ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second, int n) const override;
    // The soil values for an antecedent moisture condition. A soil type below 1 counts as 1; above 4.99
    // the soil has neither an initial infiltrated depth nor a capacity. The AMC is held to 1 to 4.
    OkrimSoilParameters ComputeSoilParameters(float amc) const;
    // The grassed part of the Okrim model: a cascade of surface cells with Horton infiltration and
    // depression storage. Writes out[0 .. n].
    void RoutePerviousArea(double area, float timeOfConcentration, float* out, const float* excess, int n, float lag,
                           float step, float amc) const;

    int m_SoilSource = 0;        // 0 standard soil type, 1 user soil parameters
    float m_SoilType = 3.0f;     // 1 to 4, fractions interpolate (towards 5: no infiltration)
    int m_ReservedInt = 0;
    std::string m_AmcDepths[4];  // user soil: antecedent rainfall (mm) for AMC 1 to 4
    std::string m_UserF0;        // mm/h
    std::string m_UserFc;        // mm/h
    std::string m_UserK;         // per hour
};

// The text as a number by the standard conversion: empty or non-numeric text gives 0.
double LossModelTextValue(const std::string& text);

// The storage coefficients of the storage-routing models: RAFTS B (before the storage multiplier) from
// the area (sq.km), paved percentage, slope (%) and Manning's n, 0 when the slope or area is not
// positive; WBNM k = C x 360 (impervious) or 3600 (pervious) x area^0.57.
double RaftsStorageCoefficient(double areaKm2, double pavedPercentage, double slopePercent, double manningsN);
double WbnmStorageCoefficient(double lagParameter, double areaKm2, bool pervious);

// Writes g_HydrologicalModels as a polymorphic object list, or reads it: before reading, every model
// is deleted and g_DefaultHydrologicalModel cleared. A read that fails leaves the list empty.
void SerializeHydrologicalModels(CArchive& ar);
