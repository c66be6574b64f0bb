/*
 * Solves a looped pipe network for heads and flows by Newton's method. Solve builds the sparse
 * structure, sizes the arrays and prepares the link constants, in that order, and then repeats
 * trials. In a trial Assemble turns the current flows and heads into a linear system, the sparse
 * solver puts the new heads into m_F, and UpdateFlows corrects the flows from them. m_P and m_Y
 * carry the linearised link laws from Assemble to UpdateFlows, so the two must run as a pair.
 * Flows, heads and link statuses live in the network itself and carry over from trial to trial.
 */
#include "solvers/GradientSolution.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.141592654;
constexpr double kMinorLossFactor = 0.02517;   // 8 / (pi^2 x 32.2): K V^2/2g = K x 0.02517 / D^4 x Q^2
constexpr double kBig = 1e8;                   // weight that holds an active valve's upstream head
constexpr double kClosedCoefficient = 1e-8;    // P of a closed link
constexpr double kValveResistance = 1e-8;
constexpr double kHeadTolerance = 0.001;       // ft, valve status
constexpr double kFlowTolerance = 0.001;       // cfs, valve status
constexpr float kClosedFlow = 1e-6f;           // cfs, flow given to a link that closes
constexpr double kStartRelativeError = 999999.0;

bool IsClosed(std::uint8_t status) { return status <= kLinkClosed; }

} // namespace

// A direct-mapped cache: the multiplication scrambles the float's bits and the top 6 bits of the
// product pick one of 64 entries, so 1.0f lands in entry 25. Two inputs that share an entry simply
// replace each other, which costs a recomputation but never gives a wrong value.
double GradientSolution::PowerMemo::Of(float x)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    Entry& entry = m_Entries[(bits * 2654435761u) >> (32 - kEntryBits)];
    // m_Known is needed because the bits of 0.0f are 0, the same as in an entry not yet used.
    if (!entry.m_Known || entry.m_Bits != bits) {
        entry.m_Known = true;
        entry.m_Bits = bits;
        entry.m_Value = m_Power(static_cast<double>(x));
    }
    return entry.m_Value;
}

void GradientSolution::InitialiseLinks()
{
    PressureNetwork& net = m_Network;
    m_Exponent = net.m_Formula == kHazenWilliams ? 1.85 : 2.0;
    // Once per solution, not once per link.
    m_RQtol = net.m_RQtol / m_Exponent;
    for (int k = 1; k <= net.m_Links; ++k) {
        const double d = net.m_D[k];
        const double area = kPi * d * d / 4.0;
        // The coefficient replaces the K it is computed from, so a second call on the same loaded
        // network would scale it twice. With K = 0.5 and D = 1 ft it becomes 0.012585, a loss of
        // about 0.05 ft at 2 cfs.
        net.m_Km[k] = NarrowToFloat(net.m_Km[k] * kMinorLossFactor / m_DiameterPower4.Of(net.m_D[k]));
        // A valve's m_Kc holds its level setting, not a roughness, so it must not reach the
        // friction formulas below. The tiny fixed resistance leaves an open valve with little more
        // than its minor loss.
        if (net.m_Type[k] == kControlValve) {
            net.m_R[k] = static_cast<float>(kValveResistance);
            net.m_Q[k] = NarrowToFloat(area);
            continue;
        }
        // The lower bound keeps the resistance above zero for a pipe loaded with length 0.
        const double length = std::max(static_cast<double>(net.m_L[k]), 0.1 * d);
        const double kc = net.m_Kc[k];
        double r = 0.0;
        switch (net.m_Formula) {
        case kHazenWilliams:
            r = 4.72 * length / m_RoughnessPower185.Of(net.m_Kc[k]) / m_DiameterPower487.Of(net.m_D[k]);
            break;
        case kDarcyWeisbach:
            // The friction factor multiplies this in every trial.
            r = 0.5 * length / 32.2 / d / (area * area);
            break;
        default: {
            // Manning's law solved for the head loss: term is n / (1.49 A), and the loss is L x
            // term^2 x R^-1.333 x Q^2. For L = 100, n = 0.013 and d = 1 ft, r is about 0.078.
            const double term = 4.0 * kc / (4.68097305446 * d * d); // 4.68097305446 = 1.49 pi
            r = length * term * term * m_RadiusPowerManning.Of(net.m_D[k]);
            break;
        }
        }
        net.m_R[k] = NarrowToFloat(r);
        net.m_Q[k] = NarrowToFloat(area); // 1 ft/s
    }
}

