#pragma once
// Project files of any format version for the tests and the fuzzing seeds, written item by item from
// the layout of the project file: every item with the version gate of the file layout's item table,
// apart from the program's own project writer, so that the reader's gates are checked against them.
//
// The records inside the file (elements, storms, hydrological models, background shapes and
// long-section definitions) are written field by field in the layout of the file's version too
// (FixtureRecords.h), so files of every version hold a network of every element kind. Only a fixture
// with results takes its records from the program's own record writers, which write the newest
// layouts: results are written for files from kNewestRecordLayout on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class CVessaDoc;

// The format version from which the element, storm, model and background records have their newest
// layouts (a pit's Ku-locked flag is in files from 2020.05 on): the program's own writers serve
// fixtures with results from this version on.
inline constexpr double kNewestRecordLayout = 2020.05;

struct ProjectFixtureOptions {
    // Results of one run storm of six steps stored with the project, the default model an
    // initial-loss model (only in fixtures from kNewestRecordLayout on).
    bool results = false;
    // When set, writes the network section (item 61) in place of the fixture's own: for element
    // records of an older layout written by hand.
    std::function<void(CArchive&)> network;
};

// Adds to the network a pit "Pit1", a basin, a headwall, a bridge and a culvert, a prismatic channel
// of complete data, an irregular and a multiple channel, an overflow route, a pump, a hydro-brake, an
// orifice and a weir (routes drawn downstream end first), and checks every element's data as the
// program does after each change.
void AddElementsOfEveryKind();

// Builds into the open project a network of every element kind the file can hold: nodes "N1" and
// "Out" joined by pipe "P1", a pit, a basin, a headwall, a bridge and a culvert, a prismatic, an
// irregular and a multiple channel, an overflow route, a pump, a hydro-brake, an orifice and a weir,
// and a sub-catchment "S1" at "N1"; with a storm, an ensemble burst and a complete storm, four
// more hydrological models ("Okrim", "RORB", "ILRC" and "ILCL", the default), a background line,
// polyline, arc and text. Used for the fixtures with results.
void BuildProjectOfEveryKind(CVessaDoc& document);

// The bytes of a project file of the given version text (the text is stored as written, so "Beta"
// suffixes and "2016.051" can be tried), with two saved long sections ("N1 to Out" and one whose
// bottom node does not exist). With results, the open project's network, storms, models and
// background are replaced by those of BuildProjectOfEveryKind first.
std::vector<std::uint8_t> WriteProjectFixture(CVessaDoc& document, const std::string& versionText,
                                              const ProjectFixtureOptions& options = {});
