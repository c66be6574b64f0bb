/*
 * Produces the bytes of a project file for a chosen format version by walking one table of items,
 * each with a version gate and a small writer. WriteProjectFixture turns the version text into a
 * number, runs the writers whose gates hold in table order on a single storing archive, and
 * returns its bytes. Element, storm, model and background records come from FixtureRecordWriter,
 * which shares that archive, or from the program's own serializers when results are wanted. In the
 * latter case the global lists are first emptied and refilled through BuildProjectOfEveryKind, so
 * the open project is replaced as a side effect.
 */
#include "ProjectFixture.h"

#include "FixtureRecords.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "platform/Archive.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <functional>
#include <limits>

namespace {

// When an item is in a file: the gate column of the file layout's item table.
struct Gate {
    // Every bound is exclusive except AtLeast's, so a version equal to an After threshold does not
    // have the item.
    enum Kind { Always, After, AtLeast, Below, Between, AfterOrBetween } kind = Always;
    // AfterOrBetween uses a as well, as the threshold above which the item is present whatever the
    // window says.
    double a = 0.0;  // After, AtLeast, Below: the threshold; Between: the lower end
    double b = 0.0;  // Between: the upper end; AfterOrBetween: the window's lower end
    double c = 0.0;  // AfterOrBetween: the window's upper end
    // "(and > N)": the item also needs the gate of the group it belongs to.
    double alsoAfter = -std::numeric_limits<double>::infinity();

    // The group's gate is tested first. Versions compare as plain decimals, so 2017.09 lies below
    // 2017.1, and the files numbered 98.x and 99.x sort before 2000. For version 2016.12, item 69
    // (after 2016.11) is written, while item 70 (after 2017.1 and 2016.11) is not.
    bool Holds(double v) const
    {
        if (!(v > alsoAfter)) return false;
        switch (kind) {
        case Always: return true;
        case After: return v > a;
        case AtLeast: return v >= a;
        case Below: return v < a;
        case Between: return v > a && v < b;
        // Item 85 has a = 99.22 and the window 98.579 to 98.581: version 98.58 has the item, 98.6
        // does not, and 99.3 has it again. The narrow window stands in for an equality test on a
        // decimal that has no exact binary value.
        case AfterOrBetween: return v > a || (v > b && v < c);
        }
        // Reached only by a kind outside the enumeration; each case above returns.
        return false;
    }
};

// An empty initializer keeps the member defaults: kind Always and a group gate of minus infinity,
// which any finite version passes.
Gate Always() { return {}; }
Gate After(double n, double andAfter = -std::numeric_limits<double>::infinity())
{
    // The braces set only kind and a. The group's threshold is assigned separately because it is
    // the last member, behind b and c, which After does not use.
    Gate g{Gate::After, n};
    g.alsoAfter = andAfter;
    return g;
}
Gate AtLeast(double n) { return {Gate::AtLeast, n}; }
Gate Below(double n) { return {Gate::Below, n}; }
Gate Between(double low, double high) { return {Gate::Between, low, high}; }

// One row of the file layout. The writing loop reads only gate and write; number ties the row to
// the layout's item table, and a range such as "24-28" means that one writer puts out several
// consecutive items.
struct Item {
    const char* number;
    Gate gate;
    std::function<void(CArchive&)> write;
};

// The cast fixes the width at 32 bits. Items of another width, such as the 16-bit ones of 50-53,
// must go to the archive directly.
void Int(CArchive& ar, int value) { ar << std::int32_t(value); }
// A literal becomes a std::string before it reaches the archive, so the string overload of << is
// chosen and not one for pointers.
void Text(CArchive& ar, const std::string& value) { ar << value; }

// The count comes first and must equal the number of records behind it, as nothing else marks the
// end of the list.
void WriteStorms(CArchive& ar, CSafePtrList<CStorm>& list)
{
    Int(ar, list.GetCount());
    for (CStorm* storm : list) storm->Serialize(ar);
}

// One long-section definition as its record is laid out: title, top and bottom node names,
// starting chainage, then the datum elevation (files above 98.57).
void WriteLongSection(CArchive& ar, double version, const std::string& top, const std::string& bottom, float chainage,
                      float datum)
{
    // With top "N1" and bottom "Out" the title is "N1 to Out". The chainage is a float and must
    // stay one, since the type passed to << decides the bytes written.
    ar << (top + " to " + bottom) << top << bottom << chainage;
    if (version > 98.57) ar << datum;
}

} // namespace

