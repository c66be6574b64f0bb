#pragma once
// Project files of any format version for the tests and the fuzzing seeds, written item by item from
// the layout of the project file: every item with the version gate of the file layout's item table,
// apart from the program's own project writer, so that the reader's gates are checked against them.
//
// The records inside the file (elements, storms, hydrological models, background shapes) are written
// by the program's own record writers, which write the newest record layouts. Those are the layouts
// of files from kNewestRecordLayout on, so only fixtures of those versions hold them; older fixtures
// hold no storms, models, elements or background shapes. Long-section definitions,
// whose record is short, are written by hand for every version that holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class CVessaDoc;

// The format version from which the element, storm, model and background records have their newest
// layouts: a pit's Ku-locked flag is in files from 2020.05 on (before it: a sub-catchment's three
// sub-areas from 2019.09, a conduit's per-storm result rows after 2019.05).
inline constexpr double kNewestRecordLayout = 2020.05;

struct ProjectFixtureOptions {
    // Results of one run storm of six steps stored with the project, the default model an
    // initial-loss model (only in fixtures that hold records).
    bool results = false;
    // When set, writes the network section (item 61) in place of the fixture's own: for element
    // records of an older layout written by hand.
    std::function<void(CArchive&)> network;
};

// Builds into the open project a network of every element kind the file can hold: nodes "N1" and
// "Out" joined by pipe "P1", a pit, a basin, a headwall, a bridge and a culvert, a prismatic, an
// irregular and a multiple channel, an overflow route, a pump, a hydro-brake, an orifice and a weir,
// and a sub-catchment "S1" at "N1"; with a storm, an ensemble burst and a complete storm, a second
// hydrological model ("ILCL", the default), a background line, polyline, arc and text, and two saved
// long sections ("N1 to Out" and one whose bottom node does not exist).
void BuildProjectOfEveryKind(CVessaDoc& document);

// The bytes of a project file of the given version text (the text is stored as written, so "Beta"
// suffixes and "2016.051" can be tried). When the version holds records, the open project's
// network, storms, models and background are replaced by those of BuildProjectOfEveryKind first.
std::vector<std::uint8_t> WriteProjectFixture(CVessaDoc& document, const std::string& versionText,
                                              const ProjectFixtureOptions& options = {});
