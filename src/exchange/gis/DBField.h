#pragma once
// The descriptor that binds one attribute column of a dBASE table to a name, a type, a column
// index, a width and a number of decimals, and the program-wide table of the descriptors that the
// GIS exports and imports use.

#include "platform/RuntimeClass.h"

#include <shapefil.h>

#include <array>
#include <string>

class CDBField : public CObject {
    DECLARE_SERIAL(CDBField)

public:
    enum Type { Text = 0, Integer = 1, Double = 2 };

    CDBField() = default;
    CDBField(std::string name, int width);

    // The name, then width, decimals, type and column as four 32-bit integers.
    void Serialize(CArchive& ar) override;

    // Adds a column of this name, type, width and decimals to the table.
    void AddToDbf(DBFHandle table) const;
    // Writes the first value given (text, then integer, then double) into the bound column of the
    // record, converted to this descriptor's type. A record index equal to the record count appends
    // a record. A value wider than its column widens the column (up to 254 characters of text or 19
    // of a number); a value wider still is not written (false). False, with nothing written, for a record beyond that, an unbound column, a column
    // the table does not have, or no value.
    bool WriteValue(DBFHandle table, int record, const char* text, const int* integer, const double* value) const;
    // Reads the bound column of an existing record into the first output given. False, with the
    // outputs unchanged, for a missing record or column or an empty cell.
    bool ReadValue(DBFHandle table, int record, std::string* text, int* integer, double* value, float* single) const;
    // Copies at most maxLength bytes of the cell, as stored in the table, into the buffer; no terminator is added when
    // the text fills the length. False, buffer untouched, under ReadValue's refusals.
    bool ReadText(DBFHandle table, int record, char* buffer, int maxLength) const;

    std::string m_Name;
    int m_Type = Text;
    int m_Column = -1;    // the bound column of the open table; -1 when not bound
    int m_Width = 100;    // characters
    int m_Decimals = 0;

private:
    // Widens the bound column, where a dBASE table allows it, so that a value of this many
    // characters fits; false, with the column named in the open CDBFieldUnfitValues, when it cannot.
    bool FitColumnTo(DBFHandle table, int record, std::size_t length) const;
    bool IsAddressable(DBFHandle table, int record, bool allowAppend) const;
};

// While one of these lives on a thread, the values that the descriptors could not write there
// because they are wider than the widest column a dBASE table holds are listed in it, one line each
// (the column, the record counted from 1 and the length), instead of being cut.
class CDBFieldUnfitValues {
public:
    CDBFieldUnfitValues();
    ~CDBFieldUnfitValues();
    CDBFieldUnfitValues(const CDBFieldUnfitValues&) = delete;
    CDBFieldUnfitValues& operator=(const CDBFieldUnfitValues&) = delete;
    const std::string& Lines() const { return m_Lines; }

private:
    std::string m_Lines;
    std::string* m_Previous;
};

// Positions of the descriptors in g_GisFields.
namespace GisField {
enum : int {
    Name = 0, PluvixId = 1,
    NodeType = 2, NodeFamily = 3, NodeSize = 4, NodePondingVolume = 5, NodeKu = 6, NodeSurfaceLevel = 7,
    NodePondDepth = 8, NodeBaseFlow = 9, NodeBlockage = 10, NodeBoltedLid = 11, NodeMaxHgl = 12,
    PipeLength = 13, PipeUpstreamInvert = 14, PipeDownstreamInvert = 15, PipeSlope = 16, PipeType = 17,
    PipeNominalDiameter = 18, PipeRoughness = 19, PipeStatus = 20, PipeCount = 21, PipeMaxFlow = 22,
    PipeMaxVelocity = 23,
    RouteTravelTime = 24, RouteSpillLevel = 25, RouteCrestLength = 26, RouteWeirCoefficient = 27,
    RouteCrossSection = 28, RouteSafeDepthMajor = 29, RouteSafeDepthMinor = 30, RouteSafeDepthVelocity = 31,
    RouteSlope = 32, RouteDownstreamAreaPercent = 33, RouteUpstreamInvert = 34, RouteDownstreamInvert = 35,
    RouteLength = 36, RouteMaxFlow = 37, RouteMaxVelocity = 38, RouteMaxDepthVelocity = 39,
    CatchmentArea = 40, CatchmentPavedPercent = 41, CatchmentGrassedPercent = 42,
    CatchmentSupplementaryPercent = 43, CatchmentPavedTime = 44, CatchmentGrassedTime = 45,
    CatchmentSupplementaryTime = 46, CatchmentPavedLength = 47, CatchmentGrassedLength = 48,
    CatchmentSupplementaryLength = 49, CatchmentPavedSlope = 50, CatchmentGrassedSlope = 51,
    CatchmentSupplementarySlope = 52, CatchmentPavedRoughness = 53, CatchmentGrassedRoughness = 54,
    CatchmentSupplementaryRoughness = 55, CatchmentLagTime = 56, CatchmentLagFactor = 57,
    CatchmentGutterLength = 58, CatchmentGutterSlope = 59, CatchmentGutterFlowFactor = 60,
    CatchmentMaxFlow = 61,
    SurveyLevel = 62, ServiceBottomLevel = 63, ServiceHeight = 64,
    Count = 65
};
}

// The attribute column descriptors of the GIS tables; given their names, widths and columns by
// InitGisAttributeFields when the document is created.
extern std::array<CDBField, GisField::Count> g_GisFields;

void InitGisAttributeFields();

// A result-column suffix from the names of the last run's storms: "%dYr" with the largest return
// period named "<n> year" when it lies between 1 and 999. False, suffix unchanged, otherwise.
bool DefaultResultSuffix(std::string& suffix);