// Needs an existing g_ShapeList, which is given every element by pointer. Nodes go in before
// links, and the data check waits until the whole set is there. It adds to whatever the list
// already holds, so BuildProjectOfEveryKind can call it after placing its own first nodes and
// pipe.
void AddElementsOfEveryKind()
{
    // Name and position are set before the element joins the list.
    auto place = [](cadshape* e, const char* name, double x, double y) {
        e->SetName(name);
        e->m_X = x;
        e->m_Y = y;
        g_ShapeList->AddShape(e);
    };
    auto* pit = new CPit();
    pit->m_FullDepth = 0.2f;
    place(pit, "Pit1", 100, 10);
    place(new CDetentionBasin(), "Basin1", 150, 10);
    place(new CHeadwall(), "HW1", 200, 10);
    place(new CBridge(), "B1", 250, 10);
    place(new CCulvert(), "Cul1", 300, 10);
    // Puts the link's centre halfway, so 100 to 130 gives 115. The 30 m length is fixed and agrees
    // with the drawn ends only because every caller passes ends 30 apart. It returns its argument
    // so that a channel can be created, filled in and added in one expression; node pointers are
    // not set here.
    auto link = [](CConveyance* e, const char* name, double x1, double x2) {
        e->SetName(name);
        e->m_StartX = x1;
        e->m_EndX = x2;
        e->m_StartY = e->m_EndY = 40;
        e->m_X = (x1 + x2) / 2;
        e->m_Y = 40;
        e->m_Length = 30.0f;
        return e;
    };
    // A channel of complete data, as a project with results has it.
    auto* channel = new CChannel();
    channel->m_LeftSlope = channel->m_RightSlope = 2.0f;
    channel->m_BaseWidth = 1.0f;
    channel->m_Depth = 0.5f;
    channel->m_UpstreamInvert = 9.0f;
    channel->m_DownstreamInvert = 8.8f;
    g_ShapeList->AddShape(link(channel, "Chnl1", 100, 130));
    g_ShapeList->AddShape(link(new CIrregularChannel(), "Crk1", 130, 160));
    g_ShapeList->AddShape(link(new CMultiChannel(), "MC1", 130, 160));
    // Matched by position with the route kinds in the loop below: a new kind needs its name at the
    // same place, or next would run past the end of the array.
    const char* routeNames[] = {"OF1", "Pump1", "HB1", "Or1", "W1"};
    int next = 0;
    for (COverflowRoute* route :
         {new COverflowRoute(), static_cast<COverflowRoute*>(new CPump()), static_cast<COverflowRoute*>(new CHydroBrake()),
          static_cast<COverflowRoute*>(new COrifice()), static_cast<COverflowRoute*>(new CWeir())}) {
        // The result is dropped because the route may not join the list yet: its vertices and
        // direction come first.
        link(route, routeNames[next++], 160, 190);
        route->AppendVertex(190, 40); // downstream end first
        route->AppendVertex(175, 50);
        route->AppendVertex(160, 40);
        // Has to follow the three vertices and precede the next step, which takes the direction
        // from the middle vertex.
        route->FindMiddleVertex();
        route->SetDirectionFromSegment(route->GetMiddleVertex());
        route->SnapEndsToNodes();
        g_ShapeList->AddShape(route);
    }
    // Covers the whole list, including elements that were there before this call.
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) e->ValidateData();
}

