/*
 * Carries out project commands that generate, convert, import, export and dump projects. Each one
 * makes its own Session first and returns 0 on success or 1 on failure. The session's document is
 * generated, opened or imported into, and the outcome is then saved, exported or printed. Much of
 * what gets printed comes from globals such as g_ShapeList, g_StormList and g_FileVersion and not
 * from the document object, so the order of loading, counting and saving decides what the reports
 * show. The helpers in the unnamed namespaces build the text lines of the dump.
 */
#include "ProjectCommands.h"
#include "Session.h"

#include "ProjectFixture.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/OkrimImport.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Geometry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

}  // namespace

// Gives the first word of an element's line in the dump. A kind without a case gives "kind", so
// the result is never null and can go straight to a %s format.
const char* KindName(int kind)
{
    switch (kind) {
    case kKindNode: return "node";
    case kKindPipe: return "pipe";
    case kKindChannel: return "channel";
    case kKindIrregularChannel: return "irregular-channel";
    case kKindOverflowRoute: return "route";
    case kKindBridge: return "bridge";
    case kKindCulvert: return "culvert";
    case kKindPit: return "pit";
    case kKindDetentionBasin: return "basin";
    case kKindCatchment: return "catchment";
    case kKindCircularChannel: return "circular-channel";
    case kKindMultiChannel: return "multiple-channel";
    case kKindHeadwall: return "headwall";
    case kKindPump: return "pump";
    case kKindHydroBrake: return "hydro-brake";
    case kKindOrifice: return "orifice";
    case kKindWeir: return "weir";
    default: return "kind";
    }
}

namespace {

// A null pointer gives a bare dash, while an element with an empty name gives a pair of quotes, so
// a missing node and an unnamed one look different in the dump.
std::string NameOf(const cadshape* element) { return element ? "\"" + element->GetName() + "\"" : "-"; }

// Builds the line from the general to the special: common values first, then those of each class
// that a dynamic_cast finds. Links and nodes exclude each other, but the catchment and device
// tests stand apart and can add to either. The first generated pipe, for instance, gets: from
// "Pit1" to "N2" length 40 inverts 98.5 98.46.
std::string DescribeElement(const cadshape& e)
{
    // The string returned by NameOf lives until the end of the whole expression, so its c_str()
    // stays valid while Format runs.
    std::string line = Format("%s %s id %d at (%g, %g)", KindName(e.m_Kind), NameOf(&e).c_str(), e.m_Id, e.m_X, e.m_Y);
    if (const auto* link = dynamic_cast<const CConveyance*>(&e)) {
        line += Format(" from %s to %s length %g inverts %g %g", NameOf(link->m_UpstreamNode).c_str(),
                       NameOf(link->m_DownstreamNode).c_str(), link->m_Length, link->m_UpstreamInvert,
                       link->m_DownstreamInvert);
        // Tested inside the link branch, so that the pipe values follow the link values on the
        // same line.
        if (const auto* pipe = dynamic_cast<const CPipe*>(&e))
            line += Format(" diameter %g barrels %d", pipe->m_Diameter, pipe->m_Barrels);
    } else if (const auto* node = dynamic_cast<const Node*>(&e)) {
        // The surface level is kept as text and is printed in quotes just as stored, so an empty
        // level stays visible.
        line += " surface \"" + node->m_SurfaceLevelText + "\"" + Format(" base-flow %g", node->m_BaseFlow);
        if (const auto* pit = dynamic_cast<const CPit*>(&e))
            line += Format(" pit-kind %d family %d size %d ku %g", pit->m_PitKind, pit->m_FamilyIndex, pit->m_SizeIndex,
                           pit->m_Ku);
    }
    if (const auto* catchment = dynamic_cast<const CCatchment*>(&e))
        line += Format(" area %g", catchment->m_Area);
    if (const auto* device = dynamic_cast<const CDeviceAtNode*>(&e)) line += " node " + NameOf(device->m_Node);
    return line;
}

// Prints the count and then one line for each storm; an empty list gives just the line with 0.
// Entries are dereferenced without a test, so the list must hold no null pointers.
void DumpStorms(const char* title, const CSafePtrList<CStorm>& storms)
{
    std::printf("%s: %d\n", title, storms.GetCount());
    for (const CStorm* storm : storms) {
        std::printf("  storm \"%s\" duration %g periods %d ari \"%s\" aep \"%s\" peak %g\n", storm->m_Name.c_str(),
                    storm->m_Duration, storm->GetPeriodCount(), storm->m_Ari.c_str(), storm->m_Aep.c_str(),
                    storm->GetPeakIntensity());
    }
}

}  // namespace

