/*
 * Moves the project's hydrological models between memory and a project archive.
 * SerializeHydrologicalModels passes the global list through a vector to SerializeObjectList, and
 * each class's Serialize handles the common record through SerializeBase before its own fields.
 * Saving uses one fixed layout, while loading picks fields by comparing the file's version with
 * thresholds. g_FileVersion must therefore hold the version of the file being read before a model
 * is loaded, and a field added to one side needs its counterpart at the same place on the other.
 */
#include "hydrology/LossModel.h"

#include "app/Globals.h"
#include "hydrology/Globals.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <cstdlib>
#include <unordered_set>
#include <vector>

IMPLEMENT_SERIAL(CLossModel, CObject, 0)
IMPLEMENT_SERIAL(CContinuingLossModel, CLossModel, 0)
IMPLEMENT_SERIAL(CRunoffLossModel, CLossModel, 0)
IMPLEMENT_SERIAL(CEmulationLossModel, CLossModel, 0)
IMPLEMENT_SERIAL(COkrimLossModel, CLossModel, 0)

double LossModelTextValue(const std::string& text)
{
    // atof converts a leading number and ignores what follows, so "2.5 mm" gives 2.5.
    return std::atof(text.c_str());
}

namespace {

double FileVersion()
{
    return VersionNumber(g_FileVersion);
}

} // namespace

void CLossModel::Serialize(CArchive& ar)
{
    SerializeBase(ar);
}

// Subclasses call this first, so their own fields follow the common record. The order of the
// fields is the format: one value too many or too few shifts everything read after it.
void CLossModel::SerializeBase(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Name << m_Type;
        ar << m_MinorIntensity6Min << m_MinorIntensity1Hour << m_MinorIntensity12Hour << m_MinorIntensity72Hour;
        ar << m_MajorIntensity6Min << m_MajorIntensity1Hour << m_MajorIntensity12Hour << m_MajorIntensity72Hour;
        ar << m_MinorAri << m_MajorAri;
        for (float value : m_ReservedReals) ar << value;
        // Fills the place of the single float that the loading branch reads and drops for versions
        // above 99.24.
        ar << 0.0f;
        ar << m_Intensity60Min10Year << m_MajorImperviousC << m_MinorImperviousC << m_MajorPerviousC
           << m_MinorPerviousC;
        ar << m_RationalProcedure << m_Soil;
        ar << m_PerviousC10 << m_ImperviousC10;
        ar << m_ReservedReal << m_ExtendedRationalProcedure << m_OverlandFlowEquation;
        return;
    }

    // The thresholds are strict and a skipped field keeps the value it had. A 99.3 file, for
    // example, gives two float coefficients, eight intensities, two ARIs and one dropped float,
    // then nothing more from this record.
    const double v = FileVersion();
    ar >> m_Name >> m_Type;
    if (v > 99.211) {
        if (v < 99.421) {
            // These versions hold the coefficients as floats, impervious first, whereas the later
            // text fields come pervious first. "%g" rounds to six significant digits, so a stored
            // 0.9f becomes "0.9" and not 0.899999976.
            const float impervious = ar.ReadFloat();
            const float pervious = ar.ReadFloat();
            m_ImperviousC10 = Format("%g", static_cast<double>(impervious));
            m_PerviousC10 = Format("%g", static_cast<double>(pervious));
        }
        ar >> m_MinorIntensity6Min >> m_MinorIntensity1Hour >> m_MinorIntensity12Hour >> m_MinorIntensity72Hour;
        ar >> m_MajorIntensity6Min >> m_MajorIntensity1Hour >> m_MajorIntensity12Hour >> m_MajorIntensity72Hour;
        ar >> m_MinorAri >> m_MajorAri;
        if (v > 2004.1) {
            for (float& value : m_ReservedReals) ar >> value;
        }
    } else if (v > 99.2) {
        // Versions above 99.2 up to 99.211 carry only the major intensities; the two floats before
        // them are read just to advance the archive.
        ar.ReadFloat();
        ar.ReadFloat();
        ar >> m_MajorIntensity6Min >> m_MajorIntensity1Hour >> m_MajorIntensity12Hour >> m_MajorIntensity72Hour;
    } else if (v > 99.18) {
        ar.ReadFloat();
        ar.ReadFloat();
    }
    if (v > 99.24) ar.ReadFloat();
    if (v > 99.42) {
        ar >> m_Intensity60Min10Year >> m_MajorImperviousC >> m_MinorImperviousC >> m_MajorPerviousC >>
            m_MinorPerviousC;
        ar >> m_RationalProcedure >> m_Soil;
        ar >> m_PerviousC10 >> m_ImperviousC10;
    }
    if (v > 2004.02) ar >> m_ReservedReal;
    // Files without this field get 0, the "Original" procedure, and not the member default of 1.
    if (v > 2007.16)
        ar >> m_ExtendedRationalProcedure;
    else
        m_ExtendedRationalProcedure = 0;
    if (v > 2015.09) ar >> m_OverlandFlowEquation;
}

