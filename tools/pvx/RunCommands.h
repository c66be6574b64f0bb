#pragma once
// The harness's analysis runs: a generated dendritic network of pits with its storms, and a run of a
// project without windows that writes each element's worst-case results as CSV.

#include <map>
#include <string>
#include <vector>

class CCatchment;
class CConveyance;
class CLossModel;
class COverflowRoute;
class CPipe;
class CVessaDoc;
class Node;
struct RunSummary;

// ----- Data that the generated networks and the example project share.

// Makes the initial and continuing loss model "ILCL" (1 mm impervious and 10 mm pervious initial
// loss, 5 mm/h continuing loss) the project's only and default hydrological model; returns it.
CLossModel* UseInitialContinuingLossModel(CVessaDoc& document);
// The settings of a generated project: individual storms, every storm of the list for the major and
// the minor storms, the newer procedures (not ARR87), Manning's n; the basic hydraulic model offered
// in the Run menu; the title, and an empty run log.
void UseGeneratedProjectSettings(CVessaDoc& document, const std::string& title);
// Appends to the overflow cross-section data base a V-shaped road 20 m wide and 0.5 m deep at its
// edges, low in the middle, n 0.02; returns its id.
int AddRoadSection();
// Appends to the pit data base a family of one size with the given sag table (ponding depth, m, to
// flow taken, m³/s) and on-grade table (approach flow to flow captured, m³/s); the project takes the
// newer pit data format. Returns the family's index.
int AddInletFamily(const char* familyName, const char* sizeName, std::vector<float> sagDepth,
                   std::vector<float> sagCapacity, std::vector<float> onGradeFlow, std::vector<float> onGradeCaptured);
// Appends to the pit data base a family "Full capture" of one size, "All", whose on-grade inlet
// captures every approach flow whole up to 1 m³/s (its last point lets a little pass, so that its
// capacity is not unlimited) and whose sag inlet takes 0.5 m³/s at 0.2 m of ponding; the project
// takes the newer pit data format. Returns the family's index.
int AddFullCaptureInletFamily();
// Appends to the pit data base a family "Half capture" of one size, "Half", whose on-grade inlet
// captures half of every approach flow up to 10 m³/s and whose sag inlet is the full-capture one's;
// the project takes the newer pit data format. Returns the family's index.
int AddHalfCaptureInletFamily();
// Joins the link from one node to the other: its end nodes, end points and position.
void JoinLink(CConveyance& link, Node* from, Node* to);
// A pipe analysed as an existing pipe is, without the pipe type an existing pipe needs: new with its
// size and levels fixed, its own roughness (Colebrook-White k 0.6 mm, Manning's n 0.013).
void SetFixedPipeData(CPipe& pipe);
// The position in the pipe data base of the generated networks' pipe type "Generated" (sizes 300 to
// 2100 mm, each nominal size its internal diameter), added when the data base lacks it.
int GeneratedPipeTypeIndex();
// A suburban sub-catchment at its node under the model: 60 % paved (5 minutes) and 40 % grassed
// (10 minutes), all of the paved area effective impervious.
void SetSuburbanCatchmentData(CCatchment& catchment, CLossModel* model);
// Completes an overflow route joined to its two nodes as a route on the road: its reach length is
// its length, it runs from the upstream node's surface level to the downstream node's, over the
// section of the id, with the slope between them; a sag pit spills into it over a rectangular weir
// 2 m long.
void SetRoadRouteData(COverflowRoute& route, int sectionId);

// Fills the document (emptied first) with a dendritic network: pits Pit1 .. PitN, each draining by
// one pipe to one of the 8 pits numbered just before it (Pit1 to the outlet node "Out"); pipes 30 to
// 90 m long at 1 % with a 0.05 m drop at each pit, of the pipe type "Generated" sized from 300 to
// 2,100 mm (more barrels beyond) for 0.03 m³/s per pit upstream, under 1.5 m of cover (the ground falling at least 0.5 % along each
// pipe) and the outlet's ground likewise over the last pipe; beside every pipe an overflow route OFi
// over a road section from the pit's surface to the ground at the receiving pit or outlet, into which
// a sag pit spills over a weir (carrying none of the receiving pit's sub-catchment); a sub-catchment at every pit under an initial and continuing loss
// model; and stormCount individual storms of 182.5 minutes (a basic-model run of 187.5 minutes).
// Every element's data are complete. With withoutLastOutlet the last pit has no outlet pipe: it is
// then incomplete, and the program does not run the project.
void GenerateDendriticProject(CVessaDoc& document, int pitCount, int stormCount, bool withoutLastOutlet = false);

// In the open project, no rain falls and every pit takes, inside the pit, a triangular inflow rising
// from 0 to 0.03 m³/s at 30 minutes and back to 0 at 60 minutes (54 m³ a pit): the load of the
// unsteady models' speed measurements. The storms become storms of 120 minutes without rain, so that
// the unsteady models run (120 + 5) × 1.5 = 187.5 minutes, as the engine's benchmark does.
constexpr float kTriangularInflowStormMinutes = 120.0f;
void UseTriangularPitInflows();

