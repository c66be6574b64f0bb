/*
 * Moves single attribute values between the program and dBASE tables through descriptors that know
 * a column's position, type and width. InitGisAttributeFields fills the shared g_GisFields array,
 * and export and import code then calls the read and write methods on its entries. Each of these
 * first checks that the record and column exist, and writing also widens a column that is too
 * narrow. Values that cannot fit are reported to a per-thread collector if one is active. A
 * separate helper derives a column suffix from the storms of the last run.
 */
#include "exchange/gis/DBField.h"

#include "analysis/Globals.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

IMPLEMENT_SERIAL(CDBField, CObject, 0)

std::array<CDBField, GisField::Count> g_GisFields;

CDBField::CDBField(std::string name, int width) : m_Name(std::move(name)), m_Width(width) {}

// Both branches must list the members in the same order, since the archive holds bare values
// without names. The casts fix the stored size at 32 bits.
void CDBField::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Name << std::int32_t(m_Width) << std::int32_t(m_Decimals) << std::int32_t(m_Type)
           << std::int32_t(m_Column);
    } else {
        ar >> m_Name >> m_Width >> m_Decimals >> m_Type >> m_Column;
    }
}

// The column goes to the end of the table and m_Column is not updated from it. Columns therefore
// have to be added in the order of their m_Column values for later reads and writes to hit the
// right one.
void CDBField::AddToDbf(DBFHandle table) const
{
    if (!table) return;
    const DBFFieldType type = m_Type == Integer ? FTInteger : m_Type == Double ? FTDouble : FTString;
    DBFAddField(table, m_Name.c_str(), type, m_Width, m_Decimals);
}

// With 10 records, reading may use 0 to 9, while writing may also use 10, which appends a record.
// A higher index is refused, so records can't be skipped. An unbound column (-1) fails before the
// table is asked.
bool CDBField::IsAddressable(DBFHandle table, int record, bool allowAppend) const
{
    if (!table || record < 0 || m_Column < 0) return false;
    if (m_Column >= DBFGetFieldCount(table)) return false;
    const int count = DBFGetRecordCount(table);
    return allowAppend ? record <= count : record < count;
}

namespace {
// The widest columns a dBASE table can hold: 254 characters, 19 digits of a number.
constexpr int kMaxTextWidth = 254;
constexpr int kMaxNumberWidth = 19;

// The innermost living collector of this thread, or null when there is none; in that case unfit
// values are still refused but not listed.
thread_local std::string* t_UnfitValues = nullptr;
} // namespace

// Collectors nest: each remembers the one before it and puts it back when destroyed. They must
// therefore end in the reverse order of their creation, on the same thread, as local variables do.
CDBFieldUnfitValues::CDBFieldUnfitValues() : m_Previous(t_UnfitValues) { t_UnfitValues = &m_Lines; }
CDBFieldUnfitValues::~CDBFieldUnfitValues() { t_UnfitValues = m_Previous; }

// Called before each write, because the library would otherwise cut a value that is too long. A
// text of 120 characters for a column of 100 widens the column to 120; one of 300 is refused and
// noted.
bool CDBField::FitColumnTo(DBFHandle table, int record, std::size_t length) const
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    const DBFFieldType type = DBFGetFieldInfo(table, m_Column, name, &width, &decimals);
    if (static_cast<int>(length) <= width) return true;
    // The limit follows the type of the actual column in the table, not m_Type, so a text
    // descriptor bound to a numeric column gets the limit for numbers.
    const int limit = type == FTString ? kMaxTextWidth : kMaxNumberWidth;
    if (static_cast<int>(length) <= limit) {
        // The name, native type and decimals are passed back as they were, so that only the width
        // changes.
        const char code = DBFGetNativeFieldType(table, m_Column);
        if (DBFAlterFieldDefn(table, m_Column, name, code, static_cast<int>(length), decimals)) return true;
    }
    if (t_UnfitValues)
        *t_UnfitValues += Format("%s, record %d: %d characters do not fit the column\r\n", name, record + 1,
                                 static_cast<int>(length));
    return false;
}

