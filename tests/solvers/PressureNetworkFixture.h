#pragma once
// Builds pressure networks in the record lists for the solver tests, and empties the lists around
// each test.

#include "solvers/Globals.h"
#include "solvers/PressureSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pressure_test {


inline void Junction(int id, float elevation = 0.0f)
{
    g_PressureJunctions.Add(PressureJunctionRecord{id, elevation});
}
inline void FixedHead(int id, float head) { g_PressureFixedHeads.Add(PressureFixedHeadRecord{id, head}); }
inline void Demand(int id, float litresPerSecond)
{
    g_PressureNodeDemands.Add(PressureNodeDemandRecord{id, litresPerSecond});
}
inline void Pipe(int id, int from, int to, float length, float diameter, float roughness, float minorLoss = 0.0f,
                 bool checkValve = false, PressureRecordList<PressurePipeRecord>& list = g_PressurePipes)
{
    list.Add(PressurePipeRecord{id, from, to, length, diameter, roughness, minorLoss, checkValve ? 1 : 0});
}
inline void Valve(int id, int from, int to, float diameter, float setting, float minorLoss)
{
    g_PressureValves.Add(PressureValveRecord{id, from, to, diameter, setting, minorLoss});
}

// The marker that tells an entry the solver left untouched.
inline constexpr float kUntouched = -7777.0f;

struct Solution {
    int m_Code = 0;
    std::vector<float> m_Flows;
    std::vector<float> m_TwinFlows;
    std::vector<float> m_Heads;
    PressureSolutionStats m_Stats;
};

inline Solution SolveLists(std::uint8_t formula, std::size_t arraySize = 64)
{
    Solution s;
    s.m_Flows.assign(arraySize, kUntouched);
    s.m_TwinFlows.assign(arraySize, kUntouched);
    s.m_Heads.assign(arraySize, kUntouched);
    s.m_Code = SolvePressureNetwork(s.m_Flows, s.m_TwinFlows, s.m_Heads, formula, &s.m_Stats);
    return s;
}

// Counts, loads and converts the lists as the solver does, for tests of its inner steps.
inline PressureNetwork LoadLists(std::uint8_t formula)
{
    PressureNetwork net;
    net.m_Formula = formula;
    EXPECT_EQ(CountPressureNetwork(net), 0);
    EXPECT_EQ(AllocatePressureNetwork(net), 0);
    EXPECT_EQ(LoadPressureNetwork(net), 0);
    ConvertPressureNetworkUnits(net);
    return net;
}

class PressureNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { EmptyPressureRecords(); }
    void TearDown() override { EmptyPressureRecords(); }
};

// Closed forms, in SI unless said otherwise.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kG = 9.81;
inline constexpr double kFoot = 0.3048;
inline constexpr double kViscositySi = 1.1e-5 * kFoot * kFoot; // the solver's 1.1e-5 ft2/s in m2/s

inline double Area(double diameterMm)
{
    const double d = diameterMm / 1000.0;
    return kPi * d * d / 4.0;
}

// Colebrook-White friction factor, iterated to a fixed point.
inline double ColebrookWhite(double roughnessMm, double diameterMm, double reynolds)
{
    double f = 0.02;
    for (int i = 0; i < 60; ++i) {
        const double term = -2.0 * std::log10(roughnessMm / (3.7 * diameterMm) + 2.51 / (reynolds * std::sqrt(f)));
        f = 1.0 / (term * term);
    }
    return f;
}

// Flow (L/s) of a pipe that loses dh metres: dh = (f L/D + K) V^2/2g with f by Colebrook-White.
inline double DarcyFlow(double dh, double length, double diameterMm, double roughnessMm, double minorLoss)
{
    const double d = diameterMm / 1000.0;
    double v = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double f = ColebrookWhite(roughnessMm, diameterMm, v * d / kViscositySi);
        v = std::sqrt(2.0 * kG * dh / (f * length / d + minorLoss));
    }
    return v * Area(diameterMm) * 1000.0;
}

// Manning's resistance in the customary form the solver uses, V = 1.49/n R^(2/3) S^(1/2) in ft:
// dh (ft) = c Q^2 (cfs); returned as c in m per (L/s)^2 so that dh (m) = c Q^2 (L/s).
inline double ManningResistance(double length, double diameterMm, double n, double minorLoss)
{
    const double d = diameterMm / 304.8;       // ft
    const double area = kPi * d * d / 4.0;     // ft2
    const double radius = d / 4.0;             // ft
    const double friction = length / kFoot * n * n / (1.49 * 1.49 * area * area * std::pow(radius, 4.0 / 3.0));
    const double minor = minorLoss / (2.0 * 32.2 * area * area);
    return (friction + minor) * kFoot / (28.32 * 28.32);
}

} // namespace pressure_test
