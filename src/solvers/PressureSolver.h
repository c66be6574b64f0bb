#pragma once
// The pressure-network solver of the basic hydraulic model: the steady heads and flows of one network
// of junctions, fixed heads, pipes (some with check valves) and one-way control valves, by the
// gradient method (solvers/GradientSolution.h) on a sparse symmetric system
// (solvers/SparseSymmetricSolver.h).
//
// One call of SolvePressureNetwork takes the record lists of solvers/Globals.h, loads them into a
// PressureNetwork, solves one single period and hands the flows and heads back. All state lives in
// the call: every call starts from the default options. Inside, the solver works in feet, cubic feet
// per second and seconds; it converts at its boundary with 0.3048 m per ft, 28.32 L/s per cfs and
// 304.8 mm per ft.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// The solver keeps flows, link values and node elevations in single precision: a value beyond the
// float range becomes infinite instead of undefined.
inline float NarrowToFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Head-loss formula codes.
inline constexpr std::uint8_t kHazenWilliams = 0;
inline constexpr std::uint8_t kDarcyWeisbach = 1;
inline constexpr std::uint8_t kChezyManning = 2;

// Error codes of SolvePressureNetwork. Any other non-zero code is the record id of the node at which
// the equations became singular.
inline constexpr int kPressureErrorArrays = 101;          // an array of the solver could not be allocated
inline constexpr int kPressureErrorSolutionArrays = 102;  // an array of the hydraulic or sparse solution could not be allocated
inline constexpr int kPressureErrorUnconnectedNode = 200; // a node has no link at all
inline constexpr int kPressureErrorNoFixedHead = 211;     // the network has no fixed-head node
// A node record's id belongs to no role of a pressure number from 1 to kPressureNumberLimit - 1: the
// network needs pressure numbers of kPressureNumberLimit or more, whose ids would collide between
// roles. Negative, so that it never names a node.
inline constexpr int kPressureErrorNumberLimit = -1;
// The call cannot be carried out as given: an unknown head-loss formula code, a result array too short
// for the ids it must receive, or a loaded pipe or valve whose values are not finite or whose diameter
// is not above 0.
inline constexpr int kPressureErrorBadInput = -2;

// The message for kPressureErrorNumberLimit ("%d" takes kPressureNumberLimit - 1).
inline constexpr const char* kPressureNumberLimitMessage =
    "The pressure network of this time step needs more than %d nodes under pressure; the basic model "
    "cannot solve it.";

// Link types.
inline constexpr std::uint8_t kCheckValvePipe = 0;
inline constexpr std::uint8_t kPlainPipe = 1;
inline constexpr std::uint8_t kControlValve = 4;

// Link states. 0 and 1 are temporary closed states, treated as closed.
inline constexpr std::uint8_t kLinkTempClosedHead = 0;
inline constexpr std::uint8_t kLinkTempClosed = 1;
inline constexpr std::uint8_t kLinkClosed = 2;
inline constexpr std::uint8_t kLinkOpen = 3;
inline constexpr std::uint8_t kLinkActive = 4;

// Which record list a link was loaded from.
enum class PressureLinkSource : std::uint8_t { Pipes, Pipes2, Pipes3, Valves };

// How one solution went, for the caller that wants to know.
struct PressureSolutionStats {
    // False when no trial loop converged, with any relaxation: the flows and heads handed back are
    // then those of the last trial.
    bool m_Converged = false;
    int m_Trials = 0;           // trials made, over every relaxation
    double m_Relaxation = 1.0;  // base relaxation of the last trial loop: 1.0, 0.75, 0.5 or 0.25
    double m_RelativeError = 0.0; // relative flow change of the last trial
    int m_Junctions = 0;        // unknowns of the linear system
    int m_FactorEntries = 0;    // off-diagonal entries of the Cholesky factor
    int m_FillIn = 0;           // of these, the entries that no link gives
};

// The loaded network, its options and the solution, in the solver's internal units once converted.
// Nodes 1 .. m_Junctions are the junctions in loading order, the fixed heads follow at m_Junctions + 1 ..
// m_Nodes; links 1 .. m_Links in loading order; index 0 of every array is unused.
//
// One single period is solved, without water quality and without reports: the network carries no
// reaction coefficients, initial qualities, report flags or time-step options, and its one demand
// pattern is the multiplier 1.0.
struct PressureNetwork {
    // Counts.
    int m_Nodes = 0;
    int m_Junctions = 0;
    int m_FixedHeads = 0;
    int m_Links = 0;
    int m_Pipes = 0;
    int m_Valves = 0;
    int m_ListJunctions = 0; // junction count of the lists: fixed heads are placed after it