double GradientSolution::FrictionFactor(int k) const
{
    const PressureNetwork& net = m_Network;
    if (net.m_Type[k] == kControlValve) return 1.0;
    if (net.m_L[k] < 0.5) return 0.018; // pipes loaded with length 0
    const double d = net.m_D[k];
    // Reynolds number V d / viscosity written with the flow: 4 / pi = 1.27324.
    const double re = std::fabs(net.m_Q[k]) * 1.27324 / (d * net.m_Viscosity);
    if (re > 2000.0) {
        // An explicit approximation of the Colebrook-White equation: the inner logarithm stands in
        // for the unknown friction factor, so no iteration is needed. The roughness must be in the
        // same unit as the diameter.
        const double relative = net.m_Kc[k] / (3.7 * d);
        const double inner = std::log10(relative + 13.0 / re);
        const double term = -2.0 * std::log10(relative - (5.02 / re) * inner);
        return 1.0 / (term * term);
    }
    // Laminar flow. Below a Reynolds number of 8 the factor stays at 64 / 8 = 8, which joins on
    // without a step and avoids dividing by zero at zero flow.
    if (re > 8.0) return 64.0 / re;
    return 8.0;
}

// Linearises the link's head loss h(Q) at its current flow: m_P is the inverse of the slope dh/dQ,
// and m_Y is h times m_P with the sign of the flow. With r = 2, no minor loss, exponent 2 and Q =
// 3, h is 18 and the slope 12, giving P = 0.0833 and Y = 1.5.
void GradientSolution::ComputePipeCoefficients(int k)
{
    const PressureNetwork& net = m_Network;
    const double flow = net.m_Q[k];
    // With Y equal to the flow, an unrelaxed correction leaves only P x dh, practically zero. The
    // link keeps a tiny coefficient, so its nodes stay coupled in the matrix.
    if (IsClosed(net.m_Status[k])) {
        m_P[k] = static_cast<float>(kClosedCoefficient);
        m_Y[k] = net.m_Q[k];
        return;
    }
    const double q = std::fabs(flow);
    double r = net.m_R[k];
    if (net.m_Formula == kDarcyWeisbach) r *= FrictionFactor(k);
    const double km = net.m_Km[k];
    // Near zero flow the slope of the loss curve vanishes and its inverse would grow without
    // limit. A straight line of slope m_RQtol replaces the curve there, which also covers a flow
    // of exactly zero.
    if (m_RQtol > (km + r) * q) {
        m_P[k] = NarrowToFloat(1.0 / m_RQtol);
        m_Y[k] = NarrowToFloat(flow / m_Exponent);
        return;
    }
    // The flows are single precision, so q * q is exact in double, and so is the power 2 of the
    // library's pow, whose error stays below one unit in the last place: the product is the same
    // number, without the call.
    double h = 0.0;
    if (net.m_Formula == kDarcyWeisbach)
        h = r * q * q;
    else
        h = m_Exponent == 2.0 ? r * (q * q) : r * std::pow(q, m_Exponent);
    double p;
    double y;
    if (km > 0.0) {
        p = flow / (2.0 * km * q * q + m_Exponent * h);
        y = p * (km * q * q + h);
    } else {
        p = flow / (m_Exponent * h);
        y = p * h;
    }
    m_P[k] = NarrowToFloat(std::fabs(p));
    m_Y[k] = NarrowToFloat(y);
}

