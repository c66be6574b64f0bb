#pragma once
// The harness's analysis runs: a generated dendritic network of pits with its storms, and a run of a
// project without windows that writes each element's worst-case results as CSV.

#include <string>

class CVessaDoc;

// Fills the document (emptied first) with a dendritic network: pits Pit1 .. PitN, each draining by
// one pipe to one of the 8 pits numbered just before it (Pit1 to the outlet node "Out"); pipes 30 to
// 90 m long at 1 % with a 0.05 m drop at each pit, sized from 300 to 2,100 mm (more barrels beyond)
// for 0.03 m³/s per pit upstream; a sub-catchment at every pit under an initial and continuing loss
// model; and stormCount individual storms of 182.5 minutes (a basic-model run of 187.5 minutes).
// With withoutLastOutlet the last pit has no outlet pipe, so that the checks before a run refuse it.
void GenerateDendriticProject(CVessaDoc& document, int pitCount, int stormCount, bool withoutLastOutlet = false);

// In the open project, no rain falls and every pit takes, inside the pit, a triangular inflow rising
// from 0 to 0.03 m³/s at 30 minutes and back to 0 at 60 minutes (54 m³ a pit): the load of the
// unsteady models' speed measurements.
void UseTriangularPitInflows();

// "pvx bench-project": writes a generated dendritic project; with triangularInflows its pits take
// the triangular inflows in place of rain.
int BenchProjectWrite(int pitCount, int stormCount, const std::string& path, bool withoutLastOutlet = false,
                      bool triangularInflows = false);

// The options of "pvx run".
struct RunOptions {
    std::string model = "basic";  // basic, lite or full
    std::string storms = "major"; // major or minor
    int threads = 1;              // above 1: the storms run in parallel on working copies
    std::string out;              // CSV file of the results; empty: none
    // Text reports written after the run (empty: none): the quantities report, the Rational Method
    // results table and the check-HGL table (the QUDM table with the Rational Method), each as the
    // program puts it on the clipboard.
    std::string quantities;
    std::string rationalTable;
    std::string hglCheck;
    // Exports after the run into these folders (empty: none): the shapefile set with the results,
    // and the TUFLOW TS1 files at ts1Step minutes.
    std::string shapefiles;
    std::string ts1;
    double ts1Step = 1.0;
};

// "pvx run": reads the project, runs the analysis and writes the results. Prints one summary line;
// exit code 0 when every storm ran and the results are complete, 1 otherwise.
int ProjectRun(const std::string& path, const RunOptions& options);

// The results CSV of the last run: per element its kind, name, peak flow (m³/s), peak level (m) and
// peak runoff (m³/s) of the worst case (the one storm of a one-storm run); an empty cell where the
// element has no such value.
std::string FormatRunResultsCsv();

// "pvx quantities": reads the project and writes its quantities report (Run / Quantities) as text.
int ProjectQuantities(const std::string& path, const std::string& out);
