#pragma once
// The gradient method of the pressure solver: starting from assumed flows, every trial linearises each
// link's head loss, solves the junction heads with the sparse symmetric solver, corrects the flows and
// updates the status of check valves and control valves, until the relative flow change falls below
// the accuracy. Works on a loaded PressureNetwork in internal units (ft, cfs, s).

#include "solvers/PressureSolver.h"
#include "solvers/SparseSymmetricSolver.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

class GradientSolution {
public:
    explicit GradientSolution(PressureNetwork& network) : m_Network(network) {}

    // Builds the sparse structure, makes the working arrays, initialises the links and runs the trial
    // loop (one single period). Leaves the heads in H (junctions solved, fixed heads at their
    // elevation) and the flows in Q. Returns 0 (also when no relaxation converged: see stats), or
    // kPressureErrorSolutionArrays, kPressureErrorUnconnectedNode, or the id of the node at which the
    // equations became singular.
    int Solve(PressureSolutionStats* stats = nullptr);

    // The steps of Solve, for its tests.

    // Once per solution: divides the relative flow tolerance by the head-loss exponent, sets each
    // link's resistance and minor-loss coefficient and its starting flow (1 ft/s).
    void InitialiseLinks();
    double HeadLossExponent() const { return m_Exponent; }
    double RelativeFlowTolerance() const { return m_RQtol; }
    // The Darcy-Weisbach friction factor of link k at its current flow (1.0 for a link that is no pipe).
    double FrictionFactor(int k) const;

private:
    int Allocate();
    void ComputePipeCoefficients(int k);
    void Assemble(int trial);
    void SetValveStatus(int valve, int trial);
    double UpdateFlows(double relaxation);
    bool CheckLinkStatus();

    PressureNetwork& m_Network;
    SparseSymmetricSolver m_Sparse;
    double m_Exponent = 2.0;
    double m_RQtol = 1e-7;
    std::vector<double> m_Aii;
    std::vector<double> m_Aij;
    std::vector<double> m_F;
    std::vector<float> m_X;
    std::vector<float> m_P;
    std::vector<float> m_Y;

    // The powers of a link's diameter and roughness that its constants take at the start of every
    // solution. A network has few different diameters and roughnesses, and the same ones come back
    // solution after solution: each power keeps the results of the last inputs it saw, by their exact
    // bits, and works one out again only for an input it does not hold.
    class PowerMemo {
    public:
        explicit PowerMemo(double (*power)(double)) : m_Power(power) {}
        double Of(float x);

    private:
        static constexpr int kEntryBits = 6;
        struct Entry {
            bool m_Known = false;
            std::uint32_t m_Bits = 0;
            double m_Value = 0.0;
        };
        double (*m_Power)(double);
        std::array<Entry, std::size_t{1} << kEntryBits> m_Entries{};
    };
    PowerMemo m_DiameterPower4{[](double d) { return std::pow(d, 4.0); }};
    PowerMemo m_DiameterPower487{[](double d) { return std::pow(d, static_cast<double>(4.87f)); }};
    PowerMemo m_RoughnessPower185{[](double c) { return std::pow(c, static_cast<double>(1.85f)); }};
    // Manning's hydraulic radius of the full pipe, d / 4, to the power -1.333.
    PowerMemo m_RadiusPowerManning{[](double d) { return std::pow(d / 4.0, -1.333); }};
};
