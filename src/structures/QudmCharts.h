#pragma once
// The pit pressure-change charts for full pipe flow (QUDM Volume 2, 2008): digitised curves that give
// a pit's pressure-change coefficient Ku from the ratios of the flows and sizes around the pit, one
// family class per chart layout, and one program-wide object per chart (structures/Globals.h).
// Also the two estimates that need no chart: the Mills equation and the part-full estimate of QUDM
// Table 5.21.7, as free functions of the pit's pipes, so that the pit and the reports share them.
//
// Readings are rounded to two decimals and are never negative; a reading at or below -98 tells the
// caller that the chart cannot give a coefficient. g is 9.81 m/s2 throughout.

#include <array>
#include <span>
#include <string>

// The reading of a chart that cannot be read (a chart 32 without its curve chosen, unusable
// ratios): at or below -98, so that no caller takes it for a coefficient.
constexpr float kChartReadingError = -999.0f;

// Rounds a chart reading to two decimals after limiting it to 0 or above: int((Ku + 0.005) x 100) / 100.
float RoundChartReading(float ku);

// The extra loss of the flow that falls in through the grate, added to the readings of charts 48, 53
// and the Hare-Orme method: a curve over Qg/Qo for each S/Do of 1.5, 2.0 and 2.5 (the two lower
// ones rising with Du/Do), linear between the curves in S/Do. 0 when Qg/Qo is below 0.01.
float ComputeGrateFlowIncrement(float sDo, float duDo, float qgQo);

// The base of the chart families. A reading takes (ratios dimensionless, H in m above the outlet
// obvert and not below 0, Vo in m/s, Do, B and Dl in m):
//   duDo     main inflow pipe diameter to outlet diameter
//   qgQo     surface (grate) inflow to outflow
//   sDo      in/out: water depth in the pit above the outlet invert to outlet diameter; the charts
//            that iterate on the depth leave their last value in it
//   quQo     main inflow pipe flow to outflow
//   h, vo, outletDiameter, pitWidth, lateralDiameter
//   secondCoefficient in/out: the second coefficient some charts give (the companion chart's
//            reading of charts 35, 38, 42 and 46, the lateral coefficient of chart 52, the reading
//            itself for charts 33, 34, 37 and the Hare-Orme method, which also takes its starting
//            coefficient from it)
//   text     out: the ratios read, for the pit's listing
// and returns Ku. The base reads 0.0 and leaves everything else alone.
class CQudmChart {
public:
    explicit CQudmChart(int chartNumber = 0) : m_ChartNumber(chartNumber) {}
    virtual ~CQudmChart() = default;
    CQudmChart(const CQudmChart&) = default;
    CQudmChart& operator=(const CQudmChart&) = default;

    virtual float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                           float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const;

    int GetChartNumber() const { return m_ChartNumber; }
    // The name the user sees: "A1-%d" with the chart number less 28 (chart 52 is "A1-24").
    virtual std::string GetDisplayName() const;

protected:
    int m_ChartNumber;
};

// Chart 32: a pit without a main inflow pipe (or with much surface inflow). Curve 'A' for aligned
// inflow, 'B' for misaligned; the chart selection sets the curve before each reading.
class CChart32Family : public CQudmChart {
public:
    explicit CChart32Family(int chartNumber = 32) : CQudmChart(chartNumber) {}

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;

    // 'A', 'B', or 0 when no selection has set it yet.
    char GetCurveSelector() const { return m_CurveSelector; }
    void SetCurveSelector(char curve) { m_CurveSelector = curve; }

    // The slope of the line the chart is read along, against Vo^2 / (2 g Do) (10 at most).
    static float ReadSlopeTable(float velocityHeadRatio);

private:
    char m_CurveSelector = 0;
};

// Charts 33, 34 and 37: straight-through or slightly deflected flow with surface inflow. Six curves
// (Qg/Qo = 0 to 0.5 by 0.1) of Ku at Du/Do = 0.5 to 1.0 by 0.1.
class CChart33Family : public CQudmChart {
public:
    static constexpr int kCurveCount = 6;
    static constexpr int kPointCount = 6;

    explicit CChart33Family(int chartNumber);

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;

    // Stores curve `curve` (0 to 5); an index outside the table is ignored.
    void SetCurve(int curve, const std::array<float, kPointCount>& values);
    float GetValue(int curve, int point) const { return m_Curves[curve][point]; }

private:
    float m_Curves[kCurveCount][kPointCount] = {};
};

// Charts 35, 36, 38, 39, 42, 43, 46 and 47: deflected inflow. Five groups (S/Do = 1.5, 2.0, 2.5, 3.0,
// 4.0), each a first and a second curve at Du/Do = 0.6 to 1.0 by 0.1, weighted by the share of the
// main pipe's flow. Charts 35, 38, 42 and 46 first read their companion (36, 39, 43, 47) for the
// water depth in the pit.
class CChart35Family : public CQudmChart {
public:
    static constexpr int kGroupCount = 5;
    static constexpr int kPointCount = 5;

    explicit CChart35Family(int chartNumber);

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;

    // The chart's own reading at the given depth ratio: S/Do is limited to 1.5 .. 4.0 and stored back;
    // the rounded Ku is returned and the text filled.
    float EvaluateWithSubmergence(float duDo, float qgQo, float& sDo, float quQo, std::string& text) const;

    // The number of the chart read first for the depth (36, 39, 43, 47), or 0 for none.
    int GetCompanionNumber() const;

