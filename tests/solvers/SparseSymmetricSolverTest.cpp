// The sparse symmetric solver: coefficient indices, the minimum-degree ordering (against a plain
// implementation of the list-based ordering), the factor's structure and the numeric solution.

#include "solvers/PressureSolver.h"
#include "solvers/SparseSymmetricSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <utility>
#include <vector>

namespace {

// A network of the given junctions and fixed heads (fixed heads numbered after the junctions) and links.
PressureNetwork MakeNetwork(int junctions, int fixedHeads, const std::vector<std::pair<int, int>>& links)
{
    PressureNetwork net;
    net.m_Junctions = junctions;
    net.m_FixedHeads = fixedHeads;
    net.m_Nodes = junctions + fixedHeads;
    net.m_Links = static_cast<int>(links.size());
    net.m_N1.assign(links.size() + 1, 0);
    net.m_N2.assign(links.size() + 1, 0);
    for (std::size_t k = 0; k < links.size(); ++k) {
        net.m_N1[k + 1] = links[k].first;
        net.m_N2[k + 1] = links[k].second;
    }
    return net;
}

// The ordering as plain lists: entries prepended, fill-in found by walking the lists, the smallest
// degree found by scanning the positions still to be eliminated.
struct PlainOrdering {
    std::vector<int> m_Order;
    int m_FillIn = 0;
    std::vector<std::vector<int>> m_Columns; // sorted row positions of each column

    explicit PlainOrdering(const PressureNetwork& net)
    {
        const int nodes = net.m_Nodes, n = net.m_Junctions;
        std::vector<std::list<std::pair<int, int>>> lists(nodes + 1);
        std::vector<int> degree(nodes + 1, 0);
        auto has = [&](int i, int j) {
            for (const auto& e : lists[i])
                if (e.first == j) return true;
            return false;
        };
        int coefficients = net.m_Links;
        for (int k = 1; k <= net.m_Links; ++k) {
            const int i = net.m_N1[k], j = net.m_N2[k];
            if (has(i, j)) {
                lists[i].push_front({0, 0});
                lists[j].push_front({0, 0});
            } else {
                lists[i].push_front({j, k});
                lists[j].push_front({i, k});
                ++degree[i];
                ++degree[j];
            }
        }
        for (int i = n + 1; i <= nodes; ++i) degree[i] = 0;
        for (auto& list : lists) list.remove_if([](const auto& e) { return e.first == 0; });

        m_Order.resize(nodes + 1);
        for (int i = 0; i <= nodes; ++i) m_Order[i] = i;
        for (int i = 1; i <= n; ++i) {
            int smallest = n, pick = n;
            for (int m = i; m <= n; ++m)
                if (degree[m_Order[m]] < smallest) {
                    smallest = degree[m_Order[m]];
                    pick = m;
                }
            const int v = m_Order[pick];
            for (auto a = lists[v].begin(); a != lists[v].end(); ++a) {
                if (degree[a->first] <= 0) continue;
                --degree[a->first];
                for (auto b = std::next(a); b != lists[v].end(); ++b) {
                    if (degree[b->first] <= 0 || has(a->first, b->first)) continue;
                    ++coefficients;
                    lists[a->first].push_front({b->first, coefficients});
                    lists[b->first].push_front({a->first, coefficients});
                    ++degree[a->first];
                    ++degree[b->first];
                }
            }
            std::swap(m_Order[i], m_Order[pick]);
            degree[v] = 0;
        }
        m_FillIn = coefficients - net.m_Links;

        std::vector<int> row(nodes + 1);
        for (int i = 1; i <= nodes; ++i) row[m_Order[i]] = i;
        m_Columns.resize(n + 1);
        for (int j = 1; j <= n; ++j) {
            for (const auto& e : lists[m_Order[j]])
                if (row[e.first] > j && row[e.first] <= n) m_Columns[j].push_back(row[e.first]);
            std::sort(m_Columns[j].begin(), m_Columns[j].end());
        }
    }
};

std::vector<int> ColumnRows(const SparseSymmetricSolver& solver, int j)
{
    std::vector<int> rows;
    for (int e = solver.ColumnStart(j); e < solver.ColumnStart(j + 1); ++e) rows.push_back(solver.RowOfEntry(e));
    return rows;
}

void ExpectSameOrdering(const PressureNetwork& net)
{
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    const PlainOrdering plain(net);
    EXPECT_EQ(solver.FillIn(), plain.m_FillIn);
    EXPECT_EQ(solver.CoefficientCount(), net.m_Links + plain.m_FillIn);
    for (int j = 1; j <= net.m_Junctions; ++j) {
        ASSERT_EQ(solver.Order()[j], plain.m_Order[j]) << "position " << j;
        ASSERT_EQ(solver.Row()[solver.Order()[j]], j);
        ASSERT_EQ(ColumnRows(solver, j), plain.m_Columns[j]) << "column " << j;
    }
}

// A looped grid of w x h junctions with one fixed head at the first corner.
PressureNetwork Grid(int w, int h)
{
    std::vector<std::pair<int, int>> links;
    auto id = [w](int x, int y) { return y * w + x + 1; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w) links.push_back({id(x, y), id(x + 1, y)});
            if (y + 1 < h) links.push_back({id(x, y), id(x, y + 1)});
        }
    links.push_back({1, w * h + 1});
    return MakeNetwork(w * h, 1, links);
}