void GradientSolution::SetValveStatus(int valve, int trial)
{
    // Chooses the valve's status from the heads and flow of the previous trial. The tests overlap,
    // so their order matters: an open valve whose upstream head is below the set level turns
    // active, while one that is already active closes.
    PressureNetwork& net = m_Network;
    const int k = net.m_ValveLink[valve];
    const int n1 = net.m_N1[k];
    const int n2 = net.m_N2[k];
    const std::uint8_t old = net.m_Status[k];
    std::uint8_t status = old;
    // The first trial of a round has no solved heads to judge by, so the valve starts open.
    if (trial == 1) {
        status = kLinkOpen;
    } else {
        const double hset = static_cast<double>(net.m_Elevation[net.m_ValveNode[valve]]) + net.m_Kc[k];
        const double h1 = net.m_H[n1];
        const double h2 = net.m_H[n2];
        const double q = net.m_Q[k];
        const bool open = old == kLinkOpen;
        // A nearly still open valve stays open whatever the heads say, because this test comes
        // first.
        if (open && std::fabs(q) <= kFlowTolerance)
            status = kLinkOpen;
        else if (open && h1 < hset - kHeadTolerance)
            status = kLinkActive;
        else if ((open && q < kFlowTolerance) || h1 < hset - kHeadTolerance)
            status = kLinkClosed;
        else if (h2 > hset + kHeadTolerance && std::fabs(h1 - hset) < kHeadTolerance && q > 0.0)
            status = kLinkOpen;
        else if (h2 > h1 + kHeadTolerance)
            status = kLinkClosed;
        else if (h2 > hset + kHeadTolerance || h1 > hset + kHeadTolerance)
            status = kLinkOpen;
        else if (q < kFlowTolerance && h1 < hset - kHeadTolerance)
            status = kLinkClosed;
        else
            status = kLinkActive;
    }
    net.m_Status[k] = status;
    // Only a valve that has just closed gets the token flow; otherwise its last open flow would
    // still count as passing through.
    if (status == kLinkClosed && !IsClosed(old)) net.m_Q[k] = kClosedFlow;
}

// Builds one equation per junction. m_X collects the net inflow of each node from the pipes, less
// its demand, and is added to the right-hand side together with the Y terms. The valves must come
// last, as an active valve reads the finished imbalance of its upstream node.
void GradientSolution::Assemble(int trial)
{
    PressureNetwork& net = m_Network;
    const std::vector<int>& row = m_Sparse.Row();
    std::fill(m_Aii.begin(), m_Aii.end(), 0.0);
    std::fill(m_Aij.begin(), m_Aij.end(), 0.0);
    std::fill(m_F.begin(), m_F.end(), 0.0);
    std::fill(m_X.begin(), m_X.end(), 0.0f);

    for (int k = 1; k <= net.m_Links; ++k) {
        if (net.m_Type[k] == kControlValve) continue;
        ComputePipeCoefficients(k);
        const int n1 = net.m_N1[k];
        const int n2 = net.m_N2[k];
        const double p = m_P[k];
        const double y = m_Y[k];
        m_X[n1] -= net.m_Q[k];
        m_X[n2] += net.m_Q[k];
        m_Aij[m_Sparse.CoefficientIndex(k)] -= p;
        // A junction's head is unknown and goes into the diagonal. A fixed head is known, so its
        // product with p moves to the right-hand side of the node at the other end.
        if (net.IsJunction(n1)) {
            m_Aii[row[n1]] += p;
            m_F[row[n1]] += y;
        } else {
            m_F[row[n2]] += p * net.m_H[n1];
        }
        if (net.IsJunction(n2)) {
            m_Aii[row[n2]] += p;
            m_F[row[n2]] -= y;
        } else {
            m_F[row[n1]] += p * net.m_H[n2];
        }
    }

    for (int i = 1; i <= net.m_Junctions; ++i) {
        m_X[i] -= net.m_Demand[i];
        m_F[row[i]] += m_X[i];
    }

    for (int v = 1; v <= net.m_Valves; ++v) {
        SetValveStatus(v, trial);
        const int k = net.m_ValveLink[v];
        const int n1 = net.m_N1[k];
        const int n2 = net.m_N2[k];
        if (net.m_Status[k] == kLinkActive) {
            // The valve holds its upstream head at the set level and passes on the upstream node's
            // flow imbalance.
            const double hset = static_cast<double>(net.m_Elevation[net.m_ValveNode[v]]) + net.m_Kc[k];
            // With P = 0 the heads have no part in the flow correction, and Y alone makes the new
            // flow equal to the upstream imbalance. For Q = 0.3 and an imbalance of 0.4, Y is -0.1
            // and the unrelaxed new flow is 0.4.
            m_P[k] = 0.0f;
            m_Y[k] = NarrowToFloat(static_cast<double>(net.m_Q[k]) - m_X[n1]);
            // The large weight on both sides swamps the other terms of the row, so the solved head
            // comes out at practically hset.
            m_F[row[n1]] += hset * kBig;
            m_Aii[row[n1]] += kBig;
            if (m_X[n1] > 0.0f) m_F[row[n2]] += m_X[n1];
        } else {
            ComputePipeCoefficients(k);
            const double p = m_P[k];
            // Valve flows were left out of m_X in the pipe loop, so the flow is subtracted here,
            // together with Y.
            const double excess = static_cast<double>(m_Y[k]) - net.m_Q[k];
            m_Aij[m_Sparse.CoefficientIndex(k)] -= p;
            m_Aii[row[n1]] += p;
            m_Aii[row[n2]] += p;
            m_F[row[n1]] += excess;
            m_F[row[n2]] -= excess;
        }
    }
}