// Replaces the document's contents with one drainage chain. Nodes come first because pipes,
// catchments and the route all point to them. A count of 10 adds 10 nodes (the first is a pit), 9
// pipes, 4 catchments and 1 route; a count of 1 adds the pit and one catchment; a count of 0 adds
// no elements but still sets the title and the globals.
void GenerateProject(CVessaDoc& document, int nodeCount)
{
    // Emptied before anything is added, so that the new elements do not join those of an earlier
    // project.
    document.DeleteContents();
    shapelist& list = *g_ShapeList;
    constexpr int kColumns = 50;
    constexpr double kSpacing = 40.0;
    // Keeps the nodes in chain order, so that the later loops can reach neighbours by index.
    std::vector<Node*> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        Node* node = nullptr;
        if (i == 0) {
            auto* pit = new CPit();
            pit->m_FullDepth = 0.0f;  // a depth is never below 0 once read
            node = pit;
        } else {
            node = new Node();
        }
        node->SetName(i == 0 ? std::string("Pit1") : Format("N%d", i + 1));
        // A serpentine chain: each row runs the other way, so neighbours stay close.
        const int row = i / kColumns;
        // Node index 49 ends row 0 in column 49, and index 50 starts row 1 in column 49 too, right
        // below it. Neighbours are therefore 40 apart even at a turn, which is the length given to
        // each pipe.
        const int column = row % 2 == 0 ? i % kColumns : kColumns - 1 - i % kColumns;
        node->m_X = 50.0 + kSpacing * column;
        node->m_Y = 50.0 + kSpacing * row;
        // The ground falls 0.05 per node, from "100.00" to "99.95" and on, in step with the pipe
        // inverts below.
        node->m_SurfaceLevelText = Format("%.2f", 100.0 - 0.05 * i);
        node->m_BaseFlow = static_cast<float>(i % 5) * 0.001f;
        list.AddShape(node);
        nodes.push_back(node);
    }
    // The test i + 1 < nodeCount gives one pipe fewer than nodes and keeps nodes[i + 1] in range.
    for (int i = 0; i + 1 < nodeCount; ++i) {
        auto* pipe = new CPipe();
        pipe->SetName(Format("P%d", i + 1));
        pipe->m_UpstreamNode = nodes[i];
        pipe->m_DownstreamNode = nodes[i + 1];
        pipe->m_StartX = nodes[i]->m_X;
        pipe->m_StartY = nodes[i]->m_Y;
        pipe->m_EndX = nodes[i + 1]->m_X;
        pipe->m_EndY = nodes[i + 1]->m_Y;
        // The position of a link is the midpoint between its ends.
        pipe->m_X = (pipe->m_StartX + pipe->m_EndX) / 2;
        pipe->m_Y = (pipe->m_StartY + pipe->m_EndY) / 2;
        pipe->m_Length = 40.0f;
        // Each pipe starts 1.5 below the surface of its upstream node and falls 0.04, while the
        // next one starts 0.05 lower. Pipe 0 runs from 98.5 to 98.46 and pipe 1 starts at 98.45, a
        // drop of 0.01 at the node between them.
        pipe->m_UpstreamInvert = 98.5f - 0.05f * static_cast<float>(i);
        pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - 0.04f;
        // The diameter changes every ten pipes and repeats after forty: 375, 450, 525, 600, then
        // 375 again for index 40.
        pipe->m_Diameter = 375.0f + 75.0f * static_cast<float>(i / 10 % 4);
        // Chainages measured downstream, as reading a project gives a pipe without its own.
        pipe->m_DownstreamChainage = pipe->m_Length;
        list.AddShape(pipe);
    }
    // Every third node gets a catchment, beginning with the pit: Cat1 at index 0, Cat2 at index 3.
    // Areas stay between 0.1 and 0.26 because of the remainder by 17.
    for (int i = 0; i < nodeCount; i += 3) {
        auto* catchment = new CCatchment();
        catchment->SetName(Format("Cat%d", i / 3 + 1));
        catchment->m_Node = nodes[i];
        catchment->m_Area = 0.1f + 0.01f * static_cast<float>(i % 17);
        catchment->m_X = nodes[i]->m_X - 10.0;
        catchment->m_Y = nodes[i]->m_Y - 10.0;
        list.AddShape(catchment);
    }
    // The route links the pit to the second node, alongside the first pipe, so it needs at least
    // two nodes.
    if (nodeCount >= 2) {
        auto* route = new COverflowRoute();
        route->SetName("OF1");
        route->m_UpstreamNode = nodes[0];
        route->m_DownstreamNode = nodes[1];
        // Vertices are added downstream first.
        route->AddVertex(CPoint(static_cast<int>(nodes[0]->m_X), static_cast<int>(nodes[0]->m_Y)));
        route->AddVertex(CPoint(static_cast<int>(nodes[1]->m_X), static_cast<int>(nodes[1]->m_Y)));
        route->m_Length = 40.0f;
        route->m_StartX = nodes[0]->m_X;
        route->m_StartY = nodes[0]->m_Y;
        route->m_EndX = nodes[1]->m_X;
        route->m_EndY = nodes[1]->m_Y;
        route->m_X = (nodes[0]->m_X + nodes[1]->m_X) / 2;
        route->m_Y = (nodes[0]->m_Y + nodes[1]->m_Y) / 2;
        list.AddShape(route);
    }
    document.m_TitleLine1 = Format("Generated project of %d nodes", nodeCount);
    // The 1987 procedures are the opposite of the ensemble storms, as a read project has them.
    g_Arr87Procedures = g_EnsembleMode ? 0 : 1;
    // Pits use the new blocking theory (a project read without pits is given it).
    g_OnGradeBlockageMode = 1;
    // Without results the run log is the empty rich text a read project holds.
    g_RunLog = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n\\par }";
}

