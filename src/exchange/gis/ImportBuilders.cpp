// The builders that every import of network data shares: one per element kind, each turning one
// ImportRow into a new or updated element of the open project and appending what it refuses to the
// import report.

#include "app/VessaDoc.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/AliasData.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMaxNameLength = 40;

// Numbers are read from cells as the C library reads them: a cell that does not start with a
// number reads as 0.
double Number(const ImportRow& row, int cell) { return std::atof(row.Cell(cell).c_str()); }
float FloatOf(const ImportRow& row, int cell) { return static_cast<float>(Number(row, cell)); }
int IntegerOf(const ImportRow& row, int cell) { return std::atoi(row.Cell(cell).c_str()); }
// Tells a blank cell from a zero. Both read as 0 through Number, but SetIf lets a filled cell
// alone overwrite a value.
bool Given(const ImportRow& row, int cell) { return !row.IsCellEmpty(cell); }

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a char of a non-ASCII letter can have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    return Lower(text).find(Lower(part)) != std::string::npos;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWithDigit(const std::string& text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

// A validator's line goes into the report as one line of its own, whether or not the validator ended it.
void AppendReportLine(std::string& report, const std::string& line)
{
    report += line;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) report += "\r\n";
}

std::string NameOf(const ImportRow& row) { return std::string(KeepFirstCharacters(row.Cell(0), kMaxNameLength)); }