namespace {

// The loss fields that the initial-and-continuing-loss and the runoff-coefficient models store alike,
// after the common model record.
template <class Model>
void SerializeLossFields(CArchive& ar, Model& model)
{
    // A template because the two classes declare these fields separately under the same names;
    // CLossModel has none of them.
    if (ar.IsStoring()) {
        ar << model.m_PerviousInitialLoss << model.m_PerviousContinuingLoss << model.m_ImperviousInitialLoss
           << model.m_ImperviousContinuingLoss << model.m_ReservedInt;
    } else {
        ar >> model.m_PerviousInitialLoss >> model.m_PerviousContinuingLoss >> model.m_ImperviousInitialLoss >>
            model.m_ImperviousContinuingLoss >> model.m_ReservedInt;
    }
}

} // namespace

void CContinuingLossModel::Serialize(CArchive& ar)
{
    SerializeBase(ar);
    SerializeLossFields(ar, *this);
}

void CRunoffLossModel::Serialize(CArchive& ar)
{
    SerializeBase(ar);
    SerializeLossFields(ar, *this);
}

void CEmulationLossModel::Serialize(CArchive& ar)
{
    SerializeBase(ar);
    if (ar.IsStoring()) {
        ar << m_FirstInitialLoss << m_SecondInitialLoss;
        ar << m_PerviousContinuingLoss << m_PerviousProportionalLoss << m_ImperviousContinuingLoss
           << m_ImperviousProportionalLoss << m_LossKind << m_RoutingParameter << m_ReservedText
           << m_RoutingExponent;
        return;
    }
    const double v = FileVersion();
    // The two thresholds differ: a file above 2001.13 and up to 2001.131 has the routing exponent
    // at the end but no initial losses here.
    if (v > 2001.131) ar >> m_FirstInitialLoss >> m_SecondInitialLoss;
    ar >> m_PerviousContinuingLoss >> m_PerviousProportionalLoss >> m_ImperviousContinuingLoss >>
        m_ImperviousProportionalLoss >> m_LossKind >> m_RoutingParameter >> m_ReservedText;
    if (v > 2001.13) ar >> m_RoutingExponent;
}

void COkrimLossModel::Serialize(CArchive& ar)
{
    SerializeBase(ar);
    if (ar.IsStoring()) {
        // The initial losses are base class members, but SerializeBase leaves them out, so each
        // class that needs them stores them itself.
        ar << m_FirstInitialLoss << m_SecondInitialLoss << m_ThirdInitialLoss;
        ar << m_SoilSource << m_SoilType << m_ReservedInt;
        for (const std::string& depth : m_AmcDepths) ar << depth;
        ar << m_UserF0 << m_UserFc << m_UserK;
        return;
    }
    ar >> m_FirstInitialLoss >> m_SecondInitialLoss >> m_ThirdInitialLoss;
    ar >> m_SoilSource >> m_SoilType >> m_ReservedInt;
    if (FileVersion() < 1.15) ar.ReadInt(); // older files hold one further value here
    for (std::string& depth : m_AmcDepths) ar >> depth;
    ar >> m_UserF0 >> m_UserFc >> m_UserK;
}

void SerializeHydrologicalModels(CArchive& ar)
{
    std::vector<CLossModel*> models;
    if (ar.IsStoring()) {
        for (CLossModel* model : g_HydrologicalModels) models.push_back(model);
        SerializeObjectList(ar, models);
        return;
    }
    // Emptying the list first means that an error while reading cannot leave old models mixed with
    // new ones. The default pointer goes too, since its model has just been deleted.
    g_HydrologicalModels.DeleteAllAndClear();
    g_DefaultHydrologicalModel = nullptr;
    SerializeObjectList(ar, models);
    // The list owns its models, so a model may stand in it only once, and sub-catchments name
    // models by their place in it: a file that refers to a model a second time or holds the null
    // object there is damaged.
    std::vector<CLossModel*> unique;
    std::unordered_set<const CLossModel*> seen;
    bool damaged = false;
    // Keeps the first occurrence of each model. A file giving A, B, A, null leaves A and B in
    // unique and sets damaged.
    for (CLossModel* model : models) {
        if (model && seen.insert(model).second)
            unique.push_back(model);
        else
            damaged = true;
    }
    if (damaged) {
        // Deleting through unique frees each model once; going through models would delete A twice
        // in that case.
        for (CLossModel* model : unique) delete model;
        ar.ThrowError(CArchiveException::badIndex, "a hydrological model listed twice or missing");
    }
    // Reached only when every entry is distinct and not null, so file order becomes list order and
    // stored positions stay valid.
    for (CLossModel* model : models) g_HydrologicalModels.AddTail(model);
}