// The descriptor's type decides what is stored, whichever kind of value is given; text is used
// before an integer, and an integer before a double. The length is measured on the converted
// value, so the check sees what will really be written.
bool CDBField::WriteValue(DBFHandle table, int record, const char* text, const int* integer, const double* value) const
{
    if (!IsAddressable(table, record, true)) return false;
    if (!text && !integer && !value) return false;
    switch (m_Type) {
    case Integer: {
        int number = 0;
        if (text) number = std::atoi(text);
        else if (integer) number = *integer;
        else number = static_cast<int>(*value + 0.5);
        if (!FitColumnTo(table, record, Format("%d", number).size())) return false;
        DBFWriteIntegerAttribute(table, record, m_Column, number);
        break;
    }
    case Double: {
        double number = 0.0;
        if (text) number = std::atof(text);
        else if (integer) number = *integer;
        else number = *value;
        // Measured with the descriptor's decimals: 12.5 with two decimals is "12.50" and needs 5
        // characters. The lower bound of 0 keeps a negative count out of the format.
        if (!FitColumnTo(table, record, Format("%.*f", std::max(m_Decimals, 0), number).size())) return false;
        DBFWriteDoubleAttribute(table, record, m_Column, number);
        break;
    }
    default: {
        std::string cell;
        if (text) cell = text;
        else if (integer) cell = Format("%d", *integer);
        else cell = Format("%g", *value);
        // Converted before measuring, because an accented letter takes two bytes in UTF-8 but one
        // in the table, and the width counts stored bytes.
        const std::string stored = Utf8ToWindows1252(cell);
        if (!FitColumnTo(table, record, stored.size())) return false;
        DBFWriteStringAttribute(table, record, m_Column, stored.c_str());
        break;
    }
    }
    return true;
}

// Every cell is read as text and converted afterwards, so a number can be taken from a text column
// too. Text that does not start with a number gives 0 and still returns true.
bool CDBField::ReadValue(DBFHandle table, int record, std::string* text, int* integer, double* value, float* single) const
{
    if (!IsAddressable(table, record, false)) return false;
    const char* cell = DBFReadStringAttribute(table, record, m_Column);
    if (!cell || !*cell) return false;
    if (text) *text = Windows1252ToUtf8(cell);
    else if (integer) *integer = std::atoi(cell);
    else if (value) *value = std::atof(cell);
    else if (single) *single = static_cast<float>(std::atof(cell));
    else return false;
    return true;
}

bool CDBField::ReadText(DBFHandle table, int record, char* buffer, int maxLength) const
{
    if (!buffer || maxLength <= 0 || !IsAddressable(table, record, false)) return false;
    const char* cell = DBFReadStringAttribute(table, record, m_Column);
    if (!cell || !*cell) return false;
    // The copy is of raw table bytes, without the change to UTF-8 that ReadValue makes. With
    // maxLength 4, "ABC" is copied with a terminator, but "ABCD" fills the buffer and gets none,
    // so callers must not assume one.
    const std::size_t length = std::min(std::strlen(cell), static_cast<std::size_t>(maxLength));
    std::memcpy(buffer, cell, length);
    if (length < static_cast<std::size_t>(maxLength)) buffer[length] = '\0';
    return true;
}

