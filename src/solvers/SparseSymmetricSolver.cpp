#include "solvers/SparseSymmetricSolver.h"

#include "solvers/PressureSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <limits>
#include <utility>

namespace {

// One neighbour of a junction in the elimination graph, with the coefficient index of their pair.
struct Neighbour {
    int m_Node;
    int m_Coefficient;
};

// The smallest (degree, position) over the positions still to be eliminated: a tournament tree over
// the positions 1 .. n, each leaf holding the degree of the junction at that position.
class PositionTree {
public:
    explicit PositionTree(int n)
    {
        while (m_Leaves < n + 1) m_Leaves *= 2;
        m_Nodes.assign(2 * static_cast<std::size_t>(m_Leaves), {kRemoved, 0});
    }
    void Set(int position, int degree) { Update(position, {degree, position}); }
    void Remove(int position) { Update(position, {kRemoved, position}); }
    std::pair<int, int> Smallest() const { return m_Nodes[1]; }

private:
    static constexpr int kRemoved = std::numeric_limits<int>::max();
    void Update(int position, std::pair<int, int> value)
    {
        std::size_t i = static_cast<std::size_t>(m_Leaves + position);
        m_Nodes[i] = value;
        for (i /= 2; i >= 1; i /= 2) m_Nodes[i] = std::min(m_Nodes[2 * i], m_Nodes[2 * i + 1]);
    }
    int m_Leaves = 1;
    std::vector<std::pair<int, int>> m_Nodes;
};

// The structures this thread built last, each with the network's counts and link ends it was built
// for. A structure depends on nothing else, and the networks of successive solutions of a basic-model
// step (and of successive steps) are mostly the same or take turns: such a network takes its
// structure again.
struct BuiltStructure {
    bool used = false;
    int nodes = 0;
    int links = 0;
    int junctions = 0;
    std::vector<int> n1;   // the links' ends, index 0 unused
    std::vector<int> n2;
    int coefficients = 0;
    int fillIn = 0;
    std::vector<int> order;
    std::vector<int> row;
    std::vector<int> coefficientIndex;
    std::vector<int> columnStart;
    std::vector<int> rowOfEntry;
    std::vector<int> coefficientOfEntry;

    bool IsFor(const PressureNetwork& network) const
    {
        if (!used || nodes != network.m_Nodes || links != network.m_Links || junctions != network.m_Junctions)
            return false;
        const auto ends = static_cast<std::size_t>(links) + 1;
        return network.m_N1.size() >= ends && network.m_N2.size() >= ends &&
               std::equal(n1.begin(), n1.end(), network.m_N1.begin()) &&
               std::equal(n2.begin(), n2.end(), network.m_N2.begin());
    }
};

constexpr std::size_t kStructuresKept = 4;
thread_local std::array<BuiltStructure, kStructuresKept> t_Structures;
thread_local std::size_t t_NextStructure = 0;   // the one a new structure replaces

} // namespace

int SparseSymmetricSolver::BuildStructure(const PressureNetwork& network)
{
    try {
        for (const BuiltStructure& last : t_Structures) {
            if (!last.IsFor(network)) continue;
            m_N = last.junctions;
            m_Coefficients = last.coefficients;
            m_FillIn = last.fillIn;
            m_Order = last.order;
            m_Row = last.row;
            m_CoefficientIndex = last.coefficientIndex;
            m_ColumnStart = last.columnStart;
            m_RowOfEntry = last.rowOfEntry;
            m_CoefficientOfEntry = last.coefficientOfEntry;
            const auto size = static_cast<std::size_t>(m_N) + 1;
            m_Link.assign(size, 0);
            m_First.assign(size, 0);
            m_Temp.assign(size, 0.0);
            m_Values.assign(m_RowOfEntry.size(), 0.0);
            return 0;
        }
        BuiltStructure& last = t_Structures[t_NextStructure];
        t_NextStructure = (t_NextStructure + 1) % kStructuresKept;
        last.used = false;
        const int error = BuildNewStructure(network);
        if (error != 0) return error;
        const auto ends = static_cast<std::size_t>(network.m_Links) + 1;
        last.nodes = network.m_Nodes;
        last.links = network.m_Links;
        last.junctions = network.m_Junctions;
        last.n1.assign(network.m_N1.begin(), network.m_N1.begin() + static_cast<std::ptrdiff_t>(ends));
        last.n2.assign(network.m_N2.begin(), network.m_N2.begin() + static_cast<std::ptrdiff_t>(ends));
        last.coefficients = m_Coefficients;
        last.fillIn = m_FillIn;
        last.order = m_Order;
        last.row = m_Row;
        last.coefficientIndex = m_CoefficientIndex;
        last.columnStart = m_ColumnStart;
        last.rowOfEntry = m_RowOfEntry;
        last.coefficientOfEntry = m_CoefficientOfEntry;
        last.used = true;
    } catch (const std::bad_alloc&) {
        return kPressureErrorSolutionArrays;
    }
    return 0;
}