TEST(SparseSymmetricSolver, OrderingIsThePlainMinimumDegreeOrdering)
{
    {
        SCOPED_TRACE("grid 12 x 9");
        ExpectSameOrdering(Grid(12, 9));
    }
    {
        SCOPED_TRACE("grid 30 x 30");
        ExpectSameOrdering(Grid(30, 30));
    }
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 2 + static_cast<int>(random() % 120);
        const int fixed = 1 + static_cast<int>(random() % 4);
        std::vector<std::pair<int, int>> links;
        // A tree over every node, then extra links (parallel ones among them) to make loops.
        for (int i = 2; i <= n + fixed; ++i) links.push_back({1 + static_cast<int>(random() % (i - 1)), i});
        const int extra = static_cast<int>(random() % (2 * n));
        for (int e = 0; e < extra; ++e) {
            const int a = 1 + static_cast<int>(random() % (n + fixed));
            const int b = 1 + static_cast<int>(random() % (n + fixed));
            if (a != b) links.push_back({a, b});
        }
        std::shuffle(links.begin(), links.end(), random);
        ExpectSameOrdering(MakeNetwork(n, fixed, links));
    }
}

// Two tiny networks where every degree is n or more: the junction at position n is eliminated first.
TEST(SparseSymmetricSolver, WhenEveryDegreeIsNOrMoreThePositionNIsTaken)
{
    // Junctions 1 and 2 joined, each also to the fixed head 3: degrees 2 and 2, n = 2.
    const PressureNetwork net = MakeNetwork(2, 1, {{1, 2}, {1, 3}, {2, 3}});
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    EXPECT_EQ(solver.Order()[1], 2);
    EXPECT_EQ(solver.Order()[2], 1);
    ExpectSameOrdering(net);
}

TEST(SparseSymmetricSolver, ChainOfJunctionsNeedsNoFillIn)
{
    std::vector<std::pair<int, int>> links;
    for (int i = 1; i < 50; ++i) links.push_back({i, i + 1});
    links.push_back({50, 51});
    const PressureNetwork net = MakeNetwork(50, 1, links);
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    EXPECT_EQ(solver.FillIn(), 0);
    EXPECT_EQ(solver.FactorEntries(), 49);
}

TEST(SparseSymmetricSolver, ParallelLinksShareOneCoefficient)
{
    // 1 = 2 twice, 2 - 3 (fixed head), then 2 = 1 once more the other way round.
    const PressureNetwork net = MakeNetwork(2, 1, {{1, 2}, {1, 2}, {2, 3}, {2, 1}});
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    EXPECT_EQ(solver.CoefficientIndex(1), 1);
    EXPECT_EQ(solver.CoefficientIndex(2), 1);
    EXPECT_EQ(solver.CoefficientIndex(3), 3);
    EXPECT_EQ(solver.CoefficientIndex(4), 1);
    EXPECT_EQ(solver.FactorEntries(), 1);
}

TEST(SparseSymmetricSolver, JunctionJoinedOnlyToFixedHeadsHasAnEmptyColumn)
{
    // Junction 1 between fixed heads 3 and 4; junction 2 joined to fixed head 3 only.
    const PressureNetwork net = MakeNetwork(2, 2, {{3, 1}, {1, 4}, {2, 3}});
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(solver.ColumnStart(j), solver.ColumnStart(j + 1));
}

TEST(SparseSymmetricSolver, NodeWithoutLinkIsUnconnected)
{
    SparseSymmetricSolver solver;
    EXPECT_EQ(solver.BuildStructure(MakeNetwork(3, 1, {{1, 2}, {2, 4}})), kPressureErrorUnconnectedNode);
    EXPECT_EQ(solver.BuildStructure(MakeNetwork(2, 2, {{1, 2}, {2, 4}})), kPressureErrorUnconnectedNode);
    // A link from a junction to itself joins it to nothing.
    EXPECT_EQ(solver.BuildStructure(MakeNetwork(2, 1, {{1, 3}, {2, 2}})), kPressureErrorUnconnectedNode);
}

