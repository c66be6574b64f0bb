#include "app/StorageRouting.h"

#include "app/EntryChecks.h"

#include <algorithm>
#include <cmath>

namespace {

// Doublings of the search's upper end allowed when the first bracket holds no sign change.
constexpr int kMaxBracketDoublings = 20;

bool SameStrictSign(double u, double v) { return (u > 0.0 && v > 0.0) || (u < 0.0 && v < 0.0); }

// Flow of one part of the section (main channel or an overbank) at the storage routing's Manning
// exponent 0.6667. A part the water does not wet, or without a roughness, passes nothing.
double PartFlow(double area, double perimeter, double n, double slopePercent)
{
    if (!(perimeter > 0.0) || !(n > 0.0)) return 0.0;
    return area * (1.0 / n) * std::pow(area / perimeter, 0.6667) * std::pow(slopePercent / 100.0, 0.5);
}

} // namespace

double StorageRoutingResidual(int method, double inflowEnd, double inflowStart, double outflowStart,
                              double storageStart, CRoutingSection* section, double& storageOut, double x, double k,
                              double m, double a, double b, float length, double slopePercent, float timeStep)
{
    double s = 0.0;
    double outflow = x;
    if (method == 1) {
        outflow = 0.0;
        if (section) {
            double mainArea = 0, leftArea = 0, rightArea = 0, mainPerimeter = 0, leftPerimeter = 0,
                   rightPerimeter = 0, topWidth = 0;
            section->ComputeSubsectionGeometry(x, mainArea, leftArea, rightArea, mainPerimeter, leftPerimeter,
                                               rightPerimeter, topWidth);
            s = (mainArea + leftArea + rightArea) * length;
            outflow = PartFlow(mainArea, mainPerimeter, TextToDouble(section->GetMainManningText()), slopePercent) +
                      PartFlow(leftArea, leftPerimeter, TextToDouble(section->GetLeftManningText()), slopePercent) +
                      PartFlow(rightArea, rightPerimeter, TextToDouble(section->GetRightManningText()), slopePercent);
        }
    } else if (method == 3) {
        // Q = a (S / L)^b. Without a positive a and b the relation holds no water.
        if (a > 0.0 && b > 0.0) s = length * std::pow(a, -1.0 / b) * std::pow(x, 1.0 / b);
    } else {
        // Methods 2, 6 and 7; any other code is routed the same way.
        s = k * std::pow(x, m);
    }
    storageOut = s;
    return s - storageStart - ((inflowStart + inflowEnd) / 2.0 - (outflowStart + outflow) / 2.0) * timeStep * 60.0;
}

double SolveStorageRoutingStep(int method, float timeStep, double inflowEnd, double inflowStart, double outflowStart,
                               double& storage, CRoutingSection* section, double k, double m,
                               const std::string& textA, const std::string& textB, float length,
                               double slopePercent, double flowUpperBound)
{
    // The level method cannot work without its section: nothing flows and nothing is stored.
    if (method == 1 && !section) return 0.0;

    double a = 0.0;
    double b = 0.0;
    if (method == 3) {
        a = TextToDouble(textA);
        b = TextToDouble(textB);
    }
    const double storageStart = storage;
    double storageOut = storageStart;
    auto residual = [&](double x) {
        return StorageRoutingResidual(method, inflowEnd, inflowStart, outflowStart, storageStart, section, storageOut,
                                      x, k, m, a, b, length, slopePercent, timeStep);
    };

    double lower = 0.0;
    double upper = 0.0;
    double first = 0.0;
    double tol = 0.0001;
    if (method == 1) {
        lower = section->GetBedLevel();
        upper = lower + 30.0;
        first = lower + 0.1;
        tol = timeStep < 0.2f ? 0.001 * timeStep / 0.2 : 0.001;
    } else {
        upper = flowUpperBound >= 0.0 ? flowUpperBound : 0.0;
        first = upper / 50.0;
    }

    double fa = residual(lower);
    double fc = residual(upper);
    // A bracket without a sign change whose upper end lies nearer the root than its lower end does
    // not reach the solution: widen it upwards, a bounded number of times, before the search.
    for (int doubling = 0; doubling < kMaxBracketDoublings && SameStrictSign(fa, fc) && std::fabs(fc) <= std::fabs(fa);
         ++doubling) {
        double width = upper - lower;
        upper = lower + (width > 0.0 ? 2.0 * width : 1.0);
        fc = residual(upper);
    }
    double fb = residual(first);

    double c = upper;
    double d = first - lower;
    double e = d;
    double bestX = first;
    double lowX = lower;
    bool converged = false;
    for (int counter = 1; counter < 40; ++counter) {
        if (SameStrictSign(fb, fc)) {
            c = lowX;
            fc = fa;
            d = e = bestX - lowX;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            lowX = bestX;
            bestX = c;
            c = lowX;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double tol1 = (6e-8 * std::fabs(bestX) + tol / 2.0) / 4.0;
        double xm = (c - bestX) / 2.0;
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            converged = true;
            break;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double s = fb / fa;
            double p = 0.0;
            double q = 0.0;
            if (lowX == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                double qq = fa / fc;
                double r = fb / fc;
                p = s * (2.0 * xm * qq * (qq - r) - (bestX - lowX) * (r - 1.0));
                q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        lowX = bestX;
        fa = fb;
        if (std::fabs(d) > tol1)
            bestX += d;
        else
            bestX += xm > 0.0 ? tol1 : -tol1;
        fb = residual(bestX);
    }

    // On convergence the best point may be an earlier one: evaluate it again so that the storage
    // belongs to it. Otherwise the last evaluation was at the last estimate.
    if (converged) residual(bestX);
    storage = storageOut;
    if (method == 1) return section->ComputeManningFlow(bestX, slopePercent / 100.0);
    return bestX;
}
