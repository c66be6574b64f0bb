#pragma once
// The one reset of the project-wide globals of every subsystem (the options, lists and counters the
// document owns). The document's constructor and its DeleteContents call it, and so does every test
// fixture that needs the state of a fresh program or a new project.

#include <functional>
#include <string>

enum class ProjectGlobalsReset {
    // The values the document's constructor gives: every option of the project to its default, the
    // hydrological models to the one "Rational Method" model (type 4) as default, the ensemble list
    // in use to the burst list, and the marker-file switches read from the program-data folder.
    Construct,
    // The values DeleteContents gives before every new or opened project: the element counters to 0,
    // the label modes to 1, the node symbol size to 4 and the map transform to scale 1, offset 50 and
    // origin (0, 0); no element in view and the drawing zoom 2. Everything else keeps its value.
    Clear,
    // The values every item of the project file takes before a file is read, so that an item the
    // file's version does not hold has its default, never the value of the project open before: the
    // constructor's values (the marker-file switches keep what the program read at start-up), and
    // every other stored value as a freshly started program has it (texts empty, name counters and
    // the element id counter 1, the animation speed 2, no results).
    BeforeRead,
};

// Tells whether a marker file of the program-data folder ("ExtrapolateXS.yes") exists.
using MarkerFileTest = std::function<bool(const std::string& name)>;

// Resets the globals. The construct variant tests the marker files "ExtrapolateXS.yes",
// "EnableBetaFeatures.yes" and "EnableCompleteStorms.yes" with markerFileExists (by default the
// program-data folder's MarkerFileExists).
//
// The lists of objects that later parts of the document own are left to it: the document makes
// g_ShapeList and empties it (shapelist::DeleteAll), and appends the first storm to g_StormList.
void ResetProjectGlobals(ProjectGlobalsReset kind, const MarkerFileTest& markerFileExists = {});