// Tries growing precision until strtod gives the same value back. 2016.04 succeeds at six digits.
// The %g form may pick an exponent: 100 already succeeds at one digit and gives 1e+02.
std::string ExactNumberText(double value)
{
    // The fewest significant digits that read back as the same double: every digit the value holds,
    // and none that its binary form adds.
    for (int digits = 1; digits < 17; ++digits) {
        const std::string text = Format("%.*g", digits, value);
        if (std::strtod(text.c_str(), nullptr) == value) return text;
    }
    // Seventeen significant digits are enough to restore any finite double. A NaN also ends here,
    // since it never equals itself.
    return Format("%.17g", value);
}

// Builds the fixture in memory for the given version and then writes it in one go, so the file
// holds exactly the bytes that are counted in the report.
int ProjectFixtureWrite(const std::string& version, const std::string& path, bool results)
{
    Session session;
    ProjectFixtureOptions options;
    options.results = results;
    const std::vector<std::uint8_t> bytes = WriteProjectFixture(session.document, version, options);
    // The vector is const, so the archive cannot take over its storage and its size can still be
    // printed below.
    CArchive ar(bytes);
    if (!ar.WriteToFile(path)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("version: %s\nbytes: %zu\nelements: %d\n", version.c_str(), bytes.size(), g_ShapeList->CountElements());
    return 0;
}

// The node count printed is the one asked for; the element count is higher from one node up, as it
// comes from the whole list.
int ProjectWrite(int nodeCount, const std::string& path)
{
    Session session;
    GenerateProject(session.document, nodeCount);
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("nodes: %d\nelements: %d\n", nodeCount, g_ShapeList->CountElements());
    return 0;
}

// Opens a project and saves it again without editing it in between.
int ProjectRoundTrip(const std::string& in, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(in)) return 1;
    // Counted before the save, so it describes what was read. g_FileVersion is printed after the
    // save and shows the value it holds by then.
    const int elements = g_ShapeList->CountElements();
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("read: %s\nversion: %s\nelements: %d\nwritten: %s\n", in.c_str(), g_FileVersion.c_str(), elements,
                out.c_str());
    return 0;
}

// Leaves the opened project file alone unless both paths are the same. A failed write is reported
// on stderr, while a failed open just returns 1 from here.
int ProjectExportXml(const std::string& project, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(project)) return 1;
    if (!session.document.WriteXmlFile(out)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("read: %s\nelements: %d\nwritten: %s\n", project.c_str(), g_ShapeList->CountElements(), out.c_str());
    return 0;
}

// Imports into an existing project when a path is given in into, otherwise into a new document.
// The result goes to out in both cases.
int ProjectImportXml(const std::string& xml, const std::string& out, const std::string& into)
{
    Session session;
    const bool opened = into.empty() ? session.document.OnNewDocument() : session.document.OnOpenDocument(into);
    if (!opened) return 1;
    if (into.empty()) WarnWithoutDefaultDataBase();
    // Taken after opening and before importing, so that the difference between the two counts
    // comes from the XML file alone.
    const int before = g_ShapeList->CountElements();
    // A result of 0 means that nothing was imported; the command then fails without saving, and no
    // output file is made here.
    if (session.document.ReadXmlFile(xml) == 0) {
        std::printf("imported: nothing\nelements: %d\n", g_ShapeList->CountElements());
        return 1;
    }
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("read: %s\nelements: %d (before %d)\nwritten: %s\n", xml.c_str(), g_ShapeList->CountElements(), before,
                out.c_str());
    return 0;
}

