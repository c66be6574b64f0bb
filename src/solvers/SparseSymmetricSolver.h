#pragma once
// The sparse symmetric positive definite system of the pressure solver's gradient method: one unknown
// head per junction, one off-diagonal coefficient per pair of junctions joined by links.
//
// BuildStructure runs once per solution (a network whose links join the same nodes as one of the last
// few built on the thread takes that structure again): it gives every link a coefficient index (parallel links share
// the index of the first of them), orders the junctions by minimum degree to keep the fill-in of the
// factor small, and lays out the compressed columns of the Cholesky factor. Every trial then calls
// Solve, which factorises and solves numerically on that structure only.
//
// Positions: the junction Order[j] is eliminated j-th; Row[node] is its position. Fixed heads keep
// their own index as position (beyond the junctions). Index 0 of every array is unused.

#include <cstdint>
#include <vector>

struct PressureNetwork;

class SparseSymmetricSolver {
public:
    // Builds the structure for the network's links and nodes. Returns 0, kPressureErrorUnconnectedNode
    // when a node (junction or fixed head) has no link, or kPressureErrorSolutionArrays when memory runs
    // out.
    int BuildStructure(const PressureNetwork& network);

    // Factorises the matrix (diagonal aii by position, off-diagonal aij by coefficient index) as L L^T
    // and solves L L^T x = b in place: b holds x by position on return. aii and aij then hold the
    // factor. Returns 0, or the position whose pivot became zero, negative or not a number.
    int Solve(int n, double* aii, double* aij, double* b);

    int Junctions() const { return m_N; }
    // Off-diagonal coefficients: the links' indices 1 .. links, then one per fill-in entry.
    int CoefficientCount() const { return m_Coefficients; }
    int FillIn() const { return m_FillIn; }
    int FactorEntries() const { return static_cast<int>(m_RowOfEntry.size()) - 1; }
    int CoefficientIndex(int link) const { return m_CoefficientIndex[link]; }
    const std::vector<int>& Order() const { return m_Order; }
    const std::vector<int>& Row() const { return m_Row; }

    // Column j of the factor: entries ColumnStart(j) .. ColumnStart(j + 1) - 1, each with its row
    // position (ascending) and the coefficient index that holds its value.
    int ColumnStart(int j) const { return m_ColumnStart[j]; }
    int RowOfEntry(int entry) const { return m_RowOfEntry[entry]; }
    int CoefficientOfEntry(int entry) const { return m_CoefficientOfEntry[entry]; }

private:
    // BuildStructure's work for a network whose structure this thread has not just built.
    int BuildNewStructure(const PressureNetwork& network);
    int m_N = 0;
    int m_Coefficients = 0;
    int m_FillIn = 0;
    std::vector<int> m_Order;
    std::vector<int> m_Row;
    std::vector<int> m_CoefficientIndex;   // per link
    std::vector<int> m_ColumnStart;        // n + 2
    std::vector<int> m_RowOfEntry;         // factor entries + 1 (entry 0 unused)
    std::vector<int> m_CoefficientOfEntry; // factor entries + 1
    // Work vectors of the factorisation, made once with the structure.
    std::vector<int> m_Link;
    std::vector<int> m_First;
    std::vector<double> m_Temp;
    std::vector<double> m_Values; // the factor's entries in column order
};