int SparseSymmetricSolver::BuildNewStructure(const PressureNetwork& network)
{
    try {
        const int nodes = network.m_Nodes;
        const int links = network.m_Links;
        const int n = network.m_Junctions;
        m_N = n;
        m_Coefficients = links;
        m_FillIn = 0;
        m_Order.assign(nodes + 1, 0);
        m_Row.assign(nodes + 1, 0);
        for (int i = 0; i <= nodes; ++i) m_Order[i] = m_Row[i] = i;
        m_CoefficientIndex.assign(links + 1, 0);

        // Adjacency: every node's distinct neighbours with their coefficient index. A link between two
        // nodes already joined is parallel: it takes the coefficient of the first and adds nothing.
        // The thread's lists of the last structure it built keep their memory for this one.
        thread_local std::vector<std::vector<Neighbour>> t_Adjacency;
        thread_local std::vector<std::vector<Neighbour>> t_Columns;
        thread_local std::vector<int> t_Degree;
        thread_local std::vector<char> t_Eliminated;
        thread_local std::vector<int> t_Mark;
        std::vector<std::vector<Neighbour>>& adjacency = t_Adjacency;
        if (adjacency.size() < static_cast<std::size_t>(nodes) + 1) adjacency.resize(static_cast<std::size_t>(nodes) + 1);
        for (int i = 0; i <= nodes; ++i) adjacency[i].clear();
        std::vector<int>& degree = t_Degree;
        degree.assign(nodes + 1, 0);
        for (int k = 1; k <= links; ++k) {
            const int i = network.m_N1[k];
            const int j = network.m_N2[k];
            m_CoefficientIndex[k] = k;
            if (i == j) continue; // a link from a node to itself joins nothing
            const auto& shorter = adjacency[i].size() <= adjacency[j].size() ? adjacency[i] : adjacency[j];
            const int other = &shorter == &adjacency[i] ? j : i;
            auto found = std::find_if(shorter.begin(), shorter.end(),
                                      [other](const Neighbour& e) { return e.m_Node == other; });
            if (found != shorter.end()) {
                m_CoefficientIndex[k] = found->m_Coefficient;
                continue;
            }
            adjacency[i].push_back({j, k});
            adjacency[j].push_back({i, k});
            ++degree[i];
            ++degree[j];
        }
        for (int i = 1; i <= nodes; ++i)
            if (degree[i] == 0) return kPressureErrorUnconnectedNode;

        // Only junctions are eliminated. A junction's degree counts its fixed-head neighbours for good,
        // so they can leave the lists now; the lists keep the junctions still to be eliminated.
        for (int i = 1; i <= n; ++i)
            std::erase_if(adjacency[i], [n](const Neighbour& e) { return e.m_Node > n; });
        for (int i = n + 1; i <= nodes; ++i) adjacency[i].clear();

        // Minimum-degree ordering. At every position i the junction of smallest degree among the
        // positions i .. n is eliminated, ties going to the earliest position, or the junction at
        // position n when every degree is n or more. Its neighbours still to be eliminated lose it and
        // become joined to one another (fill-in); it swaps places with the junction at position i. The
        // candidates are kept by position in a tournament tree of (degree, position).
        PositionTree candidates(n);
        for (int i = 1; i <= n; ++i) candidates.Set(i, degree[i]);
        std::vector<char>& eliminated = t_Eliminated;
        eliminated.assign(n + 1, 0);
        std::vector<int>& mark = t_Mark;
        mark.assign(n + 1, 0);
        std::vector<std::vector<Neighbour>>& columns = t_Columns; // the factor's column of each position, by node
        if (columns.size() < static_cast<std::size_t>(n) + 1) columns.resize(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) columns[i].clear();
        for (int i = 1; i <= n; ++i) {
            const auto [smallest, position] = candidates.Smallest();
            const int p = smallest >= n ? n : position;
            const int v = m_Order[p];
            eliminated[v] = 1;

            auto& column = columns[i];
            for (const Neighbour& e : adjacency[v])
                if (!eliminated[e.m_Node]) column.push_back(e);
            adjacency[v].clear();

            for (std::size_t x = 0; x < column.size(); ++x) {
                const int a = column[x].m_Node;
                --degree[a];
                // Mark a's neighbours, dropping those already eliminated (v among them).
                auto& list = adjacency[a];
                std::erase_if(list, [&](const Neighbour& e) { return eliminated[e.m_Node] != 0; });
                for (const Neighbour& e : list) mark[e.m_Node] = a;
                for (std::size_t y = x + 1; y < column.size(); ++y) {
                    const int b = column[y].m_Node;
                    if (mark[b] == a) continue;
                    const int coefficient = ++m_Coefficients;
                    ++m_FillIn;
                    list.push_back({b, coefficient});
                    adjacency[b].push_back({a, coefficient});
                    mark[b] = a;
                    ++degree[a];
                    ++degree[b];
                }
            }
            for (const Neighbour& e : column) candidates.Set(m_Row[e.m_Node], degree[e.m_Node]);

            // Swap v into position i.
            const int w = m_Order[i];
            m_Order[p] = w;
            m_Row[w] = p;
            m_Order[i] = v;
            m_Row[v] = i;
            degree[v] = 0;
            candidates.Set(p, degree[w]);
            candidates.Remove(i);
        }
        for (int i = 1; i <= n; ++i) m_Row[m_Order[i]] = i;

        // Compressed columns, rows ascending within each.
        std::size_t entries = 0;
        for (int j = 1; j <= n; ++j) entries += columns[j].size();
        m_ColumnStart.assign(n + 2, 0);
        m_RowOfEntry.assign(entries + 1, 0);
        m_CoefficientOfEntry.assign(entries + 1, 0);
        int next = 1;
        for (int j = 1; j <= n; ++j) {
            m_ColumnStart[j] = next;
            auto& column = columns[j];
            for (Neighbour& e : column) e.m_Node = m_Row[e.m_Node];
            std::sort(column.begin(), column.end(),
                      [](const Neighbour& a, const Neighbour& b) { return a.m_Node < b.m_Node; });
            for (const Neighbour& e : column) {
                m_RowOfEntry[next] = e.m_Node;
                m_CoefficientOfEntry[next] = e.m_Coefficient;
                ++next;
            }
            column.clear();
        }
        m_ColumnStart[n + 1] = next;

        m_Link.assign(n + 1, 0);
        m_First.assign(n + 1, 0);
        m_Temp.assign(n + 1, 0.0);
        m_Values.assign(entries + 1, 0.0);
    } catch (const std::bad_alloc&) {
        return kPressureErrorSolutionArrays;
    }
    return 0;
}

