#pragma once
// Numbers read from files of other programs (imports and merges) are checked where they are read,
// before they become positions or whole numbers: nothing of a drainage network (coordinates in
// metres or drawing units, levels, lengths, counts) comes near a thousand million, and a larger or
// non-finite number is a damaged file, refused with the file named, the project left as it was.

#include <cmath>
#include <string>

inline constexpr double kLargestImportedNumber = 1e9;

inline bool IsImportableNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestImportedNumber;
}

// "ERROR: Line <line> of <file> holds the number <value>, which is out of range.  The file was not
// imported."
std::string ImportedNumberMessage(const std::string& fileName, int line, double value);
// The same for a record of a table (a shapefile's attributes): "ERROR: Record <record> of ...".
std::string ImportedRecordMessage(const std::string& fileName, int record, double value);

// Thrown where a row of an import holds a number out of range (an element id); the reader of the
// row catches it and refuses its file with ImportedNumberMessage, the project put back as it was.
struct ImportedNumberOutOfRange {
    double value;
};