// Corrects the flows with the new heads and returns the sum of changes relative to the sum of
// flows, the measure that the convergence test uses.
double GradientSolution::UpdateFlows(double relaxation)
{
    PressureNetwork& net = m_Network;
    double changed = 0.0;
    double total = 0.0;
    for (int k = 1; k <= net.m_Links; ++k) {
        const double dh = net.m_H[net.m_N1[k]] - net.m_H[net.m_N2[k]];
        const double dq = (m_Y[k] - m_P[k] * dh) * relaxation;
        net.m_Q[k] = NarrowToFloat(net.m_Q[k] - dq);
        const double d = net.m_D[k];
        // Changes below 0.001 ft/s are applied but not counted, so slow drift in wide pipes can't
        // hold up convergence. In a 1 ft pipe the limit is about 0.00079 cfs.
        if (std::fabs(dq) * 4.0 / (3.14159 * d * d) > 0.001) changed += std::fabs(dq);
        total += std::fabs(net.m_Q[k]);
    }
    if (total == 0.0) total = 1e-5;
    return changed / total;
}

// Opens or closes the check-valve pipes and reports whether one changed. A change makes the solved
// heads out of date, so the caller must go on with further trials.
bool GradientSolution::CheckLinkStatus()
{
    PressureNetwork& net = m_Network;
    bool changed = false;
    for (int k = 1; k <= net.m_Links; ++k) {
        if (net.m_Type[k] != kCheckValvePipe) continue;
        const std::uint8_t old = net.m_Status[k];
        std::uint8_t status = old;
        if (status == kLinkTempClosedHead || status == kLinkTempClosed) status = kLinkOpen;
        const double dh = net.m_H[net.m_N1[k]] - net.m_H[net.m_N2[k]];
        const double d = net.m_D[k];
        const double q = net.m_Q[k];
        if (dh > 0.1)
            status = kLinkOpen;
        else if (dh < 0.0 && status == kLinkOpen && q / 3.1417 / (d * d) * 4.0 < -0.01)
            status = kLinkClosed;
        // Comes last so that backward flow closes the pipe even where the head difference has just
        // opened it.
        if (q < 0.0) status = kLinkClosed;
        if (status == old) continue;
        changed = true;
        net.m_Status[k] = status;
        if (status == kLinkClosed)
            net.m_Q[k] = kClosedFlow;
        else if (IsClosed(old))
            net.m_Q[k] = NarrowToFloat(0.62834 * d * d / 4.0); // 0.2 ft/s
    }
    return changed;
}