// In the open generated project of pits pits, every pipe ends at the invert of the pit below (that
// pit's own outlet invert) instead of 0.05 m above it, keeping its length and its 1 % grade. Pipe Pi
// leaves pit i and drains to a pit of lower number or to the outlet, whose level stays. Returns the
// number of pipes lowered.
int RemoveDropsAtPits(int pits);

// The pits upstream of a node through the pipes, the node itself included when it is a pit (the
// generated network is a tree of pipes); memo keeps the counts already made.
int PitsUpstream(const Node* node, std::map<const Node*, int>& memo);

// "pvx bench-project": writes a generated dendritic project; with triangularInflows its pits take
// the triangular inflows in place of rain.
int BenchProjectWrite(int pitCount, int stormCount, const std::string& path, bool withoutLastOutlet = false,
                      bool triangularInflows = false, bool ensembles = false);

// The options of "pvx run".
struct RunOptions {
    // basic, lite or full; empty: the basic model when the Run menu offers it for the project, else the
    // full unsteady model
    std::string model;
    std::string storms = "major"; // major or minor
    int threads = 1;              // above 1: the storms run in parallel on working copies
    std::string out;              // CSV file of the results; empty: none
    // CSV file of every per-storm peak (and the worst case) of every link and node at full
    // precision, for comparing two runs; empty: none.
    std::string peaks;
    // Text reports written after the run (empty: none): the quantities report, the Rational Method
    // results table and the check-HGL table (the QUDM table with the Rational Method), each as the
    // program puts it on the clipboard.
    std::string quantities;
    std::string rationalTable;
    std::string hglCheck;
    std::string tables;           // text file of the result tables; empty: none
    bool peakTablesOnly = false;  // the tables file holds the peak tables only
    std::string log;              // file of the run log (RTF); empty: none
    // Exports after the run into these folders (empty: none): the shapefile set with the results,
    // and the TUFLOW TS1 files at ts1Step minutes.
    std::string shapefiles;
    std::string ts1;
    double ts1Step = 1.0;
    // The text Copy Results to Spreadsheet puts on the clipboard, written after the run (empty: none).
    std::string spreadsheetResults;
    // The project with its results saved after the run as File / Save writes it (empty: not saved).
    std::string save;
    // For the benchmarks: the basic model's steps make all their pressure solutions after they
    // settle, and a line says how many steps settled and whether any moved after that.
    bool solveSettled = false;
    // For the tests and benchmarks: the basic model works out every node outside the pressure
    // network after every solution, also when nothing the node reads has moved.
    bool reworkOutside = false;
};

// The water balance of every storm of the run whose steps ran, one line each: rain on the
// sub-catchments, hydrological loss, runoff, node inflows, outflow at the outlets, water stored at
// the end, water lost or flooded, and the difference (m³ and per cent of runoff + node inflows).
std::string FormatWaterBalanceLines(const RunSummary& summary);

// The part of the summary line of a lite or full unsteady run on the engine's sub-steps that
// reached its limit of 15 trials: ", sub-steps at the trial limit: <all> (storm 1: <n>, ...)", every
// run storm by its number in the run.
std::string FormatTrialLimitCounts(const RunSummary& summary);

// The program enables its Analyse commands only while every element's data are complete: true, after
// naming every incomplete element on standard error (or saying that the network is empty), when the
// open project is not.
bool RefuseIncompleteProject();

// "pvx run": reads the project as File / Open does and runs the analysis the window's Analyse command
// runs, with the same data-complete flags and checks before the run, then writes the results. A
// project the window would not run is refused with the reason and exit code 1; so is a Rational
// Method results table asked of a project that is not a Rational Method project. Otherwise prints
// one summary line and a water-balance line per storm; exit code 0 when every storm ran and the
// results are complete, 1 otherwise.
int ProjectRun(const std::string& path, const RunOptions& options);

// "pvx design": reads the project, designs it (major: the document's design of pits and pipes,
// else the view's design of the pipes with the minor storms) and saves the designed project to out.
// Prints one line per pipe (name, size, inverts); exit code 0 when the design completed.
int ProjectDesign(const std::string& path, const std::string& out, bool major);

// The results CSV of the last run: per element its kind, name, peak flow (m³/s), peak level (m) and
// peak runoff (m³/s) of the worst case (the one storm of a one-storm run); an empty cell where the
// element has no such value.
std::string FormatRunResultsCsv();
// Every entry of every element's per-storm peak arrays (the storms in run order, then the worst
// case): link flows, pipe end levels and node levels, with nine significant digits, one row per
// element and entry.
std::string FormatRunPeaksCsv();

// "pvx quantities": reads the project and writes its quantities report (Run / Quantities) as text.
int ProjectQuantities(const std::string& path, const std::string& out);
// The result tables of the last run as the table windows copy them to the clipboard, element by
// element (oldest first): for links and sub-catchments the peak flow table, for nodes the peak HGL
// table; unless peakOnly, also each element's tables per storm (hydrographs of links and
// sub-catchments; water levels of nodes; storage and tailwater levels of basins; downstream water
// levels of bridges and culverts). Each table ends with a blank line; a table whose results were not
// kept gives its message in its place.
std::string FormatResultTablesText(bool peakOnly);