void InitGisAttributeFields()
{
    struct Column {
        const char* name;
        int width;
        int column;
    };
    // The rows must stay in the order of the GisField positions, as the loop pairs them by index.
    // The last number is the column inside one table, so it starts again for each kind of object:
    // nodes, pipes, routes and catchments share columns 0 and 1 and go on from 2, while the survey
    // and service rows start at 0.
    static constexpr Column kColumns[GisField::Count] = {
        {"Name", 41, 0},        {"PLUVIXid", 5, 1},     {"Type", 16, 2},        {"Family", 100, 3},
        {"Size", 100, 4},       {"PondingVol", 8, 5},   {"Ku", 5, 6},           {"SurfaceEl", 8, 7},
        {"PondDepth", 5, 8},    {"BaseFlow", 6, 9},     {"BlockFactr", 4, 10},  {"BoltDnLid", 3, 11},
        {"MaxHGL", 8, 12},      {"Length", 7, 2},       {"UpStreamIL", 8, 3},   {"DownStrmIL", 8, 4},
        {"Slope_pct", 6, 5},    {"Type", 100, 6},       {"NomDia", 20, 7},      {"Roughness", 5, 8},
        {"Status", 8, 9},       {"NumPipes", 3, 10},    {"MaxFlow", 7, 11},     {"MaxV", 5, 12},
        {"TravelTime", 5, 2},   {"SpillLevel", 9, 3},   {"CrestLen", 6, 4},     {"WeirCoeff", 4, 5},
        {"CrossSect", 100, 6},  {"SafeDmajor", 6, 7},   {"SafeDminor", 6, 8},   {"SafeDxV", 5, 9},
        {"Slope_pct", 5, 10},   {"%ofDS_Area", 5, 11},  {"US_IL", 8, 12},       {"DS_IL", 8, 13},
        {"Length", 8, 14},      {"MaxFlow", 6, 15},     {"MaxV", 5, 16},        {"MaxDxV", 5, 17},
        {"Area_ha", 9, 2},      {"PavedPct", 5, 3},     {"GrassedPct", 5, 4},   {"SuppPct", 5, 5},
        {"PavedTime", 4, 6},    {"GrassTime", 4, 7},    {"SuppTime", 4, 8},     {"PavedLen", 6, 9},
        {"GrassedLen", 6, 10},  {"SuppLen", 6, 11},     {"PavedSlope", 5, 12},  {"GrassSlope", 5, 13},
        {"SuppSlope", 5, 14},   {"PavedRough", 7, 15},  {"GrassRough", 7, 16},  {"SuppRough", 7, 17},
        {"LagTime", 4, 18},     {"LagFactor", 4, 19},   {"GutterLen", 6, 20},   {"GutSlope", 6, 21},
        {"GutQFactor", 6, 22},  {"MaxFlow", 7, 23},     {"Elev", 8, 0},         {"BottomEl", 8, 0},
        {"ServHt", 6, 1},
    };
    for (int i = 0; i < GisField::Count; ++i) {
        CDBField& field = g_GisFields[static_cast<std::size_t>(i)];
        field.m_Name = kColumns[i].name;
        field.m_Width = kColumns[i].width;
        field.m_Column = kColumns[i].column;
        field.m_Decimals = 0;
        // Only the id column is an integer; the other columns, measurements included, are kept as
        // text.
        field.m_Type = i == GisField::PluvixId ? CDBField::Integer : CDBField::Text;
    }
}

// Each storm name yields a number, and the largest one makes the suffix: "5 year" and "1 in 100
// year" give 5 and 100, hence "100Yr". A name without "year" counts as 0, which can't pass the
// final range check.
bool DefaultResultSuffix(std::string& suffix)
{
    int largest = -1;
    POSITION pos = g_RunStorms.GetHeadPosition();
    while (pos) {
        const CStorm* storm = g_RunStorms.GetNext(pos);
        if (!storm) continue;
        const std::string name = ToLowerAscii(storm->m_Name);
        const std::size_t at = name.find("year");
        // With nothing before the word there is no number to read, and at - 1 below would wrap
        // round to a huge length.
        if (at == 0) continue;
        int number = 0;
        if (at != std::string::npos) {
            // The text before "year" without the blank in front of it, of which the last three
            // characters hold the number.
            std::string before = name.substr(0, at - 1);
            if (before.size() > 3) before = before.substr(before.size() - 3);
            // Drops the tail of a preceding word: "AR 5" is cut to "R 5" and then to "5". A blank
            // in first place, as in " 10", can stay because atoi skips it.
            const std::size_t blank = before.find(' ');
            if (blank != std::string::npos && blank > 0) before = before.substr(blank + 1);
            number = std::atoi(before.c_str());
        }
        largest = std::max(largest, number);
    }
    if (largest > 0 && largest < 1000) {
        suffix = Format("%dYr", largest);
        return true;
    }
    return false;
}
