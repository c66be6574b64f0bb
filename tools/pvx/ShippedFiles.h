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

// A small urban network: twelve pits joined by pipes in a trunk line with two branches, a detention
// basin before the outlet, a sub-catchment at every pit and an overflow route over the trunk line;
// with the standard storms and an initial and continuing loss model, ready to run in every
// hydraulic model.
void BuildExampleProject(CVessaDoc& document);

// The harness commands: build one of the two and write it; exit code 0 when written.
int StandardStormsWrite(const std::string& path);
int ExampleProjectWrite(const std::string& path);