    // Stores the first (which 0) or second (which 1) curve of group `group` (0 to 4); other indices are
    // ignored.
    void SetCurve(int group, int which, const std::array<float, kPointCount>& values);
    float GetValue(int group, int which, int point) const { return m_Curves[group][which][point]; }

private:
    float m_Curves[kGroupCount][2][kPointCount] = {};
};

// Charts 48 and 53 (the same curves): two or more inflow pipes, near-straight. Seven curves
// (Qu/Qo = 0.3 to 0.9 by 0.1) of Ku at Du/Do = 0.5 to 1.3 by 0.1.
class CChart48Family : public CQudmChart {
public:
    static constexpr int kCurveCount = 7;
    static constexpr int kPointCount = 9;

    explicit CChart48Family(int chartNumber);

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;

    void SetCurve(int curve, const std::array<float, kPointCount>& values);
    float GetValue(int curve, int point) const { return m_Curves[curve][point]; }

private:
    float m_Curves[kCurveCount][kPointCount] = {};
};

// Chart 52: two inflow pipes, one straight and one lateral, read with the pit width. The rows of all
// three tables are B/Do = 1.0, 1.1, 1.2, 1.35, 1.5, 1.75, 2.0; the first two tables have columns
// Dl/Do = 0.6 to 1.3 by 0.1, the third and the factor table (Qu/Qo)(Do/Du) = 0 to 1.0 by 0.1.
class CChart52Family : public CQudmChart {
public:
    static constexpr int kRowCount = 7;
    static constexpr int kLateralCount = 8;
    static constexpr int kFlowCount = 11;

    explicit CChart52Family(int chartNumber = 52);

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;

    // A row of the first (table 0) or second (table 1) table; other indices are ignored.
    void SetDlDoRow(int table, int row, const std::array<float, kLateralCount>& values);
    // A row of the third table.
    void SetFlowRatioRow(int row, const std::array<float, kFlowCount>& values);

    float GetFactor(int column) const { return m_Factor[column]; }
    float GetDlDoValue(int table, int row, int column) const { return m_DlDoTables[table][row][column]; }
    float GetFlowRatioValue(int row, int column) const { return m_FlowRatioTable[row][column]; }

private:
    float m_Factor[kFlowCount] = {};
    float m_DlDoTables[2][kRowCount][kLateralCount] = {};
    float m_FlowRatioTable[kRowCount][kFlowCount] = {};
};

// Number 99: the Hare-Orme method ("H-O"), the junction loss of the chart selection plus the grate
// flow increment.
class CChart99Family : public CQudmChart {
public:
    CChart99Family() : CQudmChart(99) {}

    float Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                   float pitWidth, float lateralDiameter, float& secondCoefficient, std::string& text) const override;
    std::string GetDisplayName() const override;
};

// Number 100: the part-full pipe estimate of QUDM Table 5.21.7, which reads no chart (0.0); the pit
// computes it with EstimatePartFullLossCoefficient.
class CChart100Family : public CQudmChart {
public:
    CChart100Family() : CQudmChart(100) {}

    std::string GetDisplayName() const override;
};

// The chart object of a number (32 to 53, 99, 100), or null for a number without a chart.
const CQudmChart* FindQudmChart(int chartNumber);

// Direction (radians) of a pipe drawn from (x1, y1) to (x2, y2). A pipe whose ends are less than
// verticalTolerance apart across is vertical: 4.712385 going down (y1 > y2), else 1.570795; otherwise
// atan of its slope, plus 3.14159 when it runs towards smaller x. The chart selection takes 0.5 as
// the tolerance, the Mills equation and the part-full estimate 0.00001.
double ComputePipeDirection(double x1, double y1, double x2, double y2, double verticalTolerance);

// The angle between two directions, 0 to pi: two pipes that point the same way on either side of the
// downward vertical are close, not a full turn apart.
double ComputeDeflection(double direction, double otherDirection);

// One incoming pipe as the Mills equation sees it.
struct MillsInflowPipe {
    double diameter = 0.0;         // m
    double downstreamInvert = 0.0; // m
    double peakFlow = 0.0;         // m3/s, worst-case storm
    double direction = 0.0;        // rad, ComputePipeDirection with tolerance 0.00001
};

// Ku by the Mills equation for a pit with the given peak surface inflow (m3/s), outlet pipe
// (diameter m, upstream invert m, direction rad), peak water level (m) and incoming pipes. A pipe
// that enters above the water while the pit is surcharged adds its flow to the surface inflow; the
// others count as deflected (45 degrees or more from the outlet, or entering high) or straight.
// Ku = 2 Qdefl / Q + 0.5 + 4 Qs / Q, less 0.5 when every incoming pipe is smaller than the outlet,
// plus 1 when two incoming pipes point more than 135 degrees apart; rounded to one decimal, 0 to
// 5.5. 0.5 when the total flow is below 0.001.
float ComputeKuMills(double surfaceInflow, double outletDiameter, double outletUpstreamInvert,
                     double outletDirection, double pitPeakWaterLevel, std::span<const MillsInflowPipe> pipes);

// One incoming link as the part-full estimate sees it.
struct PartFullInflow {
    bool isPipe = true;
    int barrels = 1;
    double deflection = 0.0; // rad from the outlet pipe, ComputeDeflection
};

// The part-full pressure-change coefficient of QUDM Table 5.21.7: 2.0 without an incoming pipe; 1.0
// with two or more incoming pipes, a pipe of several barrels or one deflected more than 45 degrees;
// 0.75 for one pipe deflected more than 5 degrees; else 0.5.
float EstimatePartFullLossCoefficient(std::span<const PartFullInflow> inflows);