// The id cell, when it reads as an integer; 0 otherwise. An id beyond the range of imported numbers
// (the program counts ids on from the largest) stops the import of the file.
int IdOf(const ImportRow& row, int cell)
{
    // "12abc" reads as 12, while an empty cell and "abc" give 0. A negative number comes back as
    // it stands; the callers take anything not above 0 as no id.
    const std::string& text = row.Cell(cell);
    if (text.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    // On overflow strtol returns its limit and sets errno, which is why errno was cleared before
    // the call. The cell is read again with strtod so that the exception carries the number
    // written in the file and not that limit. The range test also has to come before the value is
    // narrowed to int.
    if (errno == ERANGE || !IsImportableNumber(static_cast<double>(value)))
        throw ImportedNumberOutOfRange{std::strtod(text.c_str(), nullptr)};
    return static_cast<int>(value);
}

// A positive imported id is taken, and the next id of the program stays past it.
void TakeId(cadshape& element, int id)
{
    if (id <= 0) return;
    element.m_Id = id;
    // With the next id at 10, an imported 25 moves it to 26 and an imported 7 leaves it alone. The
    // builders here call this before they hand the new element to its list.
    if (g_NextElementId < id + 1) g_NextElementId = id + 1;
}

// The row's position: raw real-world coordinates (y flipped) to be fitted later, or the map
// transform of the project.
void ToDrawing(double& x, double& y, bool raw)
{
    if (raw)
        y = -y;
    else
        MapToDrawing(x, y);
}

// A blank coordinate cell would read as 0 and put the element on an axis, so both callers check
// that the two cells are filled before calling this.
void PlaceFromCells(cadshape& element, const ImportRow& row, int xCell, int yCell, bool raw)
{
    double x = Number(row, xCell);
    double y = Number(row, yCell);
    ToDrawing(x, y, raw);
    element.m_X = x;
    element.m_Y = y;
}

// The shared lookup: by id and kind when the id cell reads as a positive integer (a rename by id),
// else by name and kind.
cadshape* FindForRow(const ImportRow& row, int idCell, int kind, bool& foundById)
{
    foundById = false;
    const int id = IdOf(row, idCell);
    // An id that no element of this kind holds falls through to the name, so a stale id does not
    // hide an element that the row still names correctly.
    if (id > 0) {
        if (cadshape* element = g_ShapeList->FindById(id, kind)) {
            foundById = true;
            return element;
        }
    }
    return g_ShapeList->FindByName(row.Cell(0), kind);
}

// A new element never shares its id with another element (ids name one element across the whole
// project), nor a new node its name with another node (links find their nodes by name). A row that
// would make such a twin of an element of another kind is refused with a report line.
bool RefusedAsTwin(const ImportRow& row, int id, bool node, std::string& report, const shapelist* receiver = nullptr)
{
    if (id > 0) {
        // Searches without a kind, because an id held by an element of another kind is just as
        // much a clash. The receiver is searched too, since overflow routes made earlier in the
        // same import may wait there and be missing from the network's list.
        const cadshape* holder = g_ShapeList->FindById(id);
        if (!holder && receiver) holder = receiver->FindById(id);
        if (holder) {
            report += Format("%s not created.  Its PLUVIXid %d is already used by %s.\r\n", row.Cell(0).c_str(), id,
                             holder->m_Name.c_str());
            return true;
        }
    }
    // The name is cut to its stored length before the search, so that two long names which would
    // become equal once stored are caught here.
    if (node && g_ShapeList->FindNodeByName(NameOf(row))) {
        report += Format("%s not created.  A node of another kind already has this name.\r\n", row.Cell(0).c_str());
        return true;
    }
    return false;
}

const char* const kDuplicateIdLine1 =
    "%s and %s have duplicate PLUVIXid.  You should not specify a value for PLUVIXid (ie leave the field blank).";
const char* const kDuplicateIdLine2 = "  If Pluvix has provided a value from a previous export, you should not change it.\r\n";

// Case counts here, for the model names in sub-catchment rows. Overflow route rows go through
// FindModelIgnoringCase below, so the same text can match there and fail here.
CLossModel* FindModelExactly(const std::string& name)
{
    for (CLossModel* model : g_HydrologicalModels)
        if (model && model->m_Name == name) return model;
    return nullptr;
}

CLossModel* FindModelIgnoringCase(const std::string& name)
{
    for (CLossModel* model : g_HydrologicalModels)
        if (model && NamesEqualIgnoringCase(model->m_Name, name)) return model;
    return nullptr;
}

// A blank cell leaves the value alone, so a partly filled row for an existing element changes just
// the columns it fills.
void SetIf(const ImportRow& row, int cell, float& value)
{
    if (Given(row, cell)) value = FloatOf(row, cell);
}

// ----- Sub-catchment cells by hydrological model

// Cells 9 to 17: the lengths, slopes and roughnesses of the three surfaces (paved or EIA, grassed or
// pervious, supplementary or RIA), each when given.
void ReadThreeSurfaceDetails(CCatchment& c, const ImportRow& row)
{
    // The order of this table is the order of the cells: lengths in 9 to 11, slopes in 12 to 14,
    // roughnesses in 15 to 17. Cell 13, for example, is entry 4 and sets the grassed slope. Moving
    // an entry would send a column to another field.
    float* const targets[] = {&c.m_PavedLength,    &c.m_GrassedLength,    &c.m_SupplementaryLength,
                              &c.m_PavedSlope,     &c.m_GrassedSlope,     &c.m_SupplementarySlope,
                              &c.m_PavedRoughness, &c.m_GrassedRoughness, &c.m_SupplementaryRoughness};
    for (int k = 0; k < 9; ++k) SetIf(row, 9 + k, *targets[k]);
}

void ReadRationalCells(CCatchment& c, const ImportRow& row, const CLossModel& model)
{
    // Taken as complete at first and lowered by blank cells further down. In the roofed-area mode
    // the function returns before those tests, so the sub-catchment stays complete whatever is
    // blank.
    c.m_DataComplete = 1;
    const bool roofed = model.m_RationalProcedure == 2; // the roofed-area mode
    if (Given(row, 3) || Given(row, 4)) {
        // The two percentages are stored as a sum and a ratio: a roof of 20 and an impervious part
        // of 40 give 60 percent paved and a roofed fraction of 0.333. When one cell is blank it
        // counts as 0, and a sum of 0 gives the fraction 0 instead of a division by zero.
        const float roof = FloatOf(row, 3);
        const float impervious = FloatOf(row, 4);
        c.m_PavedPercent = roof + impervious;
        c.m_RoofedFraction = roof + impervious != 0.0f ? roof / (roof + impervious) : 0.0f;
    }
    if (Given(row, 5)) {
        // These rows have no column for a third surface, so a supplementary percentage left from
        // earlier data is cleared.
        c.m_GrassedPercent = FloatOf(row, 5);
        c.m_SupplementaryPercent = 0.0f;
    }
    SetIf(row, 6, c.m_PavedTime);
    SetIf(row, 7, c.m_GrassedTime);
    if (roofed) return;
    for (int cell = 3; cell <= 7; ++cell)
        if (!Given(row, cell)) c.m_DataComplete = 0;
    c.m_DataLevel = 0;
    // Cell 10 alone decides whether the row carries lengths, slopes and roughnesses. Once it is
    // filled, a blank among cells 11 to 15 keeps the old value but marks the sub-catchment
    // incomplete.
    if (Given(row, 10)) {
        c.m_DataLevel = 1;
        c.m_PavedLength = FloatOf(row, 10);
        SetIf(row, 11, c.m_GrassedLength);
        SetIf(row, 12, c.m_PavedSlope);
        SetIf(row, 13, c.m_GrassedSlope);
        SetIf(row, 14, c.m_PavedRoughness);
        SetIf(row, 15, c.m_GrassedRoughness);
        for (int cell = 11; cell <= 15; ++cell)
            if (!Given(row, cell)) c.m_DataComplete = 0;
    }
}

void ReadLossCells(CCatchment& c, const ImportRow& row, int layout, int pasteLayout)
{
    // With a layout other than 0 just cell 3 is read, and the pervious part takes the rest: 35
    // percent paved leaves 65.
    if (layout != 0) {
        if (Given(row, 3)) {
            c.m_PavedPercent = FloatOf(row, 3);
            c.m_PerviousPercent = 100.0f - c.m_PavedPercent;
        }
        return;
    }
    c.m_DataLevel = 0;
    if (pasteLayout == 3) {
        // The complement is set first and a filled cell 4 then overrides it. With 30 in cell 3 the
        // pervious part is 70 when cell 4 is blank, and 50 when cell 4 says 50.
        if (Given(row, 3)) {
            c.m_EffectiveImperviousPercent = FloatOf(row, 3);
            c.m_PerviousPercent = 100.0f - c.m_EffectiveImperviousPercent;
        }
        SetIf(row, 4, c.m_PerviousPercent);
        SetIf(row, 5, c.m_RemainingImperviousPercent);
        SetIf(row, 6, c.m_PavedTime);
        SetIf(row, 7, c.m_GrassedTime);
        SetIf(row, 8, c.m_SupplementaryTime);
        // The paved length and paved slope stand for the whole block of details. Unless both are
        // filled, the data level stays 0 and cells 9 to 17 are not read.
        if (Given(row, 9) && Given(row, 12)) {
            c.m_DataLevel = 1;
            ReadThreeSurfaceDetails(c, row);
        }
        if (Given(row, 18)) c.m_RainfallFactor = FloatOf(row, 18);
        return;
    }
    // The two-part layout has no remaining impervious surface, so its later columns sit further
    // left: cell 5 is the paved time here but the remaining impervious percentage in paste layout
    // 3. Reading a row with the wrong paste layout therefore puts percentages into times.
    if (Given(row, 3)) {
        c.m_TwoPartImperviousPercent = FloatOf(row, 3);
        c.m_TwoPartPerviousPercent = 100.0f - c.m_TwoPartImperviousPercent;
    }
    SetIf(row, 4, c.m_TwoPartPerviousPercent);
    SetIf(row, 5, c.m_PavedTime);
    SetIf(row, 6, c.m_GrassedTime);
    // The same test as in paste layout 3, at the positions of this layout: 7 is the paved length
    // and 9 the paved slope.
    if (Given(row, 7) && Given(row, 9)) {
        c.m_DataLevel = 1;
        SetIf(row, 7, c.m_PavedLength);
        SetIf(row, 8, c.m_GrassedLength);
        SetIf(row, 9, c.m_PavedSlope);
        SetIf(row, 10, c.m_GrassedSlope);
        SetIf(row, 11, c.m_PavedRoughness);
        SetIf(row, 12, c.m_GrassedRoughness);
    }
}

void ReadOtherModelCells(CCatchment& c, const ImportRow& row, int layout, bool& complete)
{
    // The flag complete comes in from the caller, already false when the area is blank, and this
    // function can lower it but does not raise it.
    if (Given(row, 3)) {
        c.m_PavedPercent = FloatOf(row, 3);
        c.m_GrassedPercent = 100.0f - c.m_PavedPercent;
    }
    if (layout == 6 || layout == 8) {
        const int modelCell = layout == 6 ? 6 : 8;
        std::string modelName = row.Cell(modelCell);
        // A blank name cell means the shorter form of the row, with the model name in cell 4
        // (layout 6) or cell 5 (layout 8). That is why the lag time, the rainfall factor and, in
        // layout 8, the roughness are read below when the longer form's name cell is filled;
        // otherwise a model name would be read as a number.
        if (modelName.empty()) modelName = row.Cell(layout == 6 ? 4 : 5);
        if (layout == 6 && Given(row, 6)) {
            SetIf(row, 4, c.m_LagTime);
            if (Given(row, 5)) c.m_RainfallFactor = FloatOf(row, 5);
        }
        if (layout == 8) {
            if (Given(row, 4)) c.m_SlopeText = row.Cell(4);
            if (Given(row, 8)) {
                SetIf(row, 5, c.m_ManningN);
                SetIf(row, 6, c.m_LagTime);
                if (Given(row, 7)) c.m_RainfallFactor = FloatOf(row, 7);
            }
            if (!Given(row, 4)) complete = false;
        }
        if (modelName.empty()) complete = false;
        // A name that matches no model leaves the sub-catchment's model as it was.
        if (CLossModel* model = FindModelExactly(modelName)) {
            c.m_Model = model;
            if (!g_DefaultHydrologicalModel || model->m_Name != g_DefaultHydrologicalModel->m_Name) c.m_OwnModel = 1;
        }
        return;
    }
    // A filled cell 4 replaces the complement worked out from cell 3, so three surfaces can share
    // the area: 50, 30 and 20 instead of 50 and 50.
    SetIf(row, 4, c.m_GrassedPercent);
    SetIf(row, 5, c.m_SupplementaryPercent);
    SetIf(row, 6, c.m_PavedTime);
    SetIf(row, 7, c.m_GrassedTime);
    SetIf(row, 8, c.m_SupplementaryTime);
    for (int cell = 3; cell <= 8; ++cell)
        if (!Given(row, cell)) complete = false;
    // The level records the detail the row brings: 0 for times alone, 1 when cells 9 and 12 bring
    // surface details, 2 when cell 19 brings a gutter length. Cell 19 sets 2 whether or not the
    // surface details are there.
    c.m_DataLevel = 0;
    if (Given(row, 9) && Given(row, 12)) {
        c.m_DataLevel = 1;
        ReadThreeSurfaceDetails(c, row);
        for (int cell = 10; cell <= 17; ++cell)
            if (!Given(row, cell)) complete = false;
    }
    if (Given(row, 18))
        c.m_LagTime = FloatOf(row, 18);
    else
        complete = false;
    if (Given(row, 19)) {
        c.m_DataLevel = 2;
        c.m_GutterLength = FloatOf(row, 19);
        if (Given(row, 20))
            c.m_GutterSlope = FloatOf(row, 20);
        else
            complete = false;
        if (Given(row, 21))
            c.m_GutterFlowFactor = FloatOf(row, 21);
        else
            complete = false;
    }
    if (Given(row, 22)) c.m_RainfallFactor = FloatOf(row, 22);
}

// ----- Pits

void ReadPartFullLoss(CPit& pit, const std::string& text)
{
    // The forms are tried in this order: text with "QUDM", a loss such as "150 mm", which stores
    // 150, and a factor such as "1.5 x Ku", which keeps "1.5" as text. Text in none of these
    // forms, a blank included, leaves the method unchanged.
    if (Contains(text, "QUDM")) {
        pit.m_PartFullMethod = CPit::kQudmMethod;
    } else if (Contains(text, "mm")) {
        pit.m_PartFullMethod = CPit::kNominalLoss;
        pit.m_NominalLoss = static_cast<float>(std::atof(text.substr(0, text.find('m')).c_str()));
    } else if (const std::size_t at = text.find(" x K"); at != std::string::npos) {
        pit.m_PartFullMethod = CPit::kMultiplyKu;
        pit.m_FactorText = text.substr(0, at);
    }
}

void ReadMisalignment(CPit& pit, const std::string& text)
{
    // The first letter decides, in either case: "Yes" and "y" give 1, "No" gives 0. Other text
    // leaves the setting as it was.
    if (text.empty()) return;
    if (text[0] == 'Y' || text[0] == 'y') pit.m_InflowAlignment = 1;
    if (text[0] == 'N' || text[0] == 'n') pit.m_InflowAlignment = 0;
}

// Family and size by name, or the family alone by the imported name it stands in for. An imported
// family name that the data base lacks is put to the user (CAlias): the family chosen, whether the
// dialog was confirmed or not, becomes the pit's and remembers the name; with no choice the pit's
// family stays as it is.
void ReadFamilyAndSize(CPit& pit, const ImportRow& row)
{
    if (!Given(row, 2)) return;
    for (std::size_t f = 0; f < g_PitFamilyList.size(); ++f) {
        const CPitFamily* family = g_PitFamilyList[f].get();
        if (!family) continue;
        // The size name is looked up inside the family found, since m_SizeIndex counts within that
        // family's own list.
        if (NamesEqualIgnoringCase(family->m_Name, row.Cell(2))) {
            pit.m_FamilyIndex = static_cast<int>(f);
            for (std::size_t s = 0; s < family->m_Sizes.size(); ++s)
                if (family->m_Sizes[s] && NamesEqualIgnoringCase(family->m_Sizes[s]->m_Name, row.Cell(3)))
                    pit.m_SizeIndex = static_cast<int>(s);
            return;
        }
        if (!family->m_Alias.empty() && NamesEqualIgnoringCase(family->m_Alias, row.Cell(2))) {
            pit.m_FamilyIndex = static_cast<int>(f);
            return;
        }
    }
    CAliasData alias;
    alias.m_Title = Format(kPitFamilyAliasTitle, row.Cell(2).c_str());
    DialogService().RunDialog("CAlias", alias);
    // The choice becomes an index into the family list, so a negative or too large one ends here.
    if (alias.m_Choice < 0 || alias.m_Choice >= static_cast<int>(g_PitFamilyList.size())) return;
    pit.m_FamilyIndex = alias.m_Choice;
    // The alias lets the next row with the same family name match in the loop above without
    // another question. A family holds one alias, so a second unknown name put to the same family
    // replaces the first.
    if (CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(alias.m_Choice)].get())
        family->m_Alias = row.Cell(2);
}

