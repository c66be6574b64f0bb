#include "app/Numeric.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// The interval [i - 1, i] that the table search gives x: the first inner point beyond x, or the
// last interval. Rising tables when the last x is above the first, falling ones otherwise.
template <typename T>
int FindInterval(T x, const T* xs, int n)
{
    if (xs[n - 1] > xs[0]) {
        for (int i = 1; i < n - 1; ++i)
            if (x < xs[i]) return i;
    } else {
        for (int i = 1; i < n - 1; ++i)
            if (x > xs[i]) return i;
    }
    return n - 1;
}

template <typename T>
T InterpolateLinear(T x, const T* xs, const T* ys, int n)
{
    if (n == 1) return ys[0];
    int i = FindInterval(x, xs, n);
    T dx = xs[i] - xs[i - 1];
    if (std::fabs(dx) < 0.00001) return ys[i - 1];
    return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / dx;
}

// One line of an IFD text table: its duration and its value.
struct IfdLine {
    double duration = 0.0;
    double value = 0.0;
};

// Reads the lines of an IFD text table one at a time. Lines end at "\r" or "\n"; empty lines between
// them do not count.
class IfdLineReader {
public:
    explicit IfdLineReader(const std::string& table) : m_Text(table) {}

    bool Next(IfdLine& line)
    {
        SkipLineEnds();
        if (m_Position >= m_Text.size()) return false;
        size_t end = m_Text.find_first_of("\r\n", m_Position);
        if (end == std::string::npos) end = m_Text.size();
        std::string text = m_Text.substr(m_Position, end - m_Position);
        m_Position = end;
        const char* rest = nullptr;
        line.duration = TextToDouble(text.c_str(), &rest);
        line.value = TextToDouble(rest, nullptr);
        return true;
    }

private:
    void SkipLineEnds()
    {
        while (m_Position < m_Text.size() && (m_Text[m_Position] == '\r' || m_Text[m_Position] == '\n'))
            ++m_Position;
    }

    const std::string& m_Text;
    size_t m_Position = 0;
};

} // namespace

float InterpolateTable(float x, const float* xs, const float* ys, int n)
{
    if (n <= 0) return -999.0f;
    return InterpolateLinear(x, xs, ys, n);
}

double InterpolateTableDouble(double x, const double* xs, const double* ys, int n)
{
    if (n <= 0) return -999.0;
    return InterpolateLinear(x, xs, ys, n);
}

double InterpolateLogLog(double x, const double* xs, const double* ys, int n)
{
    if (n <= 0) return -999.0;
    if (n == 1) return ys[0];
    int i = FindInterval(x, xs, n);
    if (std::fabs(xs[i] - xs[i - 1]) < 0.00001) return ys[i - 1];
    double lx = std::log10(x);
    double lx0 = std::log10(xs[i - 1]);
    double lx1 = std::log10(xs[i]);
    double ly0 = std::log10(ys[i - 1]);
    double ly1 = std::log10(ys[i]);
    return std::pow(10.0, ly0 + (ly1 - ly0) * (lx - lx0) / (lx1 - lx0));
}

float InterpolateTwoPoints(float x, float yA, float xA, float yB, float xB)
{
    if (std::fabs(xB - xA) < 1e-12) return (yA + yB) / 2.0f;
    return yA + (x - xA) * (yB - yA) / (xB - xA);
}

float InterpolateUniformTable(float x, const float* values, float step)
{
    // A table without a step has only its first value.
    if (!(step > 0.0f)) return values[0];
    float position = x / step;
    int k = position > 0.0f ? static_cast<int>(position) : 0;
    return values[k] + (x - static_cast<float>(k) * step) * (values[k + 1] - values[k]) / step;
}

double InterpolateIfdTableText(const std::string& table, double duration)
{
    double d = std::min(duration, 4320.0);
    IfdLineReader reader(table);
    IfdLine kept[3];
    if (!reader.Next(kept[0])) return -1.0;
    if (d < 5.0) return kept[0].value;
    if (!reader.Next(kept[1])) return -1.0;
    if (!reader.Next(kept[2])) return -1.0;

    // Keep the last three lines read; stop at the end of the table or once the midpoint of the last
    // two durations lies beyond the duration sought.
    IfdLine line;
    while ((kept[1].duration + kept[2].duration) / 2.0 <= d && reader.Next(line)) {
        kept[0] = kept[1];
        kept[1] = kept[2];
        kept[2] = line;
    }

    // The parabola through the three lines in log10(duration) - log10(value) space. Lines that give
    // no such parabola (a repeated duration, a duration or value that is not positive) make the
    // table unusable, as a table that is too short does.
    for (const IfdLine& k : kept)
        if (!(k.duration > 0.0) || !(k.value > 0.0)) return -1.0;
    double x0 = std::log10(kept[0].duration), x1 = std::log10(kept[1].duration), x2 = std::log10(kept[2].duration);
    if (x0 == x1 || x1 == x2 || x0 == x2) return -1.0;
    double y0 = std::log10(kept[0].value), y1 = std::log10(kept[1].value), y2 = std::log10(kept[2].value);
    double x = std::log10(d);
    double y = y0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) + y1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
               y2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    double v = std::pow(10.0, y);
    if (v < 100.0) v = std::floor(10.0 * v + 0.5) / 10.0;
    return v;
}