int SparseSymmetricSolver::Solve(int n, double* aii, double* aij, double* b)
{
    // Left-looking Cholesky on the factor's entries gathered column by column. m_Link chains, for each
    // row position, the earlier columns whose next entry still to be used lies in that row; m_First[k]
    // is that entry of column k.
    std::fill(m_Link.begin(), m_Link.end(), 0);
    std::fill(m_Temp.begin(), m_Temp.end(), 0.0);
    const int* start = m_ColumnStart.data();
    const int* rows = m_RowOfEntry.data();
    const int* coefficient = m_CoefficientOfEntry.data();
    const int entries = FactorEntries();
    double* l = m_Values.data();
    for (int e = 1; e <= entries; ++e) l[e] = aij[coefficient[e]];
    int* link = m_Link.data();
    int* first = m_First.data();
    double* temp = m_Temp.data();

    int failed = 0;
    for (int j = 1; j <= n && failed == 0; ++j) {
        double diag = 0.0;
        int k = link[j];
        while (k != 0) {
            const int nextColumn = link[k];
            const int entry = first[k];
            const double ljk = l[entry];
            diag += ljk * ljk;
            const int from = entry + 1;
            const int to = start[k + 1];
            if (from < to) {
                first[k] = from;
                const int r = rows[from];
                link[k] = link[r];
                link[r] = k;
                for (int e = from; e < to; ++e) temp[rows[e]] += l[e] * ljk;
            }
            k = nextColumn;
        }
        diag = aii[j] - diag;
        if (!(diag > 0.0)) {
            failed = j;
            break;
        }
        diag = std::sqrt(diag);
        aii[j] = diag;
        const int from = start[j];
        const int to = start[j + 1];
        if (from < to) {
            first[j] = from;
            const int r = rows[from];
            link[j] = link[r];
            link[r] = j;
            for (int e = from; e < to; ++e) {
                const int row = rows[e];
                l[e] = (l[e] - temp[row]) / diag;
                temp[row] = 0.0;
            }
        }
    }
    for (int e = 1; e <= entries; ++e) aij[coefficient[e]] = l[e];
    if (failed != 0) return failed;

    // Forward substitution L y = b, then back substitution L^T x = y.
    for (int j = 1; j <= n; ++j) {
        const double bj = b[j] / aii[j];
        b[j] = bj;
        for (int e = start[j]; e < start[j + 1]; ++e) b[rows[e]] -= l[e] * bj;
    }
    for (int j = n; j >= 1; --j) {
        double bj = b[j];
        for (int e = start[j]; e < start[j + 1]; ++e) bj -= l[e] * b[rows[e]];
        b[j] = bj / aii[j];
    }
    return 0;
}