// A path 1 - 2 - 3 of junctions, 3 also tied to a fixed head. With the matrix
//   | 2 -1  0 |        | 1 |
//   |-1  2 -1 |  x  =  | 0 |
//   | 0 -1  2 |        | 1 |
// the solution is x = (1, 1, 1) (each row: 2 - 1 = 1, -1 + 2 - 1 = 0, -1 + 2 = 1).
TEST(SparseSymmetricSolver, SolvesThePositiveDefiniteSystemOfItsStructure)
{
    const PressureNetwork net = MakeNetwork(3, 1, {{1, 2}, {2, 3}, {3, 4}});
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    std::vector<double> aii(5, 0.0), aij(solver.CoefficientCount() + 1, 0.0), b(5, 0.0);
    const auto& row = solver.Row();
    for (int i = 1; i <= 3; ++i) aii[row[i]] = 2.0;
    aij[solver.CoefficientIndex(1)] = -1.0;
    aij[solver.CoefficientIndex(2)] = -1.0;
    b[row[1]] = 1.0;
    b[row[3]] = 1.0;
    ASSERT_EQ(solver.Solve(3, aii.data(), aij.data(), b.data()), 0);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b[row[i]], 1.0, 1e-12) << i;
}

// Junctions 1 - 2, 1 tied to a fixed head; 2 has the smaller degree and is eliminated first. With
// diagonal 1, 1 and off-diagonal -2: L11 = 1, L21 = -2, and the second pivot 1 - 4 = -3 is negative.
TEST(SparseSymmetricSolver, NonPositivePivotReturnsItsPosition)
{
    const PressureNetwork net = MakeNetwork(2, 1, {{1, 2}, {1, 3}});
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(net), 0);
    ASSERT_EQ(solver.Order()[1], 2);
    std::vector<double> aii{0.0, 1.0, 1.0}, aij(solver.CoefficientCount() + 1, 0.0), b{0.0, 1.0, 1.0};
    aij[solver.CoefficientIndex(1)] = -2.0;
    EXPECT_EQ(solver.Solve(2, aii.data(), aij.data(), b.data()), 2);
    // A pivot that is not a number counts too.
    std::vector<double> nanDiagonal{0.0, std::nan(""), 1.0};
    EXPECT_EQ(solver.Solve(2, nanDiagonal.data(), aij.data(), b.data()), 1);
}

} // namespace

// A structure built before is taken again only for a network whose links join the same nodes. Three
// junctions and a fixed head (4), three links each, so that only the link ends tell them apart:
//   chain 4 - 1 - 2 - 3: the junction pairs 1-2 and 2-3 give two factor entries and no fill-in;
//     junction 3 (degree 1) goes first, then 2, then 1;
//   star 1, 2, 3 each to 4: no junction pairs, no entries;
//   the chain reversed, 4 - 3 - 2 - 1: two entries, junction 1 first, then 2, then 3.
TEST(SparseSymmetricSolver, AStructureIsTakenAgainOnlyForTheSameLinkEnds)
{
    const PressureNetwork chain = MakeNetwork(3, 1, {{4, 1}, {1, 2}, {2, 3}});
    const PressureNetwork star = MakeNetwork(3, 1, {{1, 4}, {2, 4}, {3, 4}});
    const PressureNetwork reversed = MakeNetwork(3, 1, {{4, 3}, {3, 2}, {2, 1}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const PressureNetwork* net : {&chain, &chain, &star, &star, &chain, &reversed}) {
            SparseSymmetricSolver solver;
            ASSERT_EQ(solver.BuildStructure(*net), 0);
            EXPECT_EQ(solver.FactorEntries(), net == &star ? 0 : 2);
            EXPECT_EQ(solver.FillIn(), 0);
            ExpectSameOrdering(*net);
        }
    }
    // The reversed chain: junction 1 (degree 1) is eliminated first, then 2, then 3.
    SparseSymmetricSolver solver;
    ASSERT_EQ(solver.BuildStructure(chain), 0);
    ASSERT_EQ(solver.BuildStructure(reversed), 0);
    EXPECT_EQ(solver.Order()[1], 1);
    EXPECT_EQ(solver.Order()[2], 2);
    EXPECT_EQ(solver.Order()[3], 3);
    // The chain: junction 3 (degree 1) first, then 2, then 1.
    ASSERT_EQ(solver.BuildStructure(chain), 0);
    EXPECT_EQ(solver.Order()[1], 3);
    EXPECT_EQ(solver.Order()[2], 2);
    EXPECT_EQ(solver.Order()[3], 1);
}