bool SectionTablesExtrapolate() { return g_ExtrapolateSections != 0; }

float FitQuadraticThroughPoints(const float xs[3], const float ys[3], float x)
{
    float x0 = xs[0], x1 = xs[1], x2 = xs[2];
    float y0 = ys[0], y1 = ys[1], y2 = ys[2];
    if (x0 == x1 && x1 == x2) return 0.0f;
    float g = 0.0f;
    float f = 0.0f;
    if (x1 == x2) {
        g = (y1 - y0) / (x1 - x0);
    } else if (x0 == x1) {
        // The first two points coincide: the straight line through the last two.
        return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
    } else {
        float d1 = x1 - x0;
        float d2 = x2 - x0;
        g = ((y1 - y0) * d2 * d2 - (y2 - y0) * d1 * d1) / (d2 * d1 * d2 - d2 * d1 * d1);
        f = ((y1 - y0) - d1 * g) / (d1 * d1);
    }
    float t = x - x0;
    return y0 + g * t + f * t * t;
}

double ComputeFrustumVolume(double a, double b, double h)
{
    double larger = std::max(a, b);
    double smaller = std::min(a, b);
    if (larger - smaller < 0.0001) return larger * h;
    if (smaller < 0.0001) return larger * h / 3.0;
    return h / 3.0 * (a + b + std::sqrt(a * b));
}

double ComputeSquareFrustumVolume(double a, double b, double c, double d)
{
    // Equal areas, or a storage whose second area lies at no depth: a prism of area b.
    if (std::fabs(a - b) < 0.00001 || !(c > 0.0)) return b * d;
    double k = (std::sqrt(b) - std::sqrt(a)) / (2.0 * c);
    double e = std::sqrt(a) / (2.0 * k);
    return 4.0 * k * k * std::pow(d + e, 3) / 3.0 - a * e / 3.0;
}

double ComputeSquareFrustumDepth(double a, double b, double c, double v)
{
    double k = c > 0.0 ? (std::sqrt(b) - std::sqrt(a)) / (2.0 * c) : 0.0;
    if (std::fabs(k) < 0.00001) return b > 0.0 ? v / b : 0.0;
    double e = std::sqrt(a) / (2.0 * k);
    if (b > a) return std::cbrt((a * e / 3.0 + v) * 3.0 / (4.0 * k * k)) - e;
    double ae = std::fabs(e);
    return ae - std::cbrt((a * ae / 3.0 - v) * 3.0 / (4.0 * k * k));
}

void ComputeAxisScale(float& outMax, float& outMin, float& outStep, const float* data, int n, float startMax,
                      float startMin)
{
    float max = startMax;
    float min = startMin;
    for (int i = 0; i < n; ++i) {
        if (data[i] > max) max = data[i];
        if (data[i] < min) min = data[i];
    }
    // Seeds that cross with no data to widen them (or values that are not numbers) leave nothing to
    // scale: the axis of all-zero data.
    if (!(max >= min) || !std::isfinite(max) || !std::isfinite(min)) max = min = 0.0f;

    if (max == 0.0f && min == 0.0f) {
        max = 0.1f;
    } else if (max == min) {
        max += 0.5f;
        min -= 0.5f;
    }
    float range = max - min;
    if (min >= 0.0f && range / 2.0f > min) {
        min = 0.0f;
        range = max;
    }

    // The step is brought into (1, 10] in double precision, counting the powers of ten, so that a
    // range such as 0.1 gives exactly 2 and not 1.9999999 (bounded: a float has fewer than 100).
    double scaled = range / 5.0;
    int power = 0;
    for (int guard = 0; scaled > 10.0 && guard < 100; ++guard) {
        scaled /= 10.0;
        ++power;
    }
    for (int guard = 0; scaled <= 1.0 && guard < 100; ++guard) {
        scaled *= 10.0;
        --power;
    }
    double rounded = scaled >= 5.0 ? 5.0 : scaled >= 2.0 ? 2.0 : 1.0;
    float step = static_cast<float>(rounded * std::pow(10.0, power));

    outMax = max > 0.0f ? std::trunc(max / step + 0.9999f) * step : std::trunc(max / step) * step;
    outMin = min >= 0.0f ? std::trunc(min / step) * step : std::trunc(min / step - 0.9999f) * step;
    outStep = step;
}

float FindMaximum(const float* values, int n)
{
    float max = -999999.0f;
    for (int i = 0; i < n; ++i)
        if (values[i] > max) max = values[i];
    return max;
}

int ChooseDecimalPlaces(double x)
{
    double magnitude = std::fabs(x);
    if (magnitude >= 100.0) return 0;
    if (magnitude >= 10.0) return 1;
    return 2;
}

void FormatFixedDecimals(double x, int decimals, std::string& buffer)
{
    if (decimals < 0 || decimals > 14) return;
    buffer = Format("%.*f", decimals, x);
}

int CountCommas(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), ',')); }
