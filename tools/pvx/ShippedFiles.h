#pragma once
// The project files shipped with the program, built by the program's own writer so that they can be
// made again exactly: the standard storms that a new project starts from, and the example project
// that a newcomer opens first.

#include <string>

class CConveyance;
class CVessaDoc;
class Node;

// The standard storms: AR&R 1987 Zone 1 design storms of 5 to 60 minutes for ARIs of 5 and 100
// years, from the nine IFD parameters that the file also carries (stated in each storm's
// description; a project must take its own site's parameters). The network is empty.
void BuildStandardStorms(CVessaDoc& document);

// A small urban network designed for its storms: twelve pits of the default data base's kerb inlet
// families (one of them in a sag) joined by its reinforced concrete pipes in a trunk line with two
// branches, a detention basin with its outlet pipe and spillway before the outlet, a sub-catchment at
// every pit and an overflow route over the road from every pit; with the standard storms and an
// initial and continuing loss model, complete in every element's data and ready to run in every
// hydraulic model. The pipe types, pit families and road sections come from the data base file
// (the shipped default data base); false, after saying why, when it cannot be read or lacks them.
bool BuildExampleProject(CVessaDoc& document, const std::string& dataBasePath);

// The harness commands: build one of the two and write it; exit code 0 when written. The example
// takes its data base from the file given.
int StandardStormsWrite(const std::string& path);
int ExampleProjectWrite(const std::string& path, const std::string& dataBasePath);