bool ReadPitWithFamilies(CPit& pit, const ImportRow& row)
{
    // Which blanks make a pit incomplete depends on its kind: cells 4, 6, 7, 8 and 9 for a sag
    // pit, 5, 6 and 9 for an on-grade pit, and 5, 6 and 8 for the rest. A sag pit may leave Ku
    // blank, and an on-grade pit its base flow.
    bool complete = true;
    if (pit.m_PitKind == CPit::kSag) {
        SetIf(row, 20, pit.m_MajorSafeDepth);
        SetIf(row, 19, pit.m_MinorSafeDepth);
        ReadMisalignment(pit, row.Cell(18));
        if (Given(row, 17)) pit.m_PitWidthText = row.Cell(17);
        SetIf(row, 9, pit.m_BlockingFactor);
        SetIf(row, 8, pit.m_BaseFlow);
        SetIf(row, 7, pit.m_FullDepth);
        if (Given(row, 6)) pit.m_SurfaceLevelText = row.Cell(6);
        SetIf(row, 5, pit.m_Ku);
        SetIf(row, 4, pit.m_Coefficients[3]);
        for (int cell : {4, 6, 7, 8, 9})
            if (!Given(row, cell)) complete = false;
        ReadFamilyAndSize(pit, row);
    } else if (pit.m_PitKind == CPit::kOnGrade) {
        ReadMisalignment(pit, row.Cell(18));
        if (Given(row, 17)) pit.m_PitWidthText = row.Cell(17);
        SetIf(row, 9, pit.m_BlockingFactor);
        SetIf(row, 8, pit.m_BaseFlow);
        if (Given(row, 6)) pit.m_SurfaceLevelText = row.Cell(6);
        SetIf(row, 5, pit.m_Ku);
        for (int cell : {5, 6, 9})
            if (!Given(row, cell)) complete = false;
        ReadFamilyAndSize(pit, row);
    } else {
        SetIf(row, 5, pit.m_Ku);
        if (Given(row, 6)) pit.m_SurfaceLevelText = row.Cell(6);
        SetIf(row, 8, pit.m_BaseFlow);
        for (int cell : {5, 6, 8})
            if (!Given(row, cell)) complete = false;
    }
    return complete;
}

bool ReadPitOldFormat(CPit& pit, const ImportRow& row)
{
    // This layout spends cells 2 to 6 on coefficients, so later columns stand further right than
    // in ReadPitWithFamilies: Ku is in cell 7 instead of 5, the surface level in 8 instead of 6,
    // the base flow in 9 instead of 8 and the blocking factor in 10 instead of 9.
    bool complete = true;
    auto require = [&](std::initializer_list<int> cells) {
        for (int cell : cells)
            if (!Given(row, cell)) complete = false;
    };
    if (pit.m_PitKind == CPit::kSag) {
        for (int k = 0; k < 3; ++k) SetIf(row, 2 + k, pit.m_Coefficients[k]);
        // A sag pit takes its fourth coefficient from cell 6, while an on-grade pit takes it from
        // cell 5. The floor of 0.1 replaces zero, a negative number and text that does not read as
        // a number.
        if (Given(row, 6)) pit.m_Coefficients[3] = std::max(0.1f, FloatOf(row, 6));
        SetIf(row, 7, pit.m_Ku);
        if (Given(row, 8)) pit.m_SurfaceLevelText = row.Cell(8);
        SetIf(row, 9, pit.m_BaseFlow);
        SetIf(row, 10, pit.m_BlockingFactor);
        // No cell of this layout is read for the full depth, so a value from earlier data is set
        // back to 0.
        pit.m_FullDepth = 0.0f;
        require({2, 3, 4, 6, 8, 9, 10});
    } else if (pit.m_PitKind == CPit::kOnGrade) {
        for (int k = 0; k < 4; ++k) SetIf(row, 2 + k, pit.m_Coefficients[k]);
        SetIf(row, 7, pit.m_Ku);
        if (Given(row, 8)) pit.m_SurfaceLevelText = row.Cell(8);
        SetIf(row, 9, pit.m_BaseFlow);
        SetIf(row, 10, pit.m_BlockingFactor);
        require({2, 3, 4, 5, 8, 10});
    } else {
        SetIf(row, 7, pit.m_Ku);
        if (Given(row, 8)) pit.m_SurfaceLevelText = row.Cell(8);
        SetIf(row, 9, pit.m_BaseFlow);
        require({7, 8, 9});
    }
    // In this layout cell 12 holds the y coordinate, so the lid cannot be taken from it as
    // ImportNodeRecord does for the other one. The coefficients decide instead: when the first
    // three are all 0, the lid counts as bolted down.
    if (pit.m_PitKind != CPit::kIlludas)
        pit.BoltDownLid() =
            pit.m_Coefficients[0] == 0.0f && pit.m_Coefficients[1] == 0.0f && pit.m_Coefficients[2] == 0.0f ? 1 : 0;
    return complete;
}

// ----- Pipes

const CPipeType* FindPipeTypeByName(const std::string& name, int& index)
{
    // The index and the returned pointer describe the same entry; -1 and null together mean that
    // nothing matched. Because aliases are compared too, a type chosen once for an unknown name is
    // found again for later rows.
    index = -1;
    for (int i = 0; i < g_PipeTypeList.GetTypeCount(); ++i) {
        const CPipeType* type = g_PipeTypeList.GetPipeType(i);
        if (type && (NamesEqualIgnoringCase(type->m_Name, name) ||
                     (!type->m_Alias.empty() && NamesEqualIgnoringCase(type->m_Alias, name)))) {
            index = i;
            return type;
        }
    }
    return nullptr;
}