// Only adds, and empties nothing: the caller clears the network, storms and models first. It adds
// no storm to g_StormList either, which WriteProjectFixture does itself. The objects created here
// are handed to the global lists by pointer.
void BuildProjectOfEveryKind(CVessaDoc& document)
{
    auto* up = new Node();
    up->SetName("N1");
    up->m_X = 10;
    up->m_Y = 10;
    auto* down = new Node();
    down->SetName("Out");
    down->m_X = 60;
    down->m_Y = 10;
    g_ShapeList->AddShape(up);
    g_ShapeList->AddShape(down);
    auto* pipe = new CPipe();
    pipe->SetName("P1");
    pipe->m_StartX = 10;
    pipe->m_StartY = 10;
    pipe->m_EndX = 60;
    pipe->m_EndY = 10;
    pipe->m_X = 35;
    pipe->m_Y = 10;
    // Links and coordinates are set by hand and have to agree: the ends at x = 10 and x = 60 are
    // those of the two nodes, and the distance between them is the length of 50.
    pipe->m_UpstreamNode = up;
    pipe->m_DownstreamNode = down;
    pipe->m_Length = 50.0f;
    // A fall of 0.5 m over 50 m, a slope of 1 %.
    pipe->m_UpstreamInvert = 10.0f;
    pipe->m_DownstreamInvert = 9.5f;
    pipe->m_Diameter = 375.0f;
    pipe->m_DownstreamChainage = 50.0f;
    g_ShapeList->AddShape(pipe);
    auto* catchment = new CCatchment();
    catchment->SetName("S1");
    // The sub-catchment is tied to its node by name here, not by pointer, so the text must equal
    // the name given to the first node.
    catchment->m_NodeName = "N1";
    catchment->m_Area = 1.5f;
    catchment->m_X = 5;
    catchment->m_Y = 5;
    g_ShapeList->AddShape(catchment);
    g_NamedNodes.AddTail(down);

    AddElementsOfEveryKind();

    // A duration of 60 minutes in 5-minute periods. The duration text is set separately and has to
    // be kept in step with the number.
    auto* burst = new CStorm(60.0f, 5.0f);
    burst->m_Aep = "1%";
    burst->m_DurationText = "1 hour";
    g_BurstStormList.AddTail(burst);
    auto* complete = new CStorm(120.0f, 5.0f);
    complete->m_Aep = "1%";
    complete->m_DurationText = "2 hour";
    g_CompleteStormList.AddTail(complete);
    // Returns the base pointer, so that models of different classes can be named and added in one
    // line each.
    auto named = [](CLossModel* model, const char* name) {
        model->m_Name = name;
        return model;
    };
    g_HydrologicalModels.AddTail(named(new COkrimLossModel(), "Okrim"));
    g_HydrologicalModels.AddTail(named(new CEmulationLossModel(), "RORB"));
    g_HydrologicalModels.AddTail(named(new CRunoffLossModel(), "ILRC"));
    g_HydrologicalModels.AddTail(new CLossModel("ILCL", 2));
    // The index and the pointer must mean the same model. In WriteProjectFixture's list the
    // Rational Method is at 0, followed by Okrim, RORB, ILRC and ILCL, so the tail is at index 4.
    g_DefaultModelIndex = FixtureRecordWriter::kDefaultModelIndex;
    g_DefaultHydrologicalModel = g_HydrologicalModels.GetTail();

    g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 100, 100, 1.0f));
    auto* polyline = new CBkgPolyLine();
    polyline->AddVertex(0, 0);
    polyline->AddVertex(20, 30);
    polyline->AddVertex(40, 10);
    g_BackgroundShapes.AddTail(polyline);
    g_BackgroundShapes.AddTail(new CBkgArc(0, 20, 0, 20, 20, 0, 10, 10, 1.0f));
    g_BackgroundShapes.AddTail(new CBkgText("Smith Street", 30, 30, 5, 0, 0, 0.0));
    for (CBkgShape* shape : g_BackgroundShapes) shape->m_NeedsConversion = 0;

    document.m_TitleLine1 = "Smith Street";
}

