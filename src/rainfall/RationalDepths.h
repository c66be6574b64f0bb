#pragma once
// The design rainfall of Rational Method runs under the current IFD data: an AEP for the minor and one
// for the major storm, and for each a table of design depths against duration cut out of the
// meteorological agency's depths-table CSV. The tables become g_MinorIfdTable and g_MajorIfdTable, from
// which the run interpolates its design intensity.

#include <string>

// One AEP a Rational Method storm may take: the caption of its choice, the header of its column in the
// depths file, and the ARI in years the Rational Method model is given for it.
struct RationalAepChoice {
    const char* caption;
    const char* column;
    double ari;
};

inline constexpr int kRationalMinorAepCount = 6;
inline constexpr RationalAepChoice kRationalMinorAeps[kRationalMinorAepCount] = {
    {"1 EY (1 year ARI)", "1EY", 1.0},  {"50%", "50%", 1.44},
    {"0.5 EY (2 year ARI)", "0.5EY", 2.0}, {"20%", "20%", 4.48},
    {"0.2 EY (5 year ARI)", "0.2EY", 5.0}, {"10% (10 year ARI)", "10%", 10.0},
};

inline constexpr int kRationalMajorAepCount = 4;
inline constexpr RationalAepChoice kRationalMajorAeps[kRationalMajorAepCount] = {
    {"10% (10 year ARI)", "10%", 10.0},
    {"5% (20 year ARI)", "5%", 20.0},
    {"2% (50 year ARI)", "2%", 50.0},
    {"1% (100 year ARI)", "1%", 100.0},
};

// What an import reads: the two depth tables, one "%d\t%s\r\n" line per duration (minutes, then the
// depth in mm as the file writes it), and the heading lines of the files read (the location and date
// of the data), which become g_RationalIfdDepthsTable when the person accepts the import.
struct RationalDepthTables {
    std::string minorTable;
    std::string majorTable;
    std::string location;
};

// Imports the depth tables of the two AEP choices (positions in kRationalMinorAeps and
// kRationalMajorAeps) from one depths file, or from two when the first lacks a column: the file
// service asks for each file, and the person is asked before the second. Empties the three texts of
// tables first. True when both tables were filled. A refused or cancelled file leaves what the files
// read before it gave; a file refused in its heading (not a depths file, or one of intensities) also
// empties the location. The project's globals are not touched.
bool ImportRationalDepthTables(int minorChoice, int majorChoice, RationalDepthTables& tables);