    // Nodes.
    std::vector<std::int32_t> m_NodeId;
    std::vector<float> m_Elevation;   // ft (m until converted)
    std::vector<float> m_BaseDemand;  // cfs (L/s until converted)
    std::vector<float> m_Demand;      // demand of the period: the base demand times the one multiplier 1.0
    std::vector<double> m_H;          // head, ft
    // Fixed heads: the node index of each. Their surface area is always 0, which makes each a
    // reservoir whose head never changes.
    std::vector<int> m_FixedHeadNode;

    // Links.
    std::vector<std::int32_t> m_LinkId;
    std::vector<int> m_N1;
    std::vector<int> m_N2;
    std::vector<std::uint8_t> m_Type;
    std::vector<std::uint8_t> m_Status;
    std::vector<PressureLinkSource> m_Source;
    std::vector<float> m_D;  // diameter, ft
    std::vector<float> m_L;  // length, ft
    std::vector<float> m_Kc; // roughness (ft under Darcy-Weisbach) or a valve's setting (ft)
    std::vector<float> m_Km; // minor-loss coefficient; K x 0.02517 / D^4 once the solution starts
    std::vector<float> m_R;  // resistance
    std::vector<float> m_Q;  // flow, cfs
    // Valves: the link index of each and the node whose elevation its setting refers to.
    std::vector<int> m_ValveLink;
    std::vector<int> m_ValveNode;

    // Options, set to their defaults on every call.
    std::uint8_t m_Formula = kDarcyWeisbach;
    int m_MaxTrials = 250;
    double m_Hacc = 0.001;     // accuracy: relative flow change at convergence
    double m_RQtol = 1e-7;     // relative flow tolerance of the low-flow linearisation
    int m_CheckFreq = 12;      // trials between periodic status checks
    int m_MaxCheck = 120;      // last trial with periodic status checks
    double m_SpGrav = 1.0;
    double m_Viscosity = 0.0;  // kinematic viscosity, ft2/s once converted

    bool IsJunction(int node) const { return node >= 1 && node <= m_Junctions; }
    // Back to a new network's counts and options; the arrays keep their memory for the next load.
    void ResetKeepingArrays();
};

// Solves the network of the record lists. On success (0) sets, in L/s and m:
//   linkFlows[id] for every link of g_PressurePipes with id below 50 000 (the outlet pipes' first
//   barrels), twinFlows[id - 400 000] for every link of g_PressurePipes with id 400 001 .. 419 999
//   (the twin pipes' first barrels), nodeHeads[id] for every node with id below 50 000;
// other entries are left untouched. The caller sizes the arrays by its highest pressure number + 1. On
// failure returns the error code and leaves the arrays untouched. stats, when given, tells how the
// solution went (also whether it converged, which is no error).
int SolvePressureNetwork(std::span<float> linkFlows, std::span<float> twinFlows, std::span<float> nodeHeads,
                         std::uint8_t headLossFormula, PressureSolutionStats* stats = nullptr);

// Empties the seven record lists. The basic model's step calls it right after every
// solver call, whatever the result.
void EmptyPressureRecords();

// The steps of SolvePressureNetwork, for its tests.

// Sets the counts from the list lengths (nodes = junctions + fixed heads, links = the three pipe lists
// + valves). Returns kPressureErrorNoFixedHead when there is no fixed head, else 0.
int CountPressureNetwork(PressureNetwork& network);

// Sizes every array by its count + 1, zero-filled. Returns kPressureErrorArrays when memory runs out.
int AllocatePressureNetwork(PressureNetwork& network);

// Checks the node ids against the numbering (kPressureErrorNumberLimit), then zeroes the counts and
// adds the records in the order junctions, fixed heads, demands, g_PressurePipes, g_PressurePipes2,
// g_PressurePipes3, valves, skipping records that name unknown nodes. Values stay in the records'
// units (m, mm, L/s). Returns kPressureErrorBadInput for a loaded link that cannot be computed.
int LoadPressureNetwork(PressureNetwork& network);

// Converts the loaded values to the solver's units (ft, cfs).
void ConvertPressureNetworkUnits(PressureNetwork& network);