void ReadPipeSize(CPipe& pipe, const CPipeType& type, const std::string& text)
{
    // The first size whose text matches is taken and all its dimensions are copied together. If
    // none matches, the loop runs out and the pipe keeps the size it had.
    for (int i = 0; i < type.GetSizeCount(); ++i) {
        const CPipeSize* size = type.GetSize(i);
        if (!size) continue;
        if (type.m_Shape != CPipe::kShapeRectangular) {
            if (size->m_NominalSize != text) continue;
            const float d = size->m_InternalDiameter;
            pipe.m_SizeIndex = i;
            pipe.m_Diameter = d;
            pipe.m_WallThickness = size->m_WallThickness;
            // The diameter is in millimetres and the area in square metres, hence 4,000,000 in
            // place of 4: a diameter of 300 gives 0.0707.
            pipe.m_BarrelArea = static_cast<float>(d * 3.14159 * d / 4000000.0);
            return;
        }
        // The cell may use either of two forms, "1.2W x 0.6H" in metres or "1200 x 600" in
        // millimetres, and the size is printed in the form that the cell uses. The comparison is
        // of text, so "1.20W x 0.6H" does not match, as %g prints no trailing zeros.
        const std::string sizeText =
            Contains(text, "W x ")
                ? Format("%gW x %gH", static_cast<double>(size->m_Width), static_cast<double>(size->m_Height))
                : Format("%g x %g", static_cast<double>(size->m_Width) * 1000.0,
                         static_cast<double>(size->m_Height) * 1000.0);
        if (sizeText != text) continue;
        pipe.m_SizeIndex = i;
        pipe.m_Width = size->m_Width;
        pipe.m_Height = size->m_Height;
        pipe.m_WallThickness = size->m_WallThickness;
        pipe.m_BarrelArea = size->m_Width * size->m_Height;
        // Stores the diameter, in millimetres, of a circle with the same area: 1.2 by 0.6 has an
        // area of 0.72 and gives about 957.
        pipe.m_Diameter = static_cast<float>(std::sqrt(4.0 * pipe.m_BarrelArea / 3.14159) * 1000.0);
        return;
    }
}

// The pipe nearest to the point within a squared distance of 100 (or the pipe of the name).
CPipe* PipeForPoint(const std::string& name, double x, double y)
{
    cadshape* element = g_ShapeList->FindByName(name, kKindPipe);
    // The nearest pipe is tried when the name finds nothing. A pipe found by name must still pass
    // the distance test, and failing it does not bring in the nearest one instead.
    if (!element) element = g_ShapeList->FindNearest(x, y, kKindPipe);
    if (!element || element->m_Kind != kKindPipe) return nullptr;
    if (element->DistanceSquaredTo(x, y) > 100.0f) return nullptr;
    return dynamic_cast<CPipe*>(element);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sub-catchments

bool CVessaDoc::ImportCatchmentRecord(const ImportRow& row, std::string& report, int layout)
{
    std::string line;
    // Checked before the lookups, so a refused row changes nothing in the project.
    if (!CCatchment::ValidateImportedRecord(row, line, layout)) {
        AppendReportLine(report, line);
        return false;
    }
    const std::string name = NameOf(row);
    Node* node = g_ShapeList->FindNodeByName(row.Cell(1));
    CCatchment* catchment = nullptr;
    // The sub-catchment already on the node comes before one with the row's name. A row for an
    // occupied node therefore updates and renames what is there and does not add a second one. The
    // node needs to exist only when a new sub-catchment has to be made.
    if (node && node->m_Catchment) catchment = dynamic_cast<CCatchment*>(node->m_Catchment);
    if (!catchment) catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName(row.Cell(0), kKindCatchment));
    if (!catchment) {
        if (!node) {
            report += Format("Catchment %s not created. Node or Pit %s does not exist.\r\n", row.Cell(0).c_str(),
                             row.Cell(1).c_str());
            return false;
        }
        catchment = new CCatchment();
        g_ShapeList->AddShape(catchment);
        // The load stop is tested right after the list has taken the new element, so the row ends
        // before the node is linked to it.
        if (g_LoadAborted) return false;
        // Node and sub-catchment point at each other, so both pointers are set together. The
        // offsets place the symbol beside the node and not on top of it.
        node->m_Catchment = catchment;
        catchment->m_Node = node;
        catchment->m_X = node->m_X + 7.0;
        catchment->m_Y = node->m_Y - 14.0;
        catchment->m_LabelOffsetX = 9;
        catchment->m_LabelOffsetY = -3;
    }
    catchment->m_Name = name;
    bool complete = Given(row, 2);
    if (complete) catchment->m_Area = FloatOf(row, 2);
    const CLossModel* model = g_DefaultHydrologicalModel;
    if (!model) return true;
    // The model type picks the reader and also who decides completeness. ReadRationalCells sets
    // the flag itself, ReadLossCells leaves it alone, and for other types the local flag complete
    // is used.
    if (model->m_Type == 4 || model->m_Type == 0) {
        ReadRationalCells(*catchment, row, *model);
    } else if (model->m_Type == 2 || model->m_Type == 9) {
        ReadLossCells(*catchment, row, layout, m_CatchmentPasteLayout);
    } else {
        ReadOtherModelCells(*catchment, row, layout, complete);
        // The flag can go up here but not down. A sub-catchment that was complete stays so after a
        // row with blanks, because blank cells left its earlier values in place.
        if (!catchment->m_DataComplete) catchment->m_DataComplete = complete ? 1 : 0;
    }
    return true;
}

bool CVessaDoc::ImportExportedCatchmentRecord(const ImportRow& row, std::string& report)
{
    const CLossModel* model = g_DefaultHydrologicalModel;
    if (!model || (model->m_Type != 2 && model->m_Type != 9)) return ImportCatchmentRecord(row, report, 0);
    // Works on a copy, so the caller's row keeps its cell 18. Blanking that cell stops
    // ReadLossCells from taking it as a rainfall factor.
    ImportRow threePart = row;
    threePart.SetCell(18, "");
    const int pasteLayout = m_CatchmentPasteLayout;
    // The paste layout is a member of the document that ImportCatchmentRecord reads, so it is
    // switched to 3 for this one call and put back straight after. Without that, a later paste
    // would be read in the wrong columns.
    m_CatchmentPasteLayout = 3;
    const bool imported = ImportCatchmentRecord(threePart, report, 0);
    m_CatchmentPasteLayout = pasteLayout;
    return imported;
}

// ---------------------------------------------------------------------------------------------
// Detention basins

cadshape* CVessaDoc::ImportDetentionBasinRecord(const ImportRow& row, std::string& report, bool rawCoordinates)
{
    std::string line;
    if (!CDetentionBasin::ValidateImportRow(row, line)) {
        AppendReportLine(report, line);
        return nullptr;
    }
    bool byId = false;
    auto* basin = dynamic_cast<CDetentionBasin*>(FindForRow(row, 15, kKindDetentionBasin, byId));
    if (!basin) {
        // Position cells are needed just to create a basin. A row for a known basin may leave them
        // blank, and even when they are filled that basin is not moved.
        if (!Given(row, 10) || !Given(row, 11)) {
            report += Format("%s Not found\r\n", row.Cell(0).c_str());
            return nullptr;
        }
        // Tested before the new basin is made, so that a refusal leaves nothing to take out of the
        // list or delete.
        if (RefusedAsTwin(row, IdOf(row, 15), true, report)) return nullptr;
        basin = new CDetentionBasin();
        TakeId(*basin, IdOf(row, 15));
        g_ShapeList->AddShape(basin);
        if (g_LoadAborted) return nullptr;
        PlaceFromCells(*basin, row, 10, 11, rawCoordinates);
    }
    basin->m_Name = NameOf(row);

    const std::string& early = row.Cell(12);
    if (!early.empty() && (early[0] == 'Y' || early[0] == 'y')) {
        basin->m_HighEarlyDischarge = 1;
        basin->m_HedCrestLevel = FloatOf(row, 13);
        basin->m_HedCrestLength = FloatOf(row, 14);
    } else {
        basin->m_HighEarlyDischarge = 0;
    }

    const std::string& outlet = row.Cell(4);
    // The outlet words are tried in this order, ignoring case, and the first one found decides. A
    // text with none of them leaves the outlet as it was.
    if (ContainsIgnoringCase(outlet, "Culvert")) {
        // The row does not say which shape a culvert has, so the shape comes from the basin's
        // outgoing pipe. With no link, or a link that is not a pipe, the culvert is circular; the
        // link must be in place before this row for a rectangular one.
        const auto* pipe = dynamic_cast<const CPipe*>(basin->m_OutgoingLink);
        basin->m_OutletType = pipe && pipe->m_Shape == CPipe::kShapeRectangular ? CDetentionBasin::kOutletRectangularCulvert
                                                                                 : CDetentionBasin::kOutletCircularCulvert;
        basin->m_EntryLoss = FloatOf(row, 5);
    } else if (ContainsIgnoringCase(outlet, "Orif")) {
        basin->m_OutletType = CDetentionBasin::kOutletOrifice;
        basin->m_OrificeDiameter = row.Cell(6);
        basin->m_OrificeCentreLevel = row.Cell(7);
    } else if (ContainsIgnoringCase(outlet, "Pit")) {
        basin->m_OutletType = CDetentionBasin::kOutletPitOrSump;
        // Cleared first, so that a family name missing from the data base ends as -1 and not as
        // the family of an earlier import.
        basin->m_PitFamilyIndex = -1;
        for (std::size_t f = 0; f < g_PitFamilyList.size(); ++f) {
            const CPitFamily* family = g_PitFamilyList[f].get();
            if (!family || !NamesEqualIgnoringCase(family->m_Name, row.Cell(8))) continue;
            basin->m_PitFamilyIndex = static_cast<int>(f);
            for (std::size_t k = 0; k < family->m_Sizes.size(); ++k)
                if (family->m_Sizes[k] && NamesEqualIgnoringCase(family->m_Sizes[k]->m_Name, row.Cell(9)))
                    basin->m_PitSizeIndex = static_cast<int>(k);
            break;
        }
    } else if (ContainsIgnoringCase(outlet, "None")) {
        basin->m_OutletType = CDetentionBasin::kOutletNone;
    }
    basin->ValidateData();
    return basin;
}