int GradientSolution::Allocate()
{
    const PressureNetwork& net = m_Network;
    try {
        // Nodes and links count from 1, so the arrays have one slot more and slot 0 stays unused.
        // The coefficient count is known only after BuildStructure.
        m_Aii.assign(net.m_Nodes + 1, 0.0);
        m_Aij.assign(m_Sparse.CoefficientCount() + 1, 0.0);
        m_F.assign(net.m_Nodes + 1, 0.0);
        m_X.assign(std::max({net.m_Nodes + 1, net.m_Links + 1, 7}), 0.0f);
        m_P.assign(net.m_Links + 1, 0.0f);
        m_Y.assign(net.m_Links + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        return kPressureErrorSolutionArrays;
    }
    return 0;
}

int GradientSolution::Solve(PressureSolutionStats* stats)
{
    PressureNetwork& net = m_Network;
    if (const int error = m_Sparse.BuildStructure(net)) return error;
    if (const int error = Allocate()) return error;
    InitialiseLinks();
    // Filled before the trials, so these counts are available even when a singular matrix ends the
    // solve early. The convergence fields are written only at the end.
    if (stats) {
        stats->m_Junctions = net.m_Junctions;
        stats->m_FactorEntries = m_Sparse.FactorEntries();
        stats->m_FillIn = m_Sparse.FillIn();
    }

    const int n = net.m_Junctions;
    // Row gives the matrix row of a node and Order the node of a row; the results in m_F are in
    // row order.
    const std::vector<int>& row = m_Sparse.Row();
    const std::vector<int>& order = m_Sparse.Order();
    double relativeError = kStartRelativeError;
    double relaxation = 1.0;     // a
    double baseRelaxation = 1.0; // b
    int lastCheckTrial = 0;
    int rises = 0;
    int trialsMade = 0;
    bool converged = false;

    // Each round runs up to m_MaxTrials trials and goes on from the flows the last one left. The
    // base relaxation goes 1.0, 0.75, 0.5, 0.25, so there are at most four rounds.
    for (;;) {
        relativeError = kStartRelativeError;
        bool skipTest = false;
        int trial = 1;
        for (; trial <= net.m_MaxTrials; ++trial) {
            const double previousError = relativeError;
            Assemble(trial);
            const int pivot = m_Sparse.Solve(n, m_Aii.data(), m_Aij.data(), m_F.data());
            if (pivot != 0) return net.m_NodeId[order[pivot]];
            for (int i = 1; i <= n; ++i) {
                // A head that is not a finite number came through a pivot that was not truly positive.
                if (!std::isfinite(m_F[row[i]])) return net.m_NodeId[i];
                net.m_H[i] = m_F[row[i]];
            }
            relativeError = UpdateFlows(relaxation);
            ++trialsMade;

            // Convergence test, from trial 4 on and not right after a status change it found.
            bool statusChanged = false;
            if (trial >= 4 && !skipTest && relativeError <= net.m_Hacc) {
                if (!CheckLinkStatus()) {
                    converged = true;
                    break;
                }
                statusChanged = true;
                lastCheckTrial = trial;
            }
            skipTest = statusChanged;

            // Periodic status check, every m_CheckFreq trials while the error is small enough.
            if (trial <= net.m_MaxCheck && trial == lastCheckTrial + net.m_CheckFreq) {
                if (relativeError < 20.0 * net.m_Hacc && CheckLinkStatus()) {
                    relaxation = baseRelaxation;
                    rises = 0;
                }
                lastCheckTrial = trial;
            }

            // A solution whose error keeps rising takes the base relaxation.
            if (trial >= 11) {
                if (relativeError > previousError) ++rises;
                if (rises > 8) relaxation = baseRelaxation;
            }
        }
        // Converging only at the last trial counts as not converging.
        if (converged && trial < net.m_MaxTrials) break;
        converged = false;
        if (baseRelaxation <= 0.25) break;
        baseRelaxation -= 0.25;
    }

    if (stats) {
        stats->m_Converged = converged;
        stats->m_Trials = trialsMade;
        stats->m_Relaxation = baseRelaxation;
        stats->m_RelativeError = relativeError;
    }
    return 0;
}
