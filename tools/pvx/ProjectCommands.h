#pragma once
// The harness's commands on whole project files: a generated project written, a project read and
// written back, and a readable listing of a project.

#include <string>

class CVessaDoc;

// Fills the document (emptied first) with a generated project: a chain of nodeCount nodes joined by
// pipes, the first node a pit, a sub-catchment at every third node, an overflow route beside the
// first pipe, and the document's own storm and model.
void GenerateProject(CVessaDoc& document, int nodeCount);

// Each command prints its result to standard output and its errors to standard error, and returns
// the harness's exit code (0 done, 1 failed). A question asked while a project is read or written
// is answered No, so the harness never changes a project of its own accord; other boxes take their
// default button. Every box is printed to standard error.
int ProjectWrite(int nodeCount, const std::string& path);
int ProjectRoundTrip(const std::string& in, const std::string& out);
int ProjectDump(const std::string& path);
// The project's network as an XML network file.
int ProjectExportXml(const std::string& project, const std::string& out);
// The project's network as a merge file, and a merge file joined into the project into, written as out.
int ProjectExportMerge(const std::string& project, const std::string& out);
int ProjectImportMerge(const std::string& merge, const std::string& into, const std::string& out);
// An XML network file imported into a new project (or into the project named by into), written as out.
int ProjectImportXml(const std::string& xml, const std::string& out, const std::string& into);
// An Okrim pipe data file (and, when given, its run and rainfall file) imported into a new project,
// written as out. 1 when the pipe file's import stopped or the run file was refused.
int ProjectImportOkrim(const std::string& pipeFile, const std::string& runFile, const std::string& out);
// Writes the project file of the given format version that the tests read (ProjectFixture.h), with
// stored results when asked; a fuzzing seed.
int ProjectFixtureWrite(const std::string& version, const std::string& path, bool results);

// The harness's word for an element kind ("pipe", "pit", "hydro-brake"; "kind" for an unknown code).
const char* KindName(int kind);

// The fewest significant digits that read back as exactly the value ("2016.0405", "2018.02").
std::string ExactNumberText(double value);