// The version text is stored unchanged as item 1, while the gates work on the number taken from
// it. A network callback replaces item 61 alone; the items around it are written as usual. With
// results, the rebuilt project stays in the global lists after the call.
std::vector<std::uint8_t> WriteProjectFixture(CVessaDoc& document, const std::string& versionText,
                                              const ProjectFixtureOptions& options)
{
    const double v = VersionNumber(CutVersionText(versionText));
    // A fixture with results takes its records from the program's own writers, which write the
    // newest layouts; every other fixture writes them field by field in the layout of its version.
    const bool results = v >= kNewestRecordLayout && options.results;
    // A request for results below kNewestRecordLayout raises no error: the flag is false and the
    // file is written without them.
    if (results) {
        // The records come from a project of every kind, built afresh.
        g_ShapeList->DeleteAll(nullptr);
        g_StormList.DeleteAllAndClear();
        g_BurstStormList.DeleteAllAndClear();
        g_CompleteStormList.DeleteAllAndClear();
        g_StormList.AddTail(new CStorm(30.0f, 5.0f));
        // The old default model may be one of those deleted here, so the pointer is set again at
        // once, and the index with it. BuildProjectOfEveryKind later moves both on to the ILCL
        // model.
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = new CLossModel("Rational Method", 4);
        g_DefaultModelIndex = 0;
        g_HydrologicalModels.AddTail(g_DefaultHydrologicalModel);
        BuildProjectOfEveryKind(document);
    }
    // An empty list of this function's own, so that a data base block without types can be written
    // while g_PipeTypeList is left as it is. The lambda below holds it by reference.
    CPipeTypeList noTypes;
    // The data base block has a format number of its own: the program's writer serves every version.
    // Without results the block is an empty one of the new pit data format.
    auto dataBase = [results, &noTypes](CArchive& ar) {
        // Serves items 16 and 91, the two places the block can have: version 2002 has it before
        // the storms, version 2000.5 far behind the network.
        if (results) {
            g_PipeTypeList.SerializeDataBase(ar);
            return;
        }
        // The format is a global, so it is switched for this one block and put back for whoever
        // uses the open project next.
        const int pitDataFormat = g_PitDataFormat;
        g_PitDataFormat = 1;
        noTypes.SerializeDataBase(ar);
        g_PitDataFormat = pitDataFormat;
    };
    CArchive ar(CArchive::store);
    FixtureRecordWriter records(ar, versionText);
    // Items 56, 60 and 61 all use this count. It must be one value, because a reader expects as
    // many step counts as there are run storms.
    const int runStorms = results ? 1 : 0;
    const int steps = 6;

    // The order of the rows is the order of the bytes, and the file has no separators: moving a
    // row, or changing the type or number of values in one, shifts everything behind it. The
    // lambdas capture locals by reference and are called only within this function.
    const Item items[] = {
        {"1", Always(), [&](CArchive& ar) { Text(ar, versionText); }},
        {"2", After(2014.08), [](CArchive& ar) { Text(ar, "2020.061"); }},
        {"3", After(2017.05), [](CArchive& ar) { Int(ar, 0); }},
        {"4", After(2017.05), [](CArchive& ar) { Text(ar, ""); }},
        {"5", After(2017.04), [](CArchive& ar) { Int(ar, 11); }},
        {"6", After(2017.04), [](CArchive& ar) { Int(ar, 12); }},
        {"7", After(2017.04), [](CArchive& ar) { Int(ar, 0); }},
        {"8", After(2017.04), [](CArchive& ar) { Text(ar, "minor IFD"); }},
        {"9", After(2017.04), [](CArchive& ar) { Text(ar, "major IFD"); }},
        {"10", After(2017.04), [](CArchive& ar) { Text(ar, "IFD depths"); }},
        {"11", After(2017.04), [](CArchive& ar) { Text(ar, "rational IFD depths"); }},
        {"12", After(2012.05), [](CArchive& ar) { Text(ar, ""); }},
        {"13", After(2020.012), [](CArchive& ar) { Int(ar, 0); }},
        {"14", AtLeast(2017.02), [](CArchive& ar) { ar << 1.3f; }},
        {"15", After(2003.35), [](CArchive& ar) { Text(ar, "text 1"); }},
        {"16", After(2001.0), dataBase},
        {"S1", Always(),
         [&](CArchive& ar) {
             if (results)
                 WriteStorms(ar, g_StormList);
             else
                 records.IndividualStorms();
         }},
        {"S2", After(2012.09), [](CArchive& ar) { Text(ar, "BOM table"); }},
        {"S3", After(99.321), [](CArchive& ar) { Int(ar, 0); }},
        {"S4-S14", After(99.321),
         [](CArchive& ar) {
             // Eleven texts, each with its own item number in it, so a text read into the wrong
             // place can be recognised.
             for (int k = 4; k <= 14; ++k) Text(ar, "IFD " + std::to_string(k));
         }},
        {"S15", After(2001.06), [](CArchive& ar) { Int(ar, 0); }},
        {"S16", After(2016.04),
         [&](CArchive& ar) {
             if (results)
                 WriteStorms(ar, g_BurstStormList);
             else
                 records.BurstStorms();
         }},
        {"S17", After(2020.012),
         [&](CArchive& ar) {
             if (results)
                 WriteStorms(ar, g_CompleteStormList);
             else
                 records.CompleteStorms();
         }},
        {"18", After(2013.03), [](CArchive& ar) { Int(ar, 0); }},
        {"19", After(2003.29), [](CArchive& ar) { ar << std::uint32_t(0x00FF00); }},
        {"20-23", Always(),
         [](CArchive& ar) {
             Int(ar, 5);
             Text(ar, "text 2");
             Int(ar, 0);
             Int(ar, 0);
         }},
        {"24-28", Always(), [](CArchive& ar) { ar << 4.0 << 2.5 << 50.0 << 0.0 << 0.0; }},
        {"29-31", Always(),
         [](CArchive& ar) {
             Text(ar, "A");
             Text(ar, "B");
             Text(ar, "C");
         }},
        {"32", Always(),
         [](CArchive& ar) {
             Int(ar, 1280);
             Int(ar, 960);
         }},
        {"33-36", Always(),
         [](CArchive& ar) {
             Int(ar, 1);
             Int(ar, 0);
             Int(ar, 0);
             Int(ar, 1);
         }},
        {"37-42", Always(),
         [](CArchive& ar) {
             for (int k = 0; k < 5; ++k) Text(ar, "10");
             Text(ar, "job");
         }},
        {"43-49", Always(),
         [&](CArchive& ar) {
             // Seven values for items 43 to 49. The fifth is the default model's index and has to
             // fit the list of models written by item 55.
             Int(ar, 1);
             Int(ar, 1);
             ar << 60.0f << 1.0f;
             Int(ar, FixtureRecordWriter::kDefaultModelIndex);
             ar << 0.01f;
             Int(ar, 0);
         }},
        {"50-53", Always(),
         [](CArchive& ar) {
             // Twenty-two 16-bit values, twice ten zeros and a 2. Writing them through Int would
             // double their size.
             for (int k = 0; k < 10; ++k) ar << std::int16_t(0);
             ar << std::int16_t(2);
             for (int k = 0; k < 10; ++k) ar << std::int16_t(0);
             ar << std::int16_t(2);
         }},
        {"54", After(1.06), [](CArchive& ar) { ar << 0.2f; }},
        {"55", Always(),
         [&](CArchive& ar) {
             if (results)
                 SerializeHydrologicalModels(ar);
             else
                 records.Models();
         }},
        {"56", After(2005.14),
         [&](CArchive& ar) {
             // The three values are 1, 1, 1 with results and 0, 0, 2 without. The middle one is
             // the count that item 60 follows.
             Int(ar, results ? 1 : 0);
             Int(ar, runStorms);
             Int(ar, results ? 1 : 2);
         }},
        {"57", After(2008.07, 2005.14),
         [](CArchive& ar) {
             Int(ar, 0);
             Int(ar, 0);
         }},
        {"58", After(2005.14), [](CArchive& ar) { Text(ar, ""); }},
        {"59", After(2017.09, 2005.14), [](CArchive& ar) { Text(ar, ""); }},
        {"60", After(2005.14),
         [&](CArchive& ar) {
             // Writes nothing at all without results, in agreement with the count of 0 in item 56.
             for (int k = 0; k < runStorms; ++k) Int(ar, steps);
         }},
        {"61", Always(),
         [&](CArchive& ar) {
             // Tested before results, so a caller's own network section wins in both kinds of
             // fixture.
             if (options.network) {
                 options.network(ar);
                 return;
             }
             // The threshold 2001.0 is that of item 16: above it a data base block of pit format 1
             // has gone before, otherwise the block follows only at item 91.
             if (!results) {
                 // The pit records follow the pit data format of a data base block before them.
                 records.Network(v > 2001.0 ? 1 : 0);
                 return;
             }
             // The element records carry their results while the project holds them.
             g_ResultsAvailable = results ? 1 : 0;
             // Set just for the serializer and, with the results flag, cleared behind it, so the
             // open project is not left claiming results that it was only given for writing.
             g_RunStormCount = runStorms;
             g_StepCounts[0] = steps;
             g_ShapeList->Serialize(ar);
             g_ResultsAvailable = 0;
             g_RunStormCount = 0;
         }},
        {"62", After(1.09), [](CArchive& ar) { Int(ar, 0); }},
        {"63-64", After(1.13),
         [](CArchive& ar) {
             Int(ar, 0);
             Int(ar, 0);
         }},
        {"65-66", After(1.16),
         [](CArchive& ar) {
             Int(ar, 2);
             Text(ar, "text 4");
         }},
        {"67", After(1.17),
         [](CArchive& ar) {
             for (int k = 0; k < 24; ++k) Int(ar, k < 2 ? 0 : -1);
         }},
        {"68", After(2017.05),
         [](CArchive& ar) {
             for (int k = 0; k < 24; ++k) Int(ar, -1);
         }},
        {"69", After(2016.11),
         [](CArchive& ar) {
             for (int k = 0; k < 21; ++k) Int(ar, 1);
         }},
        {"70", After(2017.1, 2016.11),
         [](CArchive& ar) {
             for (int k = 0; k < 4; ++k) Int(ar, 1);
         }},
        {"71", After(2016.12, 2016.11), [](CArchive& ar) { Int(ar, 0); }},
        {"72", After(2016.121, 2016.11), [](CArchive& ar) { Int(ar, 1); }},
        {"73", After(2019.01, 2016.11),
         [](CArchive& ar) {
             Text(ar, "1%");
             Text(ar, "20%");
         }},
        {"74", After(1.19), [](CArchive& ar) { ar << 30.0f; }},
        {"75", After(2002.23), [](CArchive& ar) { ar << 0.1f; }},
        {"76", After(1.2), [](CArchive& ar) { Int(ar, 0); }},
        {"77", After(1.29),
         [&](CArchive& ar) {
             // The second section names a bottom node, "Gone", that no fixture network of
             // BuildProjectOfEveryKind contains, to exercise a saved section whose node is
             // missing.
             Int(ar, 2);
             WriteLongSection(ar, v, "N1", "Out", 100.0f, 5.0f);
             WriteLongSection(ar, v, "Pit1", "Gone", 0.0f, 0.0f);
         }},
        {"78", After(1.29),
         [](CArchive& ar) {
             for (int k = 0; k < 4; ++k) ar << 1.0f;
         }},
        {"79", After(1.3),
         [&](CArchive& ar) {
             if (results)
                 SerializeBackgroundShapes(ar);
             else
                 records.Background();
         }},
        {"80", After(1.31), [](CArchive& ar) { Int(ar, 3); }},
        {"81", After(2001.0),
         [](CArchive& ar) {
             Int(ar, 4);
             Int(ar, 5);
         }},
        {"82-83", After(98.3),
         [](CArchive& ar) {
             Int(ar, 1);
             Int(ar, 0);
         }},
        {"84", After(98.44), [](CArchive& ar) { Int(ar, 0); }},
        {"85", Gate{Gate::AfterOrBetween, 99.22, 98.579, 98.581}, [](CArchive& ar) { ar << 0.25f; }},
        {"86", After(99.422), [](CArchive& ar) { ar << 0.5f; }},
        {"87", After(2000.142),
         [&](CArchive& ar) {
             Int(ar, 1);
             Text(ar, "Out");
         }},
        {"88", After(2000.15), [](CArchive& ar) { Int(ar, 0); }},
        {"89", Between(2000.19, 2001.01), [](CArchive& ar) { Int(ar, 0); }},
        {"90", After(2000.33),
         [](CArchive& ar) {
             // Twelve different values, 70 to 81, so a reader that is one value off cannot get the
             // right set.
             for (int k = 0; k < 12; ++k) Int(ar, 70 + k);
         }},
        {"91", Below(2001.01), dataBase},
        {"92", After(2001.061), [](CArchive& ar) { Int(ar, 0); }},
        {"93", After(2002.07), [](CArchive& ar) { Int(ar, -1); }},
        {"94", After(2002.1), [](CArchive& ar) { Int(ar, 400); }},
        {"95", After(2003.1), [](CArchive& ar) { Int(ar, 0); }},
        {"96", After(2004.3), [](CArchive& ar) { Int(ar, 1); }},
        {"97", After(2006.061), [](CArchive& ar) { Text(ar, "100"); }},
        {"98-99", After(2006.062),
         [](CArchive& ar) {
             Text(ar, "text 5");
             Text(ar, "text 6");
         }},
        {"100", After(2006.063), [](CArchive& ar) { ar << 3.0f; }},
        {"101", After(2006.2), [](CArchive& ar) { Int(ar, 1); }},
        {"102", After(2006.221), [](CArchive& ar) { Int(ar, 0); }},
        {"103-104", After(2007.17),
         [](CArchive& ar) {
             Int(ar, 0);
             Int(ar, 0);
         }},
        {"105", After(2008.01), [](CArchive& ar) { Int(ar, 0); }},
        {"106", After(2008.02), [](CArchive& ar) { ar << 1.0f; }},
        {"107", After(2008.021), [](CArchive& ar) { Text(ar, ""); }},
        {"108", After(2010.04),
         [](CArchive& ar) {
             for (int k = 0; k < 3; ++k) Int(ar, 0);
         }},
        {"109", After(2010.09), [](CArchive& ar) { Int(ar, 0); }},
        {"110", After(2010.101), [](CArchive& ar) { Int(ar, 1); }},
        {"111", After(2011.13), [](CArchive& ar) { ar << 2020.061; }},
        {"112", After(2011.14),
         [](CArchive& ar) {
             Text(ar, "100");
             Text(ar, "5");
         }},
        {"113-120", After(2016.04),
         [](CArchive& ar) {
             Int(ar, 1);
             Int(ar, 0);
             Int(ar, 0);
             Int(ar, 0);
             ar << 1.0f;
             Int(ar, 0);
             Text(ar, "2%");
             Text(ar, "10%");
         }},
        {"121", After(2017.07), [](CArchive& ar) { Int(ar, 1); }},
    };

    // One pass on one archive. Rows whose gate fails leave no gap or mark in the file.
    for (const Item& item : items)
        if (item.gate.Holds(v)) item.write(ar);
    return ar.GetBytes();
}