// ---------------------------------------------------------------------------------------------
// Nodes, headwalls and pits

bool CVessaDoc::ImportNodeRecord(const ImportRow& row, std::string& report, bool rawCoordinates)
{
    const bool families = g_PitDataFormat != 0;
    const std::string& type = row.Cell(1);
    // The words are tried in this order, ignoring case. A type that holds neither "Node" nor
    // "Headwall" is handled as a pit, and its pit kind is worked out further down.
    const int kind = ContainsIgnoringCase(type, "Node") ? kKindNode
                     : ContainsIgnoringCase(type, "Headwall") ? kKindHeadwall
                                                               : kKindPit;
    std::string line;
    const bool valid = kind == kKindNode       ? ValidateImportedNode(row, line)
                       : kind == kKindHeadwall ? CHeadwall::ValidateImportRow(row, line)
                       : families              ? CPit::ValidateImportRow(row, line)
                                               : CPit::ValidateOldImportRow(row, line);
    if (!valid) {
        AppendReportLine(report, line);
        return true;
    }

    bool byId = false;
    cadshape* element = FindForRow(row, 13, kind, byId);
    // When the import began with an empty drawing, a node found by id must have come from the same
    // import. The row is then a duplicate and not an update, and the report names both nodes.
    if (kind == kKindNode && byId && m_ImportIntoEmptyDrawing) {
        report += Format(kDuplicateIdLine1, element->m_Name.c_str(), row.Cell(0).c_str());
        report += kDuplicateIdLine2;
        return false;
    }
    // The coordinates stand one column further right in the old layout, in cells 11 and 12 instead
    // of 10 and 11.
    const int xCell = families ? 10 : 11;
    const int yCell = families ? 11 : 12;
    // Kept now because element is set in both cases later, and the last step must know whether the
    // node was already in the network.
    const bool created = element == nullptr;
    if (!element) {
        if (!Given(row, xCell) || !Given(row, yCell)) {
            if (kind == kKindPit)
                report += Format("%s  Not found\r\n", row.Cell(0).c_str());
            else
                report += Format("%s  %s  Not found\r\n", row.Cell(0).c_str(), row.Cell(1).c_str());
            return false;
        }
        if (RefusedAsTwin(row, IdOf(row, 13), true, report)) return false;
        element = kind == kKindNode ? static_cast<cadshape*>(new Node())
                  : kind == kKindHeadwall ? static_cast<cadshape*>(new CHeadwall())
                                          : static_cast<cadshape*>(new CPit());
        TakeId(*element, IdOf(row, 13));
        g_ShapeList->AddShape(element);
        if (g_LoadAborted) return false;
        // Nodes and headwalls count as complete from the start. For a pit the columns read below
        // decide.
        if (kind != kKindPit) element->m_DataComplete = 1;
    }
    element->m_Name = NameOf(row);

    // The casts below are unchecked. They rely on the kind matching the class, both for an element
    // found by that kind and for one made above.
    if (kind == kKindNode || kind == kKindHeadwall) {
        auto& node = static_cast<Node&>(*element);
        if (kind == kKindHeadwall) static_cast<CHeadwall&>(node).m_EntryLossCoefficient = row.Cell(families ? 5 : 7);
        node.m_SurfaceLevelText = row.Cell(families ? 6 : 8);
        node.m_BaseFlow = FloatOf(row, families ? 8 : 9);
        node.ValidateData();
    } else {
        auto& pit = static_cast<CPit&>(*element);
        ReadPartFullLoss(pit, row.Cell(14));
        if (ContainsIgnoringCase(row.Cell(16), "New"))
            pit.m_PitIs = CPit::kPitNew;
        else if (ContainsIgnoringCase(row.Cell(16), "Existing"))
            pit.m_PitIs = CPit::kPitExisting;
        pit.BoltDownLid() = Contains(row.Cell(12), "Y") || Contains(row.Cell(12), "y") ? 1 : 0;
        // The kind has to be set before the readers run, because both choose their columns by it.
        // These words are matched with their case, unlike the test for "Node" and "Headwall"
        // above.
        pit.m_PitKind = Contains(type, "Sag") ? CPit::kSag : Contains(type, "OnGrade") ? CPit::kOnGrade : CPit::kIlludas;
        const bool complete = families ? ReadPitWithFamilies(pit, row) : ReadPitOldFormat(pit, row);
        pit.m_ImportedWithFamilies = families ? 1 : 0;
        const float defaultFactor =
            pit.m_PitKind == CPit::kOnGrade ? g_DefaultOnGradeBlockingFactor : g_DefaultSagBlockingFactor;
        // Compared with a small tolerance because the factor may have passed through text. Against
        // a default of 0.5, a factor of 0.5005 counts as the default and 0.51 as the pit's own.
        pit.m_UsesDefaultBlocking = std::fabs(pit.m_BlockingFactor - defaultFactor) <= 0.001f ? 1 : 0;
        // As for sub-catchments, a row with blanks does not take completeness away from a pit that
        // had it.
        if (!pit.m_DataComplete) pit.m_DataComplete = complete ? 1 : 0;
        pit.ValidateData();
    }
    if (Given(row, xCell) && Given(row, yCell)) {
        // The old position is saved before it is overwritten, since the attachments move by the
        // difference: a node going from (100, 50) to (130, 40) shifts them by (30, -10).
        const double oldX = element->m_X;
        const double oldY = element->m_Y;
        PlaceFromCells(*element, row, xCell, yCell, rawCoordinates);
        // A node found in the network takes its links and sub-catchment along, as a node moved on the
        // plan does, so that they stay attached when the network is reconnected.
        if (!created) MoveNodeAttachments(static_cast<Node&>(*element), element->m_X - oldX, element->m_Y - oldY);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Overflow routes

bool CVessaDoc::ImportOverflowRouteRecord(const ImportRow& row, std::string& report, int layout, shapelist& receiver)
{
    std::string line;
    if (!COverflowRoute::ValidateImportRow(row, line, layout)) {
        AppendReportLine(report, line);
        return false;
    }
    // Both ends must already be in the network, so the nodes have to be imported before the
    // routes.
    Node* upstream = g_ShapeList->FindNodeByName(row.Cell(1));
    Node* downstream = g_ShapeList->FindNodeByName(row.Cell(2));
    if (!upstream || !downstream) {
        report += Format("%s not created.  FromNode and/or ToNode do not exist.\r\n", row.Cell(0).c_str());
        return false;
    }
    const int id = IdOf(row, 14);
    COverflowRoute* route = nullptr;
    if (id > 0) route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindById(id, kKindOverflowRoute));
    // Routes made by earlier rows may still be in the receiver and not in the network. Each search
    // therefore looks in both lists, or a repeated row would make the same route twice.
    if (!route && id > 0) route = dynamic_cast<COverflowRoute*>(receiver.FindById(id, kKindOverflowRoute));
    // For routes from a pit or a basin the pair of nodes is not used as an identity. Two rows
    // between the same two nodes, with different names and no ids, can thus become two routes
    // there, while from another kind of node the second row updates the first route.
    const bool fromPitOrBasin = upstream->m_Kind == kKindPit || upstream->m_Kind == kKindDetentionBasin;
    if (!route && !fromPitOrBasin) {
        route = dynamic_cast<COverflowRoute*>(
            g_ShapeList->FindLinkBetween(upstream->m_Name, downstream->m_Name, kKindOverflowRoute));
        if (!route)
            route = dynamic_cast<COverflowRoute*>(
                receiver.FindLinkBetween(upstream->m_Name, downstream->m_Name, kKindOverflowRoute));
    }
    if (!route) {
        // Remembers which list owns the route found by name, because a route that has to go must
        // be disconnected and removed through that same list.
        shapelist* holder = g_ShapeList;
        route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName(row.Cell(0), kKindOverflowRoute));
        if (!route) {
            holder = &receiver;
            route = dynamic_cast<COverflowRoute*>(receiver.FindByName(row.Cell(0), kKindOverflowRoute));
        }
        if (route && route->m_UpstreamNode && route->m_UpstreamNode->m_Kind == kKindPit &&
            (route->m_UpstreamNode != upstream || route->m_DownstreamNode != downstream)) {
            // A route of that name from a pit elsewhere gives way to the route of the row.
            if (POSITION at = route->m_UpstreamNode->m_OutgoingRoutes.Find(route))
                route->m_UpstreamNode->m_OutgoingRoutes.RemoveAt(at);
            // The node's pointer and the list entry are taken away before the route is deleted, so
            // neither is left pointing at freed memory. With route back at null, the block below
            // makes a new one.
            holder->DisconnectElement(route);
            holder->RemoveShape(route);
            delete route;
            route = nullptr;
        } else if (route) {
            // A route kept under its name keeps the ends it has; the row fills in an end that is
            // missing.
            if (!route->m_UpstreamNode) route->m_UpstreamNode = upstream;
            if (!route->m_DownstreamNode) route->m_DownstreamNode = downstream;
        }
    }
    if (!route) {
        if (upstream->m_Kind == kKindBridge || upstream->m_Kind == kKindCulvert) {
            report += Format("%s not created.  You cannot have an overflow route from a bridge or culvert.\r\n",
                             row.Cell(0).c_str());
            return false;
        }
        // The name is not checked for routes, hence false; an id already held in the network or in
        // the receiver does refuse the row.
        if (RefusedAsTwin(row, id, false, report, &receiver)) return false;
        route = new COverflowRoute();
        TakeId(*route, id);
        route->m_LabelOffsetX = 5;
        route->m_LabelOffsetY = 0;
        // The route goes into the receiver and not straight into the network. Its ends and the
        // node's list are linked now, while its polyline and position follow in
        // AddCollectedRoutesToNetwork.
        receiver.AddShape(route);
        route->m_UpstreamNode = upstream;
        route->m_DownstreamNode = downstream;
        upstream->m_OutgoingRoutes.AddTail(route);
    }
    route->m_Name = NameOf(row);

    const float computed = route->ComputeTravelTime();
    if (Given(row, 3)) {
        // The layout decides what cell 3 means: a travel time for 0, a reach length for 1 and 6, a
        // stream lag factor for 7. With another layout nothing is stored, but the route still
        // counts as complete.
        switch (layout) {
        case 0:
            // Mode 0 marks a travel time equal to the computed one, mode 1 a time that the row
            // sets for itself.
            if (FloatOf(row, 3) == computed) {
                route->m_TravelTime = computed;
                route->m_TravelTimeMode = 0;
            } else {
                route->m_TravelTime = FloatOf(row, 3);
                route->m_TravelTimeMode = 1;
            }
            break;
        case 1: route->m_ReachLength = row.Cell(3); break;
        case 6: {
            route->m_ReachLength = row.Cell(3);
            if (CLossModel* model = FindModelIgnoringCase(row.Cell(4))) {
                route->m_KcMModel = model;
                if (model != g_DefaultHydrologicalModel) route->m_KcMSource = 1;
            }
            // The words are matched with their case, in this order: "Excavated" gives 1, "Lined"
            // gives 2 and "Drowned" gives 3. "unlined" does not count as "Lined" because of its
            // small l. Text with none of the words keeps the old condition, and the slope in cell
            // 6 is read just for conditions 1 and 2.
            const std::string& condition = row.Cell(5);
            if (Contains(condition, "unlined") || Contains(condition, "Excavated"))
                route->m_ChannelCondition = 1;
            else if (Contains(condition, "piped") || Contains(condition, "Piped") || Contains(condition, "Lined"))
                route->m_ChannelCondition = 2;
            else if (Contains(condition, "Drowned"))
                route->m_ChannelCondition = 3;
            if ((route->m_ChannelCondition == 1 || route->m_ChannelCondition == 2) && Given(row, 6))
                route->m_Slope = row.Cell(6);
            break;
        }
        case 7: route->m_StreamLagFactor = row.Cell(3); break;
        default: break;
        }
        route->m_DataComplete = 1;
    } else if (layout == 0 && StartsWithDigit(row.Cell(17))) {
        // No travel time is given, but cell 17 holds a length, so the time is left as a computed
        // one and the route counts as complete. The length itself is stored further down.
        route->m_TravelTimeMode = 0;
        route->m_DataComplete = 1;
    } else {
        route->m_DataComplete = 0;
    }

    if (upstream->m_Kind == kKindCulvert || upstream->m_Kind == kKindDetentionBasin ||
        upstream->m_Kind == kKindHeadwall) {
        SetIf(row, 4, route->m_CrestLevel);
        SetIf(row, 5, route->m_CrestLength);
        SetIf(row, 6, route->m_WeirCoefficient);
        // The three weir cells work as a set. A partial set still stores the values it has, but
        // the spill mode stays as it was and the route loses the completeness it gained above.
        if (Given(row, 4) && Given(row, 5) && Given(row, 6))
            route->m_SpillMode = COverflowRoute::kSpillWeir;
        else
            route->m_DataComplete = 0;
    }

    if (Given(row, 7)) {
        const CCrossSection* section = nullptr;
        for (const auto& candidate : g_OverflowCrossSectionList)
            if (candidate && NamesEqualIgnoringCase(candidate->m_Name, row.Cell(7))) {
                section = candidate.get();
                break;
            }
        // Without a known section, a slope and a downstream share the whole block is passed over,
        // and the route keeps its earlier section and safe depths.
        if (section && Given(row, 11) && Given(row, 12)) {
            // A capital N at the start of one of these cells means that the section's own safe
            // depths apply, and then the numbers in the other two are not read.
            const bool sectionValues = (!row.Cell(8).empty() && row.Cell(8)[0] == 'N') ||
                                       (!row.Cell(9).empty() && row.Cell(9)[0] == 'N') ||
                                       (!row.Cell(10).empty() && row.Cell(10)[0] == 'N');
            if (sectionValues) {
                route->m_SafeDepthMode = 0;
            } else {
                const float major = FloatOf(row, 8);
                const float minor = FloatOf(row, 9);
                const float dv = FloatOf(row, 10);
                // Numbers that repeat the section's values count as the section's too, so the mode
                // stays 0. If one of the three differs, all three are stored as the route's own.
                if (major == section->m_SafeDepthMajor && minor == section->m_SafeDepthMinor &&
                    dv == section->m_SafeDepthVelocity) {
                    route->m_SafeDepthMode = 0;
                } else {
                    route->m_SafeDepthMode = 1;
                    route->m_SafeDepthMajor = major;
                    route->m_SafeDepthMinor = minor;
                    route->m_SafeDepthVelocity = dv;
                }
            }
            route->m_SectionId = section->m_Id;
            route->m_Slope = row.Cell(11);
            route->m_DownstreamAreaShare = FloatOf(row, 12);
        }
    }
    // The two inverts are stored together or not at all, so a blank or a word in one cell leaves
    // both as they were.
    if (StartsWithDigit(row.Cell(15)) && StartsWithDigit(row.Cell(16))) {
        route->m_UpstreamInvert = FloatOf(row, 15);
        route->m_DownstreamInvert = FloatOf(row, 16);
    }
    if (StartsWithDigit(row.Cell(17))) {
        route->m_Length = FloatOf(row, 17);
        // Comes after the travel time cells, so a length in cell 17 replaces a reach length taken
        // from cell 3.
        route->m_ReachLength = row.Cell(17);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pipes

bool CVessaDoc::ImportPipeRecord(const ImportRow& row, std::string& report, int id)
{
    Node* upstream = g_ShapeList->FindNodeByName(row.Cell(1));
    Node* downstream = g_ShapeList->FindNodeByName(row.Cell(2));
    if (!upstream || !downstream) {
        report += Format("%s not created.  FromNode and/or ToNode do not exist.\r\n", row.Cell(0).c_str());
        return false;
    }
    // When cell 13 repeats the name of the downstream node, chainages are counted from that end.
    // The flag is global and is not set back here, so it also holds for the rows that follow.
    if (Given(row, 13) && row.Cell(13) == row.Cell(2)) g_ChainageDownstream = 0;

    CPipe* pipe = nullptr;
    if (id > 0) {
        // Searches all kinds of element. In a drawing that began empty, a holder of the id must
        // come from the same import, so the row is refused as a duplicate. Otherwise a holder that
        // is not a pipe is passed over here, and RefusedAsTwin stops the row if a new pipe would
        // need that id.
        if (cadshape* holder = g_ShapeList->FindById(id)) {
            if (m_ImportIntoEmptyDrawing) {
                report += Format(kDuplicateIdLine1, holder->m_Name.c_str(), row.Cell(0).c_str());
                report += kDuplicateIdLine2;
                return false;
            }
            if (holder->m_Kind == kKindPipe) pipe = dynamic_cast<CPipe*>(holder);
        }
    }
    // A row between two nodes that are already joined by a pipe updates that pipe. The name is
    // tried last, and a pipe found by it keeps the ends it has, since ends are set just for new
    // pipes.
    if (!pipe) pipe = dynamic_cast<CPipe*>(g_ShapeList->FindLinkBetween(upstream->m_Name, downstream->m_Name, kKindPipe));
    if (!pipe) pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName(row.Cell(0), kKindPipe));

    int typeIndex = -1;
    const CPipeType* type = FindPipeTypeByName(row.Cell(7), typeIndex);
    // A type name that is not found leaves a known pipe with its present type. The question below
    // is therefore put for a new pipe, or for one that has no type yet.
    if (!type && pipe) {
        typeIndex = pipe->m_TypeIndex;
        type = pipe->GetPipeType();
    }
    if (!type && Given(row, 7)) {
        // A type the data base lacks: the user picks one to stand in for it from now on.
        CAliasData alias;
        alias.m_Title = Format(kPipeTypeAliasTitle, row.Cell(7).c_str());
        // The choice counts only when the dialog is confirmed, unlike the one for pit families.
        // Otherwise the row goes on without a type.
        if (DialogService().RunDialog("CAlias", alias) == IDOK && alias.m_Choice >= 0 &&
            alias.m_Choice < g_PipeTypeList.GetTypeCount()) {
            if (CPipeType* chosen = g_PipeTypeList.GetPipeType(alias.m_Choice)) {
                chosen->m_Alias = row.Cell(7);
                type = chosen;
                typeIndex = alias.m_Choice;
            }
        }
    }
    std::string line;
    // Waits until the type is settled, because the check is made against that type.
    if (!CPipe::ValidateImportRow(row, line, type, true)) {
        AfxMessageBox(Format("ERROR: There is a problem with the following line of data\n%s", line.c_str()));
        return false;
    }

    if (!pipe) {
        if (upstream == downstream) {
            report += Format("%s not created.  FromNode and ToNode are the same.  Please fix this.\r\n",
                             row.Cell(0).c_str());
            return false;
        }
        if (RefusedAsTwin(row, id, false, report)) return false;
        pipe = new CPipe();
        TakeId(*pipe, id);
        g_ShapeList->AddShape(pipe);
        if (g_LoadAborted) return false;
        // The ends are copied from the nodes and the pipe's own position is the middle: ends at
        // (0, 0) and (100, 40) give (50, 20).
        pipe->m_StartX = upstream->m_X;
        pipe->m_StartY = upstream->m_Y;
        pipe->m_EndX = downstream->m_X;
        pipe->m_EndY = downstream->m_Y;
        pipe->m_X = (upstream->m_X + downstream->m_X) / 2.0;
        pipe->m_Y = (upstream->m_Y + downstream->m_Y) / 2.0;
        pipe->m_LabelOffsetX = 5;
        pipe->m_LabelOffsetY = 0;
        pipe->m_UpstreamNode = upstream;
        pipe->m_DownstreamNode = downstream;
        // The first pipe leaving a node takes its outgoing link and the second takes the twin
        // slot. For a third both are taken, and the node's two pointers stay as they are.
        if (!upstream->m_OutgoingLink) {
            upstream->m_OutgoingLink = pipe;
        } else if (!upstream->m_TwinPipe) {
            upstream->m_TwinPipe = pipe;
            auto* main = dynamic_cast<CPipe*>(upstream->m_OutgoingLink);
            if (main && pipe->GetUpstreamObvert() < main->GetUpstreamObvert()) {
                upstream->m_TwinPipe = main;
                upstream->m_OutgoingLink = pipe;
            }
        }
    }
    pipe->m_Name = NameOf(row);

    if (!type) {
        pipe->m_TypeIndex = -1;
    } else {
        pipe->m_TypeIndex = typeIndex;
        // Types that are not rectangular all count as circular. The shape is set first because the
        // status rule further down depends on it.
        pipe->m_Shape = type->m_Shape == CPipe::kShapeRectangular ? CPipe::kShapeRectangular : CPipe::kShapeCircular;
        if (Given(row, 8)) ReadPipeSize(*pipe, *type, row.Cell(8));
    }
    SetIf(row, 3, pipe->m_Length);
    SetIf(row, 4, pipe->m_UpstreamInvert);
    SetIf(row, 5, pipe->m_DownstreamInvert);
    // A type is needed because the value is compared with the type's own. Repeating the type's
    // roughness in the cell does not mark the pipe as having one of its own. The friction formula
    // decides whether the number is Manning's n or the roughness k.
    if (Given(row, 10) && type) {
        const float value = FloatOf(row, 10);
        if (g_FrictionFormula == 1) {
            pipe->m_ManningN = value;
            pipe->m_OwnRoughness = value != type->m_n ? 1 : 0;
        } else {
            pipe->m_RoughnessK = value;
            pipe->m_OwnRoughness = value != type->m_k ? 1 : 0;
        }
    }
    if (Given(row, 11)) {
        const std::string status = Lower(row.Cell(11));
        // "fix" is tried before "ex", so a text holding both is taken as fixed. "Existing" matches
        // "ex", and text with neither makes the pipe new.
        pipe->m_Status = Contains(status, "fix")  ? CPipe::kStatusNewFixed
                         : Contains(status, "ex") ? CPipe::kStatusExisting
                                                  : CPipe::kStatusNew;
        // A rectangular pipe does not stay plain new: the status becomes new with a fixed size.
        if (pipe->m_Shape == CPipe::kShapeRectangular && pipe->m_Status == CPipe::kStatusNew)
            pipe->m_Status = CPipe::kStatusNewFixed;
    }
    if (Given(row, 12)) pipe->m_Barrels = IntegerOf(row, 12);

    // Both flags are worked out afresh from each row, unlike those of pits and sub-catchments. A
    // blank length, type, status or barrel count lowers both, while a blank in cell 4, 5, 6, 8 or
    // 10 lowers just the full one. A row lacking nothing but the upstream invert is thus basic
    // complete but not complete.
    pipe->m_DataComplete = 1;
    pipe->m_BasicDataComplete = 1;
    for (int cell : {3, 7, 11, 12})
        if (!Given(row, cell)) pipe->m_DataComplete = pipe->m_BasicDataComplete = 0;
    for (int cell : {4, 5, 6, 8, 10})
        if (!Given(row, cell)) pipe->m_DataComplete = 0;

    // The row replaces earlier survey points, so importing it again does not double them. Service
    // crossings go as well, so their rows must be imported after the pipe rows.
    pipe->m_SurveyChainages.clear();
    pipe->m_SurveyLevels.clear();
    pipe->m_ServiceChainages.clear();
    pipe->m_ServiceLevels.clear();
    pipe->m_ServiceHeights.clear();
    // Pair k lies in cells 15 + 2k and 16 + 2k, so 53 pairs end at cell 120. Counting stops at the
    // first blank chainage, and pairs after such a gap are not read. Cell 121 is looked at to
    // learn whether more pairs follow than are kept.
    constexpr int kMaxSurveyPairs = 53;
    int pairs = 0;
    while (pairs < kMaxSurveyPairs && Given(row, 15 + 2 * pairs)) ++pairs;
    if (pairs == kMaxSurveyPairs && Given(row, 15 + 2 * pairs))
        AfxMessageBox("There are too many survey data points along a pipe.  Not all have been read.");
    for (int k = 0; k < pairs; ++k) {
        pipe->m_SurveyChainages.push_back(FloatOf(row, 15 + 2 * k));
        pipe->m_SurveyLevels.push_back(FloatOf(row, 16 + 2 * k));
    }
    // Uses the length read above: a pipe of length 50 runs from 0 to 50, or from 50 to 0 when
    // chainages are counted from the downstream end.
    if (g_ChainageDownstream) {
        pipe->m_UpstreamChainage = 0.0f;
        pipe->m_DownstreamChainage = pipe->m_Length;
    } else {
        pipe->m_UpstreamChainage = pipe->m_Length;
        pipe->m_DownstreamChainage = 0.0f;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Service crossings and survey points

bool CVessaDoc::ImportServiceRow(ImportRow& row, std::string& report, bool rawCoordinates)
{
    double x = Number(row, 4);
    double y = Number(row, 5);
    // The point has to be in drawing coordinates before the search, because pipes and distances
    // are measured there.
    ToDrawing(x, y, rawCoordinates);
    CPipe* pipe = PipeForPoint(row.Cell(0), x, y);
    if (!pipe) return false;
    // The position is already held in x and y, so its cells are emptied before the validator sees
    // the row. The row belongs to the caller, which gets it back without them.
    row.SetCell(4, "");
    row.SetCell(5, "");
    std::string line;
    if (!pipe->ValidateServicesImportRow(row, line)) {
        AppendReportLine(report, line);
        return false;
    }
    float chainage = 0.0f;
    if (!pipe->ComputeChainageAtPoint(x, y, chainage)) return false;
    // The chainage passes through text with two decimals and is read back, so 12.3456 is stored as
    // 12.35. Survey points keep the unrounded value.
    row.SetCell(1, Format("%.2f", static_cast<double>(chainage)));
    pipe->m_ServiceChainages.push_back(FloatOf(row, 1));
    pipe->m_ServiceLevels.push_back(FloatOf(row, 2));
    pipe->m_ServiceHeights.push_back(FloatOf(row, 3));
    return true;
}

bool CVessaDoc::ImportSurveyRow(ImportRow& row, std::string&, bool rawCoordinates)
{
    double x = Number(row, 2);
    double y = Number(row, 3);
    ToDrawing(x, y, rawCoordinates);
    CPipe* pipe = PipeForPoint(row.Cell(0), x, y);
    if (!pipe) return false;
    std::string level = row.Cell(1);
    while (!level.empty() && level.back() == ' ') level.pop_back();
    // The trailing blanks are cut so that the check sees the bare number. A level that fails the
    // check from -999.0 to 20000 ends the row with false and, since the report is not used here,
    // without a line.
    if (!CheckNumberTextInRange(level, nullptr, "-999.0", "20000", false, false)) return false;
    float chainage = 0.0f;
    if (!pipe->ComputeChainageAtPoint(x, y, chainage)) return false;
    pipe->m_SurveyChainages.push_back(chainage);
    pipe->m_SurveyLevels.push_back(static_cast<float>(std::atof(level.c_str())));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fitting a fresh import

void AddCollectedRoutesToNetwork(shapelist& routes)
{
    // The links between shapes are held in the shapes themselves (m_Next), so each one must leave
    // this list before it joins the network's. Taking the head every time also ends the loop once
    // the list is empty.
    while (cadshape* head = routes.GetHead()) {
        routes.RemoveShape(head);
        auto* route = dynamic_cast<COverflowRoute*>(head);
        // A shape that is not a route, or a route without an upstream node, still joins the
        // network below, but without a polyline.
        if (route && route->m_UpstreamNode) {
            route->AppendVertex(route->m_UpstreamNode->m_X, route->m_UpstreamNode->m_Y);
            route->m_LabelOffsetX = 5;
            route->m_LabelOffsetY = 0;
            route->BuildDefaultPolyline();
            // Two vertices are needed for a segment; with fewer, the route keeps the position it
            // had.
            if (PolyPoint* first = route->GetFirstVertex(); first && first->m_Next) {
                route->m_X = (first->m_X + first->m_Next->m_X) / 2.0;
                route->m_Y = (first->m_Y + first->m_Next->m_Y) / 2.0;
            }
        }
        g_ShapeList->AddShape(head);
    }
}

bool CVessaDoc::FitImportedNetwork()
{
    cadshape* first = nullptr;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_IsNode) {
            first = e;
            break;
        }
    if (!first) {
        AfxMessageBox("The imported data hold no node, so the network cannot be placed in the drawing.");
        return false;
    }
    // The extent starts from a real node and not from zero, since a zero start would stretch it
    // all the way to the origin and shrink a network that has large map coordinates.
    float minX = static_cast<float>(first->m_X), maxX = minX;
    float minY = static_cast<float>(first->m_Y), maxY = minY;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindPit && e->m_Kind != kKindNode) continue;
        minX = std::min(minX, static_cast<float>(e->m_X));
        maxX = std::max(maxX, static_cast<float>(e->m_X));
        minY = std::min(minY, static_cast<float>(e->m_Y));
        maxY = std::max(maxY, static_cast<float>(e->m_Y));
    }
    // With no span in either direction both scales below would be 0, and scaling would collapse
    // the network.
    if (maxX - minX <= 0.0f && maxY - minY <= 0.0f) {
        AfxMessageBox("All the imported nodes lie at one point, so the network cannot be scaled into the drawing.");
        return false;
    }
    // A span of 0 (every node on one line) sets no limit; the other span scales.
    const float scaleX = maxX > minX ? 1200.0f / (maxX - minX) : 0.0f;
    const float scaleY = maxY > minY ? 900.0f / (maxY - minY) : 0.0f;
    // The smaller scale makes both directions fit: spans of 2400 by 900 give 0.5 and 1, and 0.5 is
    // used. When one scale is 0 the larger is taken, which is the one that counts.
    const float scale = scaleX > 0.0f && scaleY > 0.0f ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
    g_ShapeList->ScaleAll(scale);
    g_MapOffset = 50.0;
    g_MapScale = scale;
    // Comes after the scaling, so the minimum has to be scaled too; the lowest corner of the
    // extent then lands on (50, 50). The extent reaches at most 1250 by 950, which stays inside
    // the drawing size set below.
    g_ShapeList->MoveAll(50.0 - minX * scale, 50.0 - minY * scale, 0);
    g_MapOriginX = minX;
    // The imported y values were negated, so the sign is turned back to keep the origin in map
    // coordinates. Map values from 5000 to 5900 stand as -5900 to -5000, minY is -5900 and the
    // origin becomes 5900.
    g_MapOriginY = -minY;
    m_DrawingSize = CSize(1280, 960);
    return true;
}

void CVessaDoc::ThinImportedSurveys()
{
    // Goes through the pipes of the whole network, not just those that received survey points in
    // the latest import.
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Kind == kKindPipe)
            if (auto* pipe = dynamic_cast<CPipe*>(e)) pipe->ThinSurveyPoints();
}