// Follows the same steps as ProjectExportXml, with the merge format as its output.
int ProjectExportMerge(const std::string& project, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(project)) return 1;
    if (!session.document.WriteMergeFile(out)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("read: %s\nelements: %d\nwritten: %s\n", project.c_str(), g_ShapeList->CountElements(), out.c_str());
    return 0;
}

// Needs a project to merge into: an empty path is not treated as a new document, as it is in
// ProjectImportXml.
int ProjectImportMerge(const std::string& merge, const std::string& into, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(into)) return 1;
    const int before = g_ShapeList->CountElements();
    if (session.document.ReadMergeFile(merge) == 0) {
        std::printf("merged: nothing\nelements: %d\n", g_ShapeList->CountElements());
        return 1;
    }
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("read: %s\nelements: %d (before %d)\nwritten: %s\n", merge.c_str(), g_ShapeList->CountElements(),
                before, out.c_str());
    return 0;
}

int ProjectImportOkrim(const std::string& pipeFile, const std::string& runFile, const std::string& out)
{
    Session session;
    if (!session.document.OnNewDocument()) return 1;
    WarnWithoutDefaultDataBase();
    // Starts at -1 so that a run result which the import leaves unset is not taken for the 0 that
    // is tested below.
    int runResult = -1;
    // The run file goes before the pipe file here, the reverse of this function's own parameters.
    // Both are strings, so the compiler would accept a swap.
    const int result = ImportOkrimFiles(session.document, runFile, pipeFile, &runResult);
    std::printf("read: %s\nelements: %d\nstorms: %d\n", pipeFile.c_str(), g_ShapeList->CountElements(),
                g_StormList.GetCount());
    // Either failure stops the save, even when the network has been read into memory. A result of
    // 0 is reported as "nothing" whatever the run result is.
    if (result == 0 || runResult == 0) {
        std::printf("imported: %s\n", result == 0 ? "nothing" : "network only");
        return 1;
    }
    if (!session.document.OnSaveDocument(out)) return 1;
    std::printf("written: %s\n", out.c_str());
    return 0;
}

// Prints a project as text and saves nothing: document titles first, then options and storms from
// the globals, the models, and the elements last.
int ProjectDump(const std::string& path)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    const CVessaDoc& doc = session.document;
    std::printf("file: %s\nversion: %s\n", path.c_str(), g_FileVersion.c_str());
    std::printf("title: \"%s\" \"%s\" \"%s\"\njob: \"%s\"\n", doc.m_TitleLine1.c_str(), doc.m_TitleLine2.c_str(),
                doc.m_TitleLine3.c_str(), doc.m_JobDescription.c_str());
    std::printf("options:\n");
    // Plain %g keeps six significant digits and would show 2020.012 as 2020.01, so the version
    // goes through ExactNumberText.
    std::printf("  procedures version: %s\n", ExactNumberText(g_ProceduresVersion).c_str());
    std::printf("  map scale: %g\n", g_MapScale);
    std::printf("  run duration: %g\n", g_RunDuration);
    std::printf("  time step: %g\n", g_TimeStep);
    std::printf("  unsteady hydraulics: %d lite: %d\n", g_UnsteadyHydraulics, g_LiteHydraulics);
    std::printf("  ensemble mode: %d arr87: %d storm selection: %d\n", g_EnsembleMode, g_Arr87Procedures,
                g_StormSelectionMode);
    std::printf("  major aep: \"%s\" minor aep: \"%s\"\n", g_MajorAep.c_str(), g_MinorAep.c_str());
    std::printf("  climate change factor: %g\n", g_ClimateChangeFactor);
    std::printf("  results available: %d\n", g_ResultsAvailable);
    DumpStorms("storms", g_StormList);
    DumpStorms("ensemble bursts", g_BurstStormList);
    DumpStorms("complete storms", g_CompleteStormList);
    std::printf("models: %d default %d\n", g_HydrologicalModels.GetCount(), g_DefaultModelIndex);
    for (const CLossModel* model : g_HydrologicalModels)
        std::printf("  model \"%s\" type %d\n", model->m_Name.c_str(), model->m_Type);
    std::printf("elements: %d\n", g_ShapeList->CountElements());
    // Oldest element first, the order of the file.
    std::vector<const cadshape*> elements;
    // The links lead from the newest element at the head to older ones, so the pointers are
    // collected first and then walked backwards.
    for (const cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) elements.push_back(e);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) std::printf("  %s\n", DescribeElement(**it).c_str());
    return 0;
}
