/*
 * Computes the hydraulics of a pipe of one or more equal barrels, circular or rectangular, and
 * keeps its record and completeness flags. m_Diameter is in millimetres, while widths, heights,
 * lengths and levels are in metres. Most calculations start with HydraulicDiameter, which for a
 * rectangular pipe overwrites the diameter fields with an equivalent circle, and with
 * GetRoughness. VelocityAtSlope feeds the full capacity, which ComputeNormalDepth leaves in
 * m_FullCapacity; for circular pipes ComputeFlowAtDepth and ComputeVelocityForFlow read that
 * field, so the normal depth must be computed first. Flows are for the whole pipe and are divided
 * between the barrels.
 */
#include "conveyance/Pipe.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/ThreadMemo.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

IMPLEMENT_SERIAL(CPipe, CConveyance, 0)

namespace {

// The tables of the results remembered per thread.
struct VelocityAtInvertSlopeTag;
// Like the tag above, it is used only as a type that keeps one table apart from the other.
struct CircularCriticalDepthTag;

// The pipe hydraulics use these rounded constants throughout.
constexpr double kPi = 3.14159;
constexpr double kGravity = 9.8;
// Must follow any change of kGravity: 2 × 9.8.
constexpr double kTwoG = 19.6;
constexpr double kViscosity = 1.14e-6;          // kinematic viscosity of water, m²/s
// Must follow any change of kViscosity.
constexpr double kViscosityTerm = 2.8614e-6;    // 2.51 × the viscosity
constexpr float kUnsetLevel = -9999.0f;

// Part-full flow of a circular pipe: depth / diameter against flow / full-bore capacity.
constexpr int kPartFullPoints = 12;
// The two tables are paired point by point, and both rise, because they are read both ways: depth
// from flow and flow from depth.
constexpr float kFlowRatios[kPartFullPoints] = {0.0f, 0.0158f, 0.1f, 0.2f, 0.3f, 0.4f,
                                                0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
// The last point is 0.82, not 1: a circular pipe already carries its full-bore capacity before it
// is filled to the top.
constexpr float kDepthRatios[kPartFullPoints] = {0.0f, 0.1f, 0.2f, 0.3f, 0.38f, 0.44f,
                                                 0.5f, 0.55f, 0.61f, 0.68f, 0.75f, 0.82f};
// Part-full velocity / full-bore velocity at flow / full-bore capacity 0, 0.1, ..., 1.0.
constexpr double kVelocityRatios[11] = {0.0, 0.625, 0.8, 0.89, 0.95, 1.0, 1.05, 1.075, 1.1, 1.12, 1.13};

} // namespace

// Tag, key length and value type together name a table, so they must match the Get calls further
// down; otherwise a different table would be prepared.
void CPipe::PrepareThreadMemos()
{
    ThreadMemo<VelocityAtInvertSlopeTag, 6, double>::Prepare();
    ThreadMemo<CircularCriticalDepthTag, 2, double>::Prepare();
    PrepareWaterLevelMemos();
}

// ---------------------------------------------------------------------------------------------
// Construction

CPipe::CPipe() : CPipe(true) {}

CPipe::CPipe(bool countName)
{
    ApplyPipeDefaults();
    if (countName) ++g_PipeNameCounter;
}

CPipe::CPipe(CDC* dc, CPoint point) : CConveyance(dc, point)
{
    ApplyPipeDefaults();
    g_ScaleConfirmed = 0;
    // The name uses the counter before it advances: a counter of 7 gives Pipe7 and leaves 8.
    SetName(Format("Pipe%d", g_PipeNameCounter));
    ++g_PipeNameCounter;
}

CPipe::~CPipe() = default;

void CPipe::ApplyPipeDefaults()
{
    m_Kind = kKindPipe;
    m_HeadLossCoefficient = 0.0f;   // the exit loss coefficient
    // A circular pipe keeps this 1; only ComputeEquivalentDiameter changes it, for rectangular
    // sections.
    m_AreaRatioFactor = 1.0f;
    m_Barrels = 1;
    m_Shape = kShapeCircular;
    m_Width = m_Height = m_WallThickness = m_Diameter = 0.0f;
    // -1 means that no type or size is chosen; ValidateData and GetPipeType test for it.
    m_SizeIndex = m_TypeIndex = -1;
    m_OwnRoughness = 0;
    m_UpstreamChainage = m_DownstreamChainage = 0.0f;
    m_TrenchVolume = -1.0f;
    m_BasicDataComplete = 0;
    m_NonReturnValve = 0;
    m_OscillationFlag = 0;
    m_EntryLossApplies = 1;
}

// ---------------------------------------------------------------------------------------------
// Copies

void CPipe::CopyPipeData(const CPipe* source)
{
    if (!source) return;
    CopyLinkData(source);
    m_NonReturnValve = source->m_NonReturnValve;
    m_OscillationFlag = source->m_OscillationFlag;
    m_Barrels = source->m_Barrels;
    m_BasicDataComplete = source->m_BasicDataComplete;
    m_CoverText = source->m_CoverText;
    m_UpstreamChainage = source->m_UpstreamChainage;
    m_DownstreamChainage = source->m_DownstreamChainage;
    m_WallThickness = source->m_WallThickness;
    m_Diameter = source->m_Diameter;
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_Shape = source->m_Shape;
    m_SizeIndex = source->m_SizeIndex;
    m_TypeIndex = source->m_TypeIndex;
    m_OwnRoughness = source->m_OwnRoughness;
    m_HeadLossCoefficient = source->m_HeadLossCoefficient;
    // The area is derived from the copied diameter: 300 mm gives about 0.0707 m². For a
    // rectangular pipe this is the area of the equivalent circle, if one has been computed.
    const double d = m_Diameter / 1000.0;
    m_BarrelArea = static_cast<float>(kPi * d * d / 4.0);
    // The survey goes with the copy; the service crossings stay the target's own.
    m_SurveyChainages = source->m_SurveyChainages;
    m_SurveyLevels = source->m_SurveyLevels;
}

std::unique_ptr<cadshape> CPipe::MakeWorkingCopy(int) const
{
    // The default constructor advances g_PipeNameCounter, and the new pipe holds no service
    // crossings.
    auto copy = std::make_unique<CPipe>();
    copy->CopyPipeData(this);
    return copy;
}

// The result is the cross-section of all the barrels together, taken from m_BarrelArea as it was
// last set.
float CPipe::GetReachPondedArea() const { return static_cast<float>(m_Barrels) * m_BarrelArea; }

// ---------------------------------------------------------------------------------------------
// Completeness

void CPipe::ValidateData()
{
    CConveyance::ValidateData();
    if (m_TypeIndex < 0) m_DataComplete = 0;
    // The basic flag is taken at this point on purpose of order: a pipe with a type but no
    // inverts, roughness or size yet can still be complete in the basic sense. Moving it down
    // would make it equal to the full flag.
    m_BasicDataComplete = m_DataComplete;
    // Inverts below -999 count as not set.
    if (m_UpstreamInvert < -999.0f || m_DownstreamInvert < -999.0f) m_DataComplete = 0;
    // Only the coefficient that the chosen friction formula reads has to be there; a zero in the
    // other two does no harm.
    if (m_OwnRoughness) {
        const float roughness = g_FrictionFormula == 1   ? m_ManningN
                                : g_FrictionFormula == 2 ? m_AlternativeCoefficient
                                                         : m_RoughnessK;
        if (roughness == 0.0f) m_DataComplete = 0;
    }
    if (m_SizeIndex < 0) m_DataComplete = 0;
}

// ---------------------------------------------------------------------------------------------
// The record

void CPipe::Serialize(CArchive& ar)
{
    CConveyance::Serialize(ar);
    if (ar.IsStoring()) WritePipePart(ar);
    else ReadPipePart(ar);
}

void CPipe::WritePipePart(CArchive& ar)
{
    // The order here must stay that of the newest branch in ReadPipePart. The barrel area is not
    // written, since the reader derives it.
    ar << m_Width << m_Height << m_Shape << m_Diameter << m_SizeIndex << m_TypeIndex << m_OwnRoughness;
    ar << m_UpstreamChainage << m_DownstreamChainage;
    // Both counts come before either list, so the reader knows them before it takes the first
    // point.
    ar << static_cast<std::int32_t>(GetSurveyPointCount()) << static_cast<std::int32_t>(GetServiceCount());
    for (int i = 0; i < GetSurveyPointCount(); ++i) ar << m_SurveyChainages[i] << m_SurveyLevels[i];
    for (int i = 0; i < GetServiceCount(); ++i)
        ar << m_ServiceChainages[i] << m_ServiceLevels[i] << m_ServiceHeights[i];
    ar << m_WallThickness << m_Barrels << m_NonReturnValve << m_OscillationFlag;
}

void CPipe::ReadPipePart(CArchive& ar)
{
    // Each test below says from which file version a field is present. A field that an older file
    // lacks must not be read, or all that follows would shift; most such fields simply keep the
    // value they had.
    const double version = VersionNumber(g_FileVersion);
    if (version > 1.33) {
        m_Width = ar.ReadFloat();
        m_Height = ar.ReadFloat();
        m_Shape = ar.ReadInt();
        // Rectangular pipes of these files could not change size in a design.
        if (m_Shape == kShapeRectangular && m_Status == kStatusNew) m_Status = kStatusNewFixed;
    }
    m_Diameter = ar.ReadFloat();
    m_SizeIndex = ar.ReadInt();
    m_TypeIndex = ar.ReadInt();
    m_OwnRoughness = ar.ReadInt();
    // The stored sizes give the area of the real section. Without a size the area is left as it
    // was.
    if (m_Shape == kShapeRectangular && m_Width > 0.0f) {
        m_BarrelArea = m_Width * m_Height;
    } else if (m_Shape == kShapeCircular && m_Diameter > 0.0f) {
        const double d = m_Diameter / 1000.0;
        m_BarrelArea = static_cast<float>(kPi * d * d / 4.0);
    }
    if (version > 1.07) {
        m_UpstreamChainage = ar.ReadFloat();
        m_DownstreamChainage = ar.ReadFloat();
    } else {
        // Files without chainages are taken as running over the whole length: a 45 m pipe goes
        // from 0 to 45.
        m_UpstreamChainage = 0.0f;
        m_DownstreamChainage = m_Length;
    }
    // In these versions each survey point was one piece of text, which is split into its chainage
    // and level.
    if (version > 1.05 && version < 1.12) {
        const std::uint64_t count = ar.ReadCount(1);
        m_SurveyChainages.assign(count, 0.0f);
        m_SurveyLevels.assign(count, 0.0f);
        for (std::uint64_t i = 0; i < count; ++i)
            ParseOldSurveyText(ar.ReadString(), m_SurveyChainages[i], m_SurveyLevels[i]);
    }
    if (version > 1.11) {
        const std::int32_t points = ar.ReadInt();
        // Files that know no service crossings hold no second count either.
        const std::int32_t services = version > 2002.22 ? ar.ReadInt() : 0;
        if (points < 0 || services < 0)
            ar.ThrowError(CArchiveException::generic,
                          Format("pipe %s: %d survey points and %d services", m_Name.c_str(), points, services));
        // Checked before the vectors are sized, so that a wrong count cannot ask for a huge amount
        // of memory. A point takes two floats, a service three.
        ar.CheckCount(static_cast<std::uint64_t>(points), 2 * sizeof(float));
        m_SurveyChainages.assign(static_cast<std::size_t>(points), 0.0f);
        m_SurveyLevels.assign(static_cast<std::size_t>(points), 0.0f);
        for (std::int32_t i = 0; i < points; ++i) {
            m_SurveyChainages[i] = ar.ReadFloat();
            m_SurveyLevels[i] = ar.ReadFloat();
        }
        if (version > 2002.22) {
            ar.CheckCount(static_cast<std::uint64_t>(services), 3 * sizeof(float));
            m_ServiceChainages.assign(static_cast<std::size_t>(services), 0.0f);
            m_ServiceLevels.assign(static_cast<std::size_t>(services), 0.0f);
            m_ServiceHeights.assign(static_cast<std::size_t>(services), 0.0f);
            for (std::int32_t i = 0; i < services; ++i) {
                m_ServiceChainages[i] = ar.ReadFloat();
                m_ServiceLevels[i] = ar.ReadFloat();
                m_ServiceHeights[i] = ar.ReadFloat();
            }
        }
    }
    if (version > 1.23) m_WallThickness = ar.ReadFloat();
    if (version > 98.33) m_Barrels = ar.ReadInt();
    if (version > 2002.24) m_NonReturnValve = ar.ReadInt();
    // Set to 0 outright for older files, whatever the pipe held before.
    m_OscillationFlag = version > 2010.04 ? ar.ReadInt() : 0;
}

// ---------------------------------------------------------------------------------------------
// Roughness and section

CPipe::Roughness CPipe::GetRoughness() const
{
    // Stays as constructed when the pipe has neither its own values nor a valid type.
    Roughness roughness;
    if (m_OwnRoughness) {
        roughness.k = m_RoughnessK;
        roughness.n = m_ManningN;
        roughness.c = m_AlternativeCoefficient;
    } else if (const CPipeType* type = GetPipeType()) {
        roughness.k = type->m_k;
        roughness.n = type->m_n;
        roughness.c = type->m_C;
    }
    return roughness;
}

CPipeType* CPipe::GetPipeType() const
{
    // The list's own look-up gives its first type for any index below 1; a pipe without a type has
    // none, and an index from a damaged file names none either.
    if (m_TypeIndex < 0 || m_TypeIndex >= g_PipeTypeList.GetTypeCount()) return nullptr;
    return g_PipeTypeList.GetPipeType(m_TypeIndex);
}

// For dividing only: a barrel count of 0 or less acts as 1. The capacities multiply by m_Barrels
// itself.
int CPipe::BarrelDivisor() const { return std::max(1, m_Barrels); }

void CPipe::ComputeEquivalentDiameter()
{
    if (m_Shape != kShapeRectangular) return;
    const double area = static_cast<double>(m_Width) * m_Height;
    // A section without an area has no equivalent circle; the fields keep their values.
    if (area <= 0.0) return;
    const double perimeter = 2.0 * (m_Width + m_Height);
    // Finds the circle with the same area^(5/3) / perimeter^(2/3), and so the same full flow by
    // Manning's formula at equal slope and n. For a circle that term is 0.3117 × d^(8/3), hence
    // the power 3/8. A 1 by 1 section gives about 1095 mm.
    const double de = std::pow(std::pow(area, 1.66667) / std::pow(perimeter, 0.66667) / 0.3117, 0.375);
    m_Diameter = static_cast<float>(1000.0 * de);
    m_BarrelArea = static_cast<float>(kPi * de * de * 0.25);
    // For the 1 by 1 section the circle's area is about 0.941, so the factor is about 0.886. It
    // starts from width and height each time, so repeated calls give the same result.
    const double ratio = m_BarrelArea / area;
    m_AreaRatioFactor = static_cast<float>(ratio * ratio);
}

double CPipe::HydraulicDiameter()
{
    ComputeEquivalentDiameter();
    return m_Diameter;
}

double CPipe::GetFrictionLength() const
{
    const double length = m_Length;
    if (m_Status != kStatusNew) return length;
    // A new pipe's friction length is at least ten times its fall, as if it were no steeper than 1
    // in 10: 20 m with a fall of 3 m counts as 30 m. Other statuses use the true length.
    return std::max(length, 10.0 * std::fabs(static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert));
}

// Takes the diameter in millimetres and gives the full-bore velocity in m/s. Formula 1 is
// Manning's, 2 uses the coefficient c with the root of radius times slope, and any other value is
// Colebrook-White.
double CPipe::VelocityAtSlope(double slope, double diameter, int formula, const Roughness& roughness)
{
    if (slope <= 0.0 || diameter <= 0.0) return 0.0;
    const double dm = diameter / 1000.0;
    switch (formula) {
    case 1:
        // A pipe without a Manning n has no velocity by this formula.
        if (roughness.n <= 0.0f) return 0.0;
        // diameter / 4000 is the hydraulic radius in metres, a quarter of the diameter: 600 mm
        // gives 0.15.
        return std::pow(diameter / 4000.0, 0.6667) * std::sqrt(slope) / roughness.n;
    case 2:
        return roughness.c * std::sqrt(diameter / 4000.0 * slope);
    default: {
        const double s = std::sqrt(kTwoG * dm * slope);
        // With the slope known, Colebrook-White gives the velocity directly, without iteration.
        // Roughness and diameter are both in millimetres in the first term. For k 0.3, 300 mm and
        // a slope of 0.01 the result is about 1.70 m/s.
        return -2.0 * s * std::log10(roughness.k / (3.7 * diameter) + kViscosityTerm / (dm * s));
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Friction

float CPipe::ComputeFrictionLoss(float flow)
{
    const double q = static_cast<double>(flow) / BarrelDivisor();
    // Reversed flows return here as well. The limit also keeps the Reynolds number clear of the
    // logarithm below: 0.0001 in a 1 m circular pipe gives about 112.
    if (q < 0.0001) return 0.0f;
    const double diameter = HydraulicDiameter();
    const double dm = diameter / 1000.0;
    double velocity = 0.0;
    double radius = 0.0;
    // A rectangular pipe uses its true area and radius for the velocity; the equivalent diameter
    // enters only the default formula below.
    if (m_Shape == kShapeRectangular) {
        const double area = static_cast<double>(m_Width) * m_Height;
        if (area <= 0.0) return 0.0f;
        velocity = q / area;
        radius = area / (2.0 * (m_Width + m_Height));
    } else {
        if (dm <= 0.0) return 0.0f;
        velocity = q / (kPi * dm * dm / 4.0);
        radius = dm / 4.0;
    }
    const Roughness roughness = GetRoughness();
    const double lf = GetFrictionLength();
    switch (g_FrictionFormula) {
    case 1: {
        const double term = roughness.n * velocity / std::pow(radius, 0.6667);
        return static_cast<float>(lf * term * term);
    }
    case 2:
        if (roughness.c <= 0.0f) return 0.0f;
        return static_cast<float>(lf * velocity * velocity / (static_cast<double>(roughness.c) * roughness.c * radius));
    default: {
        const double re = velocity * dm / kViscosity;
        // An explicit estimate of the friction factor, so no iteration is needed. The factor then
        // goes into the Darcy-Weisbach loss, f × length × velocity² / (2 g d).
        const double term = std::log10(roughness.k / (3.7 * diameter) + 4.52 * std::log10(re / 7.0) / re);
        const double f = 0.25 / (term * term);
        return static_cast<float>(f * lf * velocity * velocity / (2.0 * kGravity * dm));
    }
    }
}

// Gives the factor by which the velocity head is multiplied to get the friction loss, using the
// true length and not GetFrictionLength. Only the default formula depends on the flow.
float CPipe::ComputeFrictionLossCoefficient(float flow)
{
    const double dm = HydraulicDiameter() / 1000.0;
    if (dm <= 0.0) return 0.0f;
    const Roughness roughness = GetRoughness();
    const double length = m_Length;
    switch (g_FrictionFormula) {
    case 2:
        if (roughness.c <= 0.0f) return 0.0f;
        // 78.4 is 8 × 9.8: the hydraulic radius of a quarter diameter brings in a 4, and the
        // velocity head a 2 g.
        return static_cast<float>(78.4 * length / (static_cast<double>(roughness.c) * roughness.c * dm));
    case 1:
        return static_cast<float>(2.0 * kGravity * roughness.n * roughness.n * length / std::pow(dm / 4.0, 4.0 / 3.0));
    default: {
        const double q = static_cast<double>(flow) / BarrelDivisor();
        const double re = q * dm / (0.7853975 * dm * dm * kViscosity);
        // 3700 × dm is 3.7 times the diameter in millimetres, the unit of k.
        const double term = std::log(roughness.k / (3700.0 * dm) + 5.74 / std::pow(re, 0.9));
        const double f = 1.325 / (term * term);
        // A factor of 0.02 over 50 m at 0.5 m diameter gives 2.
        return static_cast<float>(f * length / dm);
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Capacity

double CPipe::GetInvertSlopeTop() const
{
    double top = m_UpstreamInvert;
    // Water leaves a basin from its lowest storage level, which may lie above the pipe's invert.
    if (m_UpstreamNode && m_UpstreamNode->m_Kind == kKindDetentionBasin) {
        const auto* basin = dynamic_cast<const CDetentionBasin*>(m_UpstreamNode);
        if (basin && !basin->m_StorageLevels.empty()) {
            const float lowest = *std::min_element(basin->m_StorageLevels.begin(), basin->m_StorageLevels.end());
            // The higher of the two counts: an invert of 10.0 with a lowest storage level of 10.3
            // gives 10.3.
            top = std::max(top, static_cast<double>(lowest));
        }
    }
    return top;
}

float CPipe::ComputeFullCapacity(float slope)
{
    double s = slope;
    // A slope of -98 or less asks for the pipe's own invert slope; ComputeNormalDepth passes -99
    // for this. Inverts 10.0 and 9.5 over 50 m give 0.01. Any other slope of 0 or less has no
    // capacity.
    if (s <= -98.0) {
        // A pipe without a length has no slope.
        if (m_Length <= 0.0f) return 0.0f;
        s = (GetInvertSlopeTop() - m_DownstreamInvert) / m_Length;
    }
    if (s <= 0.0) return 0.0f;
    // Comes before the key is built, since the key holds the diameter and the call may change it.
    const double diameter = HydraulicDiameter();
    // The velocity at the invert slope is asked for again and again through a run (every normal
    // depth and every entry loss reads the full capacity): the pipe remembers its last capacity, and
    // the velocity is remembered per thread.
    const Roughness roughness = GetRoughness();
    const int formula = g_FrictionFormula;
    // The inputs are compared bit by bit, so the slightest change leads to a new computation. The
    // doubles are split into two words to fit a key of 32-bit words.
    const auto sBits = std::bit_cast<std::uint64_t>(s);
    const auto diameterBits = std::bit_cast<std::uint64_t>(diameter);
    const auto low = [](std::uint64_t bits) { return static_cast<std::uint32_t>(bits); };
    const auto high = [](std::uint64_t bits) { return static_cast<std::uint32_t>(bits >> 32); };
    const auto bitsOf = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    // Every word of the key, in one order for both the look-up and the store.
    const auto withKey = [&](auto&& use) {
        // All that FullCapacityFor reads must be in this list. An input added there but not here
        // would bring back an outdated capacity.
        return use(low(sBits), high(sBits), low(diameterBits), high(diameterBits), formula, bitsOf(roughness.k),
                   bitsOf(roughness.n), bitsOf(roughness.c), m_Barrels, m_Shape, bitsOf(m_Width), bitsOf(m_Height));
    };
    FullCapacityMemo& memo = m_FullCapacityMemo;
    if (memo.used && withKey([&](auto... words) { return StoredBitsAre(memo.key, words...); })) return memo.capacity;
    const float capacity = FullCapacityFor(s, diameter, roughness, formula);
    withKey([&](auto... words) { StoreBits(memo.key, words...); });
    memo.used = true;
    memo.capacity = capacity;
    return capacity;
}

// The velocity is that of the circle, equivalent or real, and its table key leaves out shape and
// barrels, so pipes of equal slope, diameter and roughness share an entry. True area and barrels
// are applied afterwards: 1.5 m/s in two 600 mm barrels gives about 0.848 m³/s.
float CPipe::FullCapacityFor(double s, double diameter, const Roughness& roughness, int formula)
{
    const double velocity = ThreadMemo<VelocityAtInvertSlopeTag, 6, double>::Get(
        {s, diameter, static_cast<double>(formula), roughness.k, roughness.n, roughness.c},
        [&] { return VelocityAtSlope(s, diameter, formula, roughness); });
    const double n = m_Barrels;
    if (m_Shape == kShapeRectangular) return static_cast<float>(velocity * m_Width * m_Height * n);
    const double dm = diameter / 1000.0;
    return static_cast<float>(velocity * kPi * dm * dm / 4.0 * n);
}

// Finds the flow at which friction and inlet loss together use up the fall of the given slope. A
// positive roughnessK replaces the pipe's own roughness and switches to the default formula, which
// is how GetEquivalentRoughnessK tries its values.
float CPipe::ComputeCapacityWithLosses(float slope, float roughnessK)
{
    if (slope <= 0.0f || m_Length <= 0.0f) return 0.0f;
    Roughness roughness = GetRoughness();
    int formula = g_FrictionFormula;
    if (roughnessK > 0.0f) {
        formula = 0;
        roughness.k = roughnessK;
    }
    double diameter = HydraulicDiameter();
    // A circular pipe not yet given a size is taken at its type's first size.
    if (m_Shape == kShapeCircular && m_SizeIndex < 0) {
        const CPipeType* type = GetPipeType();
        if (const CPipeSize* first = type ? type->GetSize(0) : nullptr) diameter = first->m_InternalDiameter;
    }
    const double dm = diameter / 1000.0;
    const double n = m_Barrels;
    const double length = m_Length;
    const double fall = static_cast<double>(slope) * length;
    const double circleArea = kPi * dm * dm / 4.0;

    // The first try gives the whole fall to friction; the loop then hands part of it to the inlet.
    double velocity = VelocityAtSlope(slope, diameter, formula, roughness);
    double hf = fall;
    int runsFull = 1;
    double he = ComputeInletHeadLoss(static_cast<float>(velocity * circleArea * n), runsFull, 0.0f);
    for (int iteration = 1; iteration <= 10; ++iteration) {
        if (iteration >= 6 && he + hf < 0.0) return 0.0f;
        // Scales the friction share by how far the total misses the fall: with a fall of 1.0,
        // friction 1.0 and inlet loss 0.25 it becomes 0.8. The velocity is then taken at the
        // flatter friction slope.
        hf = hf * fall / (hf + he);
        velocity = VelocityAtSlope(hf / length, diameter, formula, roughness);
        // Set back so that each call starts from the same value.
        runsFull = 1;
        he = ComputeInletHeadLoss(static_cast<float>(velocity * circleArea * n), runsFull, 0.0f);
        // Accepts a total within about 0.5 % of the fall; after ten rounds the last velocity is
        // used as it is.
        if (std::fabs(1.0 - fall / (he + hf)) <= 0.005) break;
    }
    const double area = m_Shape == kShapeRectangular ? static_cast<double>(m_Width) * m_Height : circleArea;
    float capacity = static_cast<float>(velocity * area * n);
    // A pit passes no more than its outlet system takes with the pit full to its surface.
    if (m_UpstreamNode && m_UpstreamNode->m_Kind == kKindPit) {
        if (auto* pit = dynamic_cast<CPit*>(m_UpstreamNode))
            capacity = std::min(capacity, pit->ComputeOutletCapacity(-1.0f));
    }
    return capacity;
}

float CPipe::GetEquivalentRoughnessK()
{
    if (g_FrictionFormula == 0) return GetRoughness().k;
    double slope = m_Length > 0.0f ? (static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) / m_Length : 0.0;
    // Level, adverse and very flat pipes are compared at a slope of 1 in 100.
    slope = std::max(slope, 0.01);
    const float target = ComputeFullCapacity(static_cast<float>(slope));
    float k = 0.0f;
    // Raises k until the capacity with losses falls to the target, so the smallest result is 0.05.
    // The steps are 0.05 up to 1, 0.1 up to 5 and 0.6 beyond; if the target is never met, the last
    // k tried is returned, close to 30.
    for (int step = 0; step < 101; ++step) {
        k += 0.05f;
        if (k > 1.0f) k += 0.05f;
        if (k > 5.0f) k += 0.5f;
        if (ComputeCapacityWithLosses(static_cast<float>(slope), k) <= target) break;
    }
    return k;
}

float CPipe::GetRoughnessForFormula()
{
    return g_FrictionFormula == 0 ? GetEquivalentRoughnessK() : GetRoughness().n;
}

float CPipe::GetEquivalentManningN()
{
    if (m_Length <= 0.0f) return 0.0f;
    const double slope = std::max(std::fabs(GetInvertSlopeTop() - m_DownstreamInvert) / m_Length, 0.01);
    const double diameter = HydraulicDiameter();
    // Takes the velocity from k by the default formula, whichever formula is chosen, and then
    // solves Manning's for n. The 300 mm pipe with k 0.3 and about 1.70 m/s at 0.01 gives an n of
    // about 0.010.
    const double velocity = VelocityAtSlope(slope, diameter, 0, GetRoughness());
    if (velocity <= 0.0) return 0.0f;
    const double radius = m_Shape == kShapeRectangular
                              ? static_cast<double>(m_Width) * m_Height / (2.0 * (m_Width + m_Height))
                              : diameter / 4000.0;
    return static_cast<float>(std::pow(radius, 0.6666667) * std::sqrt(slope) / velocity);
}

// ---------------------------------------------------------------------------------------------
// Part-full flow

float CPipe::ComputeFullBoreVelocity(float flow)
{
    double area = 0.0;
    if (m_Shape == kShapeRectangular) {
        area = static_cast<double>(m_Width) * m_Height;
    } else {
        const double dm = m_Diameter / 1000.0;
        area = kPi * dm * dm / 4.0;
    }
    if (area <= 0.0) return 0.0f;
    return static_cast<float>(flow / (BarrelDivisor() * area));
}

float CPipe::ComputeNormalDepth(float flow)
{
    const float full = ComputeFullCapacity(-99.0f);
    // Stored before any early return, so that the field is up to date even when the flow is too
    // small for a depth.
    m_FullCapacity = full;
    if (flow < 0.0001f) return 0.0f;
    if (m_Shape != kShapeRectangular) {
        const float dm = m_Diameter / 1000.0f;
        // This also catches a capacity of 0 before the division below. At exactly the full
        // capacity the table gives 0.82 of the diameter, and anything above that jumps to the
        // whole diameter.
        if (flow > full) return dm;
        return dm * InterpolateTable(flow / full, kFlowRatios, kDepthRatios, kPartFullPoints);
    }
    if (flow > full) return m_Height;
    if (flow < 0.0005f) return 0.0f;
    // The first guess is proportional to the flow: height 0.6, flow 0.3 and capacity 1.2 give
    // 0.15.
    float depth = m_Height * flow / full;
    // ComputeFlowAtDepth gives 0 below this depth, so the correction could not start.
    if (depth < 0.001f) return depth;
    for (int evaluations = 0; evaluations < 21; ++evaluations) {
        const float atDepth = ComputeFlowAtDepth(depth);
        if (atDepth <= 0.0f) break;
        // Corrects the depth by the ratio of the wanted flow to the flow found: a depth of 0.2
        // that carries 0.4 when 0.5 is wanted becomes 0.25. The search ends at a change of 2 mm or
        // less.
        const float next = depth * flow / atDepth;
        if (next > m_Height) return m_Height;
        const float change = std::fabs(next - depth);
        depth = next;
        if (change <= 0.002f) break;
    }
    return depth;
}

float CPipe::ComputeFlowAtDepth(float depth)
{
    if (depth < 0.001f) return 0.0f;
    if (m_Shape != kShapeRectangular) {
        const float dm = m_Diameter / 1000.0f;
        if (dm <= 0.0f) return 0.0f;
        // Reads the tables the other way round from ComputeNormalDepth.
        return InterpolateTable(depth / dm, kDepthRatios, kFlowRatios, kPartFullPoints) * m_FullCapacity;
    }
    if (m_Length <= 0.0f) return 0.0f;
    const double slope = (static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) / m_Length;
    // A level or adverse pipe drives no open-channel flow.
    if (slope <= 0.0) return 0.0f;
    const double width = m_Width;
    // The free surface does not count as wetted: width 1 and depth 0.5 give a radius of 0.25.
    const double radius = width * depth / (2.0 * depth + width);
    const Roughness roughness = GetRoughness();
    double velocity = 0.0;
    switch (g_FrictionFormula) {
    case 1:
        if (roughness.n <= 0.0f) return 0.0f;
        velocity = std::pow(radius, 0.666667) * std::sqrt(slope) / roughness.n;
        break;
    case 2:
        velocity = roughness.c * std::sqrt(radius * slope);
        break;
    default: {
        // Turns k into a Manning n: millimetres become metres, then feet, and n goes with the
        // sixth root. A k of 0.3 gives about 0.0098.
        const double n = 0.031 * std::pow(roughness.k / 1000.0 / 0.3048, 1.0 / 6.0);
        if (n <= 0.0) return 0.0f;
        velocity = std::pow(radius, 0.666667) * std::sqrt(slope) / n;
        break;
    }
    }
    return static_cast<float>(velocity * width * depth * m_Barrels);
}

float CPipe::ComputeVelocityForFlow(float flow)
{
    if (m_Shape == kShapeRectangular) {
        if (flow < 0.0005f) return 0.0f;
        // Refreshes m_FullCapacity on the way, which the circular branch below does not do.
        const float depth = ComputeNormalDepth(flow);
        if (depth <= 0.0f || m_Width <= 0.0f) return 0.0f;
        return flow / (BarrelDivisor() * depth * m_Width);
    }
    if (flow < 0.0f) return 1.0f;
    const double full = m_FullCapacity;
    // Covers a capacity of 0 as well, so the ratio below always has a divisor above 0.
    if (flow >= full) return ComputeFullBoreVelocity(flow);
    const double dm = m_Diameter / 1000.0;
    if (dm <= 0.0) return 0.0f;
    const double r = flow / full;
    const int i = std::clamp(static_cast<int>(10.0 * r), 0, 9);
    // Interpolates between tenths of the capacity: r = 0.25 uses entries 2 and 3 and gives 0.8 +
    // 0.5 × 0.09 = 0.845 of the full-bore velocity.
    const double ratio = kVelocityRatios[i] + (r - i / 10.0) * 10.0 * (kVelocityRatios[i + 1] - kVelocityRatios[i]);
    return static_cast<float>(ratio * (full / BarrelDivisor()) / (kPi * dm * dm / 4.0));
}

// Gives the wetted area of one barrel. The depth must not be negative; a depth above the top
// counts as full.
double CPipe::FlowAreaAtDepth(double depth)
{
    if (m_Shape == kShapeRectangular) return m_Width * std::min(depth, static_cast<double>(m_Height));
    const double dm = m_Diameter / 1000.0;
    if (depth >= dm) return kPi * dm * dm / 4.0;
    const double r = dm / 2.0;
    const double h = r - depth;
    const double theta = 2.0 * std::acos(h / r);
    // This is half the width of the water surface, so h times it is the whole triangle between the
    // surface and the centre. For a 1 m pipe at depth 0.25 the sector of 0.262 less the triangle
    // of 0.108 leaves about 0.154. Above the centre the triangle is added instead.
    const double chord = std::sqrt(2.0 * r * depth - depth * depth);
    if (theta < kPi) return r * r * theta / 2.0 - h * chord;
    return r * r * theta / 2.0 + (depth - r) * chord;
}

float CPipe::ComputeVelocityAtDepth(float flow, float depth)
{
    if (flow < 0.0001f || depth < 0.001f) return 0.0f;
    const double area = FlowAreaAtDepth(depth);
    if (area <= 0.0) return 0.0f;
    return static_cast<float>(flow / (area * BarrelDivisor()));
}

float CPipe::ComputeCriticalLevel(float flow, float baseLevel)
{
    const double q = static_cast<double>(flow) / BarrelDivisor();
    // No flow (or a reversed one) has no critical depth.
    if (q <= 0.0) return baseLevel;
    if (m_Shape == kShapeRectangular) {
        if (m_Width <= 0.0f) return baseLevel;
        const double unit = q / m_Width;
        // The cube root of unit flow squared over gravity: a unit flow of 1 gives about 0.467 m.
        const double yc = std::pow(unit * unit / kGravity, 0.3333);
        return static_cast<float>(baseLevel + std::min(yc, static_cast<double>(m_Height)));
    }
    const double dm = m_Diameter / 1000.0;
    if (dm <= 0.0) return baseLevel;
    // Remembered per thread: each step asks for the critical depth of the same flows many times.
    const double yc = ThreadMemo<CircularCriticalDepthTag, 2, double>::Get({q, dm}, [&] {
        // Two fitted curves, the second for depths from 0.82 of the diameter. In a 1 m pipe a flow
        // of 1 gives 0.571 from the first; a flow of 2.5 gives 0.91, which the second replaces by
        // 0.87.
        double depth = dm * std::pow(q / (3.005 * std::pow(dm, 2.5)), 0.51);
        if (depth / dm >= 0.82) depth = dm * std::pow(q / (4.038 * std::pow(dm, 2.5)), 0.287);
        return depth;
    });
    // The base level and the limit at the diameter are applied outside the table, so pipes at
    // different levels can share its entries.
    return static_cast<float>(baseLevel + std::min(yc, dm));
}

float CPipe::GetUpstreamObvert() const
{
    // A rectangular pipe must use its height, as its m_Diameter may hold the equivalent circle.
    return m_UpstreamInvert + (m_Shape == kShapeRectangular ? m_Height : m_Diameter / 1000.0f);
}

float CPipe::GetDownstreamObvert() const
{
    // Both ends have the same inside height: an upstream obvert of 10.6 with inverts 10.0 and 9.5
    // gives 10.1.
    return GetUpstreamObvert() - (m_UpstreamInvert - m_DownstreamInvert);
}

float CPipe::GetPeakVelocity(int stormIndex)
{
    // -1 selects entry 0 for fewer than two storms, and otherwise the entry after those of the
    // storms: entry 3 for three storms, numbered 0 to 2.
    const int entry = stormIndex == -1 ? (g_RunStormCount < 2 ? 0 : g_RunStormCount) : stormIndex;
    // A pipe without results for the entry has no velocity to give.
    if (entry < 0 || entry >= m_ResultCount || !m_PeakFlow || !m_MaxUpstreamLevels || !m_MaxDownstreamLevels)
        return 0.0f;
    const double flow = m_PeakFlow[entry];
    if (flow < 0.0005) return 0.0f;
    // The shallower end decides, as it has the smaller area and so the higher velocity.
    const double depth = std::min(static_cast<double>(m_MaxDownstreamLevels[entry]) - m_DownstreamInvert,
                                  static_cast<double>(m_MaxUpstreamLevels[entry]) - m_UpstreamInvert);
    if (depth <= 0.0) return 0.0f;
    const double area = FlowAreaAtDepth(depth);
    if (area <= 0.0) return 0.0f;
    return static_cast<float>(flow / BarrelDivisor() / area);
}

float CPipe::EstimateStoredVolume() const
{
    const double length = m_Length;
    const double fall = static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert;
    const double slope = length > 0.0 ? std::fabs(fall / length) : 0.0;
    const double height = m_Shape == kShapeRectangular ? m_Height : m_Diameter / 1000.0;
    // The length over which a level surface drops from obvert to invert, limited to the pipe:
    // height 0.6 at a slope of 0.01 reaches 60 m, so a 50 m pipe counts whole. Nearly level pipes
    // count at most 100 m, which also avoids dividing by a slope of 0.
    const double wet = slope <= 0.0001 ? std::min(length, 100.0) : std::min(length, height / slope);
    const double width = m_Shape == kShapeRectangular ? static_cast<double>(m_Width) : 0.625 * height;
    // The product is a width times a length, a plan area: the 0.6 m circular pipe above has a
    // width of 0.375 and gives 18.75 per barrel.
    return static_cast<float>(width * wet * m_Barrels);
}
