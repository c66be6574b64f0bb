#pragma once
// The gradient method of the pressure solver: starting from assumed flows, every trial linearises each
// link's head loss, solves the junction heads with the sparse symmetric solver, corrects the flows and
// updates the status of check valves and control valves, until the relative flow change falls below
// the accuracy. Works on a loaded PressureNetwork in internal units (ft, cfs, s).

#include "solvers/PressureSolver.h"
#include "solvers/SparseSymmetricSolver.h"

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

    // The powers a link's constants take at the start of a solution depend only on its diameter,
    // length, roughness and the head-loss formula. The same pipes come back in slot after slot,
    // solution after solution, so each slot keeps the last inputs (their exact bits) and results, and
    // the powers are worked out again only when an input changes.
    struct LinkPowers {
        bool m_DiameterKnown = false;
        bool m_ResistanceKnown = false;
        std::uint8_t m_Formula = 0;
        std::uint32_t m_Diameter = 0;
        std::uint32_t m_Length = 0;
        std::uint32_t m_Roughness = 0;
        double m_DiameterPower4 = 0.0;
        float m_Resistance = 0.0f;
    };
    std::vector<LinkPowers> m_LinkPowers;
};
