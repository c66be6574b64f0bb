// The files of the older Okrim program: the pipe data file (the network, as branches of numbered
// pits) and the run and rainfall file (the loss model and the storms).

#include "exchange/cad/OkrimImport.h"

#include "app/ImportedNumbers.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/RegularFile.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Arr87Storm.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Size of ReadLine's buffer, and so the upper bound for the size argument that a caller may pass.
constexpr int kLineSize = 256;

// The line of the file read last (counted from 1 at the start of each pass), for messages.
thread_local int t_LineNumber = 0;

// At the end of the file ok becomes false, the result is empty and the line count stays, so an
// empty string alone does not mean the end.
std::string ReadLine(std::FILE* file, bool& ok, int size = kLineSize)
{
    char buffer[kLineSize];
    ok = shapelist::ReadTrimmedLine(buffer, size, file) != nullptr;
    if (ok) ++t_LineNumber;
    return ok ? std::string(buffer) : std::string();
}

// A number beyond anything a drainage network holds (app/ImportedNumbers.h) stops the import
// before it becomes a position or a whole number. Thrown by Checked, caught where the file is
// opened, which names the file.
struct NumberOutOfRange {
    int line;
    double value;
};

// Returns the value unchanged so that it can wrap an expression. It has to run before a cast to
// int, because converting a double that does not fit an int is undefined in C++.
double Checked(double value)
{
    if (!IsImportableNumber(value)) throw NumberOutOfRange{t_LineNumber, value};
    return value;
}

std::string OutOfRangeMessage(const std::string& fileName, const NumberOutOfRange& bad)
{
    return ImportedNumberMessage(fileName, bad.line, bad.value);
}

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The numbers at the start of the text, as a scanf of number fields reads them: reading stops at
// the first word that does not begin with a number.
std::vector<double> LeadingNumbers(const std::string& text)
{
    std::vector<double> values;
    const char* p = text.c_str();
    for (;;) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // strtod leaves end at p when no number starts there. The rest of a word after its number
        // is dropped, so "3.5m 7 end 9" gives 3.5 and 7.
        if (end == p) break;
        values.push_back(Checked(value));
        p = end;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p; // the rest of the word
    }
    return values;
}

// Reads count numbers: a line that holds too few is continued by the next physical line. False at
// the end of the file.
bool ReadNumbers(std::FILE* file, int count, std::vector<double>& values, std::string* lineText = nullptr)
{
    std::string text;
    bool ok = false;
    do {
        const std::string line = ReadLine(file, ok);
        if (!ok) return false;
        // The blank keeps the last number of one line from running into the first of the next. The
        // joined text is parsed again as a whole, so a word that is not a number hides all that
        // follows it, and the loop then reads to the end of the file and returns false.
        text += (text.empty() ? "" : " ") + WithoutLineEnd(line);
        values = LeadingNumbers(text);
    } while (static_cast<int>(values.size()) < count);
    // Surplus numbers are dropped: asked for 3, the lines "1 2" and "3 4" give 1, 2, 3, and the
    // next read starts on a fresh line.
    values.resize(count);
    if (lineText) *lineText = text;
    return true;
}

// The comma-separated fields of a "*4D," line, each cut to 49 characters; a missing field is a
// single blank.
std::vector<std::string> FourDFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string text = WithoutLineEnd(line);
    const std::size_t tag = text.find("*4D,");
    // Text before the tag is cut off, so field 0 is the tag itself and the data starts at 1:
    // "*4D,100,200" gives "100" in field 1, "200" in field 2 and a blank in 3 to 11. Callers may
    // index up to 11 without a size check.
    if (tag != std::string::npos) text = text.substr(tag);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field.size() > 49) field.resize(49);
        fields.push_back(field);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    while (fields.size() < 12) fields.push_back(" ");
    for (std::string& field : fields)
        if (field.empty()) field = " ";
    return fields;
}

bool StartsWithIgnoringCase(const std::string& text, const char* word)
{
    // Compares just the opening letters, so "Outlet" counts as "out" as well.
    const std::size_t n = std::strlen(word);
    return text.size() >= n && NamesEqualIgnoringCase(std::string_view(text).substr(0, n), word);
}

std::string BranchOf(const std::string& name)
{
    // "A.3" gives "A"; a name without a dot is returned whole.
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

Node* FindNodeNear(shapelist& list, double x, double y)
{
    // Near means that the x and y distances add up to at most 1. If the nearest shape is farther
    // away the result is null, and the callers then make a new node.
    cadshape* nearest = list.FindNearest(x, y, shapelist::kNearestNodesOnly);
    if (nearest && nearest->m_IsNode && std::fabs(nearest->m_X - x) + std::fabs(nearest->m_Y - y) <= 1.0)
        return static_cast<Node*>(nearest);
    return nullptr;
}

Node* NewPlainNode(shapelist& list, double x, double y)
{
    // Coordinates are cut to whole numbers, so the node can lie up to one unit from the point
    // asked for. Callers should take the position back from the node, as EndLinkAt does.
    auto* node = new Node(nullptr, CPoint(static_cast<int>(x), static_cast<int>(y)));
    node->m_X = static_cast<int>(x);
    node->m_Y = static_cast<int>(y);
    node->m_LabelOffsetX = 5;
    node->m_LabelOffsetY = 0;
    list.AddShape(node);
    return node;
}

void EndLinkAt(CConveyance* link, Node* node)
{
    // Replaces whatever end the link had, which lets a provisional end be corrected later. The
    // link's own position moves to the midpoint of its two ends.
    link->m_EndX = node->m_X;
    link->m_EndY = node->m_Y;
    link->m_DownstreamNode = node;
    link->m_X = (link->m_StartX + link->m_EndX) / 2.0;
    link->m_Y = (link->m_StartY + link->m_EndY) / 2.0;
    link->ValidateData();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout of the first pass

void shapelist::ComputeOkrimLayout(int count, CVessaDoc* document, double& scale, double& offsetX, double& offsetY,
                                   double maxX, double maxY, double minX, double minY)
{
    // The drawing grows with the square root of the number of pits. count / 10 is a whole-number
    // division: 95 pits give 9, root 3, so k is 4; fewer than 10 pits give the minimum of 2.
    const int k = std::max(2, static_cast<int>(std::sqrt(static_cast<double>(count / 10))) + 1);
    const int width = k * kOkrimClientWidth - 30;
    const int height = k * kOkrimClientHeight - 30;
    if (document) document->m_DrawingSize = CSize(width, height);
    // A span of 0 (every pit on one vertical or horizontal line) sets no limit: the other span
    // scales; with neither the file's coordinates stay.
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    // The 200 leaves a margin of 100 on both sides of the network.
    const double scaleX = spanX > 0.0 ? (width - 200) / spanX : 0.0;
    const double scaleY = spanY > 0.0 ? (height - 200) / spanY : 0.0;
    if (scaleX > 0.0 && scaleY > 0.0)
        scale = std::min(scaleX, scaleY);
    else
        scale = std::max(scaleX, scaleY);
    if (scale <= 0.0) scale = 1.0;
    // Chosen so that scale * (minX + offsetX) is 100: with minX 1000 and scale 2 the offset is
    // -950, and 2 * 50 gives 100. The offset is used before scaling, here and again in Record.
    offsetX = 100.0 / scale - minX;
    offsetY = 100.0 / scale - minY;
    // Comes after the offsets, so for a small network the margin shrinks with the rest, from 100
    // to 50.
    if (count < 10) scale /= 2.0;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        const double dx = scale * (e->m_X + offsetX) - e->m_X;
        const double dy = scale * (e->m_Y + offsetY) - e->m_Y;
        e->MoveBy(dx, dy);
    }
}

// ---------------------------------------------------------------------------------------------
// The pipe data file

namespace {

// Reads the pipe file in two passes and builds the network in m_List. The first pass makes the
// pits from the "*4D," lines; the second goes through the lines in order and fills in pits,
// basins, catchments, overflows and conduits. Lines that come before a record are kept in members
// until Record uses them, so an object serves one file only. On a stop the network stays half
// built, and ImportOkrimPipeFile puts the project back.
class OkrimPipeImport {
public:
    OkrimPipeImport(shapelist& list, std::string& notes, CVessaDoc* document)
        : m_List(list), m_Notes(notes), m_Document(document)
    {
    }

    int Run(const std::string& fileName);

private:
    bool FirstPass(std::FILE* file);
    // Each returns false when the import stops (the message has been given).
    bool Record(std::FILE* file, const std::vector<std::string>& header, const std::string& headerLine);
    bool AddLine(const std::string& line);
    void OutLine(bool previousWas4D, const std::string& previousLine, bool named);
    void EndAddedLinks();
    // Returns false so that a caller can write "return Stop(...)". m_Stopped tells Run that the
    // user has already been given a reason.
    bool Stop(const std::string& message)
    {
        AfxMessageBox(message);
        m_Stopped = true;
        return false;
    }
    int ReadRecords(std::FILE* file);
    cadshape* FindBranch(const std::string& branch, bool anyCase) const;

    shapelist& m_List;
    std::string& m_Notes;
    bool m_Stopped = false;   // a message said why the import stopped
    CVessaDoc* m_Document;

    // Elements in the order of their records. The latest element of a branch is the one that the
    // next record or an "add" line connects to, hence the backward search in FindBranch.
    std::vector<cadshape*> m_Branches;
    // Links ended at a provisional pit by "add" lines; EndAddedLinks moves them once the whole
    // file is known.
    std::vector<CConveyance*> m_AddedLinks;
    // The pipe of the latest pipe record. Null until there is one, and then the target of "out"
    // and "end" lines.
    CConveyance* m_CurrentPipe = nullptr;
    // Fields of the latest "*4D," line, meant for the next record and cleared after it. Indexing
    // them is valid only while m_HasPending is true.
    std::vector<std::string> m_Pending;
    bool m_HasPending = false;
    std::string m_Survey;
    std::string m_Comments;
    int m_OutletCounter = 2;
    // This flag and the four after it make a note or message appear once for an import, however
    // many records give rise to it.
    bool m_NotedBasin = false;
    bool m_NotedAreal = false;
    bool m_NotedDelay = false;
    bool m_NotedRatio = false;
    bool m_NotedIrregular = false;
    // Scale and offsets of the first pass's layout. They stay at 1 and 0 when no layout was made,
    // so that pipe ends then keep the file's coordinates.
    double m_Scale = 1.0;
    double m_OffsetX = 0.0;
    double m_OffsetY = 0.0;
    // Kept from record to record when a record has no conduit line.
    int m_K = 0;
    int m_I = 0;
    double m_Length = 0.0;
    double m_PipeRoughness = 0.0;
    // The latest destination line: the node an overflow goes to and its travel time (min).
    std::string m_DestinationBranch;
    std::string m_DestinationPit;
    double m_OverflowTime = 0.0;

    // A new conduit leaving the element: upstream end at the element's position (integer parts),
    // label offset (5, 0), added to the network and named.
    void StartLinkAt(CConveyance* link, Node* element, const std::string& linkName);
    bool Overflow(Node* element, CDetentionBasin* basin, int inlet, const std::vector<std::vector<double>>& basinRows,
                  const std::string& name);
    bool Channel(Node* element, int shape, double channelRoughness, double depth, double baseWidth, double sideSlope,
                 const std::string& name);
};

void OkrimPipeImport::StartLinkAt(CConveyance* link, Node* element, const std::string& linkName)
{
    const CPoint start(static_cast<int>(element->m_X), static_cast<int>(element->m_Y));
    link->m_StartX = start.x;
    link->m_StartY = start.y;
    link->m_X = start.x;
    link->m_Y = start.y;
    link->m_UpstreamNode = element;
    // Later steps find the link through this pointer: the next record of the branch, AddLine and
    // EndAddedLinks. The downstream node is left alone here and set by one of them or by OutLine.
    element->m_OutgoingLink = link;
    link->m_LabelOffsetX = 5;
    link->m_LabelOffsetY = 0;
    m_List.AddShape(link);
    link->m_Name = linkName;
}

// The overflow route "O" + name from the element: to the node 20 right and 50 below it (pits that
// pass their overflow on, I = 1 or 3), or to the destination line's node (I = 2 or 4).
bool OkrimPipeImport::Overflow(Node* element, CDetentionBasin* basin, int inlet,
                               const std::vector<std::vector<double>>& basinRows, const std::string& name)
{
    const std::string routeName = "O" + name;
    // A route already in the project under this name is updated, so importing the file again does
    // not double it.
    auto* route = dynamic_cast<COverflowRoute*>(m_List.FindByName(routeName, kKindOverflowRoute));
    if (!route) {
        route = new COverflowRoute();
        route->AppendVertex(static_cast<int>(element->m_X), static_cast<int>(element->m_Y));
        route->m_LabelOffsetX = 5;
        route->m_LabelOffsetY = 0;
        m_List.AddShape(route);
        route->m_Name = routeName;
    }
    // A travel time of 0 is stored as 0.01 minutes.
    route->m_TravelTime = static_cast<float>(m_OverflowTime == 0.0 ? 0.01 : m_OverflowTime);
    route->m_TravelTimeMode = 1;
    Node* to = nullptr;
    if (inlet == 2 || inlet == 4) {
        const std::string destination = m_DestinationBranch + "." + m_DestinationPit;
        to = dynamic_cast<Node*>(m_List.FindNodeByName(destination));
        // The destination must already be in the list, which holds for pits of later records too,
        // because the first pass made them all beforehand.
        if (!to) return Stop("Error: " + destination + " not found on drawing.");
        route->m_DestinationFlag = 1;
        // Column 3 of a storage row exists only when the inlet type is 3 or more, since Record
        // reads three values a row below that; the test guards row[3].
        if (basin && inlet >= 3) {
            route->m_SpillLevels.clear();
            route->m_SpillFlows.clear();
            for (const std::vector<double>& row : basinRows) {
                route->m_SpillLevels.push_back(static_cast<float>(row[0]));
                route->m_SpillFlows.push_back(static_cast<float>(row[3]));
            }
            route->m_SpillMode = COverflowRoute::kSpillTable;
        }
    } else {
        // Record calls this for an inlet type of 1 or more, so values above 4 also come here; they
        // keep the spill mode the route has.
        if (inlet == 1 || inlet == 3) route->m_SpillMode = COverflowRoute::kSpillNotChosen;
        const double x = element->m_X + 20.0;
        const double y = element->m_Y + 50.0;
        to = FindNodeNear(m_List, x, y);
        if (!to) to = NewPlainNode(m_List, x, y);
    }
    // Adds the route to the element's list only when it is new to the element; a route found by
    // name may already be in it.
    if (route->m_UpstreamNode != element) {
        route->m_UpstreamNode = element;
        element->m_OutgoingRoutes.AddTail(route);
    }
    route->m_DownstreamNode = to;
    route->m_DataComplete = 1;
    // A route with fewer than two vertices gets a default line between its nodes; one that already
    // has a drawn course keeps it.
    const PolyPoint* first = route->GetFirstVertex();
    if (!first || !first->m_Next) route->BuildDefaultPolyline();
    return true;
}

// A prismatic (S = 3) or irregular (S = 4) channel "C" + name leaving the element.
bool OkrimPipeImport::Channel(Node* element, int shape, double channelRoughness, double depth, double baseWidth,
                              double sideSlope, const std::string& name)
{
    // Stops the import by a note and not through Stop, so m_Stopped stays false; ImportOkrimFiles
    // shows the notes even when the import failed.
    if (channelRoughness < 0.0) {
        m_Notes += "PLUVIX does not support the Colebrook White equation for channels.\r\n";
        return false;
    }
    // The banks are 1 / side slope: a channel without a positive side slope, depth or a base width
    // of at least 0 cannot be drawn.
    if (shape == 3 && !(sideSlope > 0.0 && depth > 0.0 && baseWidth >= 0.0))
        return Stop(Format("ERROR: The channel of %s has depth %g, base width %g and side slope %g.  The depth and "
                           "side slope must be above 0 and the base width at least 0.",
                           name.c_str(), depth, baseWidth, sideSlope));
    const std::string channelName = "C" + name;
    const int kind = shape == 3 ? kKindChannel : kKindIrregularChannel;
    // CChannel derives from CIrregularChannel, so one pointer can hold both kinds, and the
    // dynamic_cast further down tells them apart.
    auto* channel = dynamic_cast<CIrregularChannel*>(m_List.FindByName(channelName, kind));
    if (!channel) {
        const CPoint start(static_cast<int>(element->m_X), static_cast<int>(element->m_Y));
        if (shape == 3)
            channel = new CChannel(nullptr, start);
        else
            channel = new CIrregularChannel(nullptr, start); // with one new cross-section
        StartLinkAt(channel, element, channelName);
    }
    channel->m_Length = static_cast<float>(m_Length);
    // A roughness of 0 leaves the channel's present value in place.
    if (channelRoughness > 0.0) channel->m_ManningN = static_cast<float>(channelRoughness);
    if (auto* prismatic = dynamic_cast<CChannel*>(channel)) {
        prismatic->m_Depth = static_cast<float>(depth);
        prismatic->m_BaseWidth = static_cast<float>(baseWidth);
        // Both banks get the same slope: 0.5 in the file becomes 2 here. The check at the top has
        // already ruled out a division by 0.
        prismatic->m_LeftSlope = prismatic->m_RightSlope = static_cast<float>(1.0 / sideSlope);
    } else if (!m_NotedIrregular) {
        m_NotedIrregular = true;
        AfxMessageBox("You will need to complete the data for irregular channels manually.\r\n");
    }
    channel->ValidateData();
    return true;
}

cadshape* OkrimPipeImport::FindBranch(const std::string& branch, bool anyCase) const
{
    // Searches from the back, so the result is the most recent element of the branch. "add" lines
    // ignore case, while the chain from record to record needs the exact name.
    for (auto it = m_Branches.rbegin(); it != m_Branches.rend(); ++it) {
        const std::string word = BranchOf((*it)->GetName());
        if (anyCase ? NamesEqualIgnoringCase(word, branch) : word == branch) return *it;
    }
    return nullptr;
}

bool OkrimPipeImport::FirstPass(std::FILE* file)
{
    // Has to be taken before pits are added, because it decides below whether the layout may move
    // the shapes in the list.
    const bool wasEmpty = m_List.GetHead() == nullptr;
    double minX = 9999999.0, minY = 9999999.0, maxX = -9999999.0, maxY = -9999999.0;
    int created = 0;
    bool ok = false;
    std::string line = ReadLine(file, ok);
    while (ok) {
        if (line.find("*4D,") == std::string::npos || CountCommas(line) <= 3) {
            line = ReadLine(file, ok);
            continue;
        }
        const std::vector<std::string> f = FourDFields(line);
        const double x = Checked(std::atof(f[1].c_str()));
        const double y = Checked(std::atof(f[2].c_str()));
        const double dx = Checked(std::atof(f[9].c_str()));
        const double dy = Checked(std::atof(f[10].c_str()));
        // The far end of the pipe counts towards the extent as well, so that the layout leaves
        // room for it.
        minX = std::min({minX, x, dx});
        maxX = std::max({maxX, x, dx});
        minY = std::min({minY, y, dy});
        maxY = std::max({maxY, y, dy});
        // Passes over the comments between a "*4D," line and its record. If another "*4D," line
        // comes first, the outer loop goes on with that one and the earlier line makes no pit.
        do {
            line = ReadLine(file, ok);
        } while (ok && shapelist::IsCommentLine(line.c_str()) && line.find("*4D,") == std::string::npos);
        if (!ok || line.find("*4D,") != std::string::npos) continue;
        const std::vector<std::string> words = Words(line);
        if (words.size() < 2) continue;
        std::string name = words[0] + "." + words[1];
        if (name.size() > 40) name.resize(40);
        // A pit that is already in the list is neither doubled nor moved.
        if (!m_List.FindPitByName(name)) {
            // Adding 0.5 before the cast rounds a positive coordinate to the nearest whole number:
            // 12.6 becomes 13.
            auto* pit = new CPit(nullptr, CPoint(static_cast<int>(x + 0.5), static_cast<int>(y + 0.5)), CPit::kOnGrade);
            pit->m_X = static_cast<int>(x + 0.5);
            pit->m_Y = static_cast<int>(y + 0.5);
            pit->m_InView = 1;
            m_List.AddShape(pit);
            pit->m_Name = name;
            pit->ValidateData();
            ++created;
        }
        line = ReadLine(file, ok);
    }
    // The layout moves all shapes in the list, so it runs only when the drawing was empty at the
    // start. A single pit gives no extent worth scaling.
    if (wasEmpty && created >= 2)
        m_List.ComputeOkrimLayout(created, m_Document, m_Scale, m_OffsetX, m_OffsetY, maxX, maxY, minX, minY);
    return true;
}

bool OkrimPipeImport::AddLine(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    // The branch names are the second and fourth word: in "add A to B", A is the branch that joins
    // and B the one that receives it.
    const std::string a = words.size() > 1 ? words[1] : std::string();
    const std::string b = words.size() > 3 ? words[3] : std::string();
    cadshape* from = FindBranch(a, true);
    if (!from) return Stop("ERROR: The drawing does not contain branch " + a);
    auto* fromNode = dynamic_cast<Node*>(from);
    CConveyance* link = fromNode ? fromNode->m_OutgoingLink : nullptr;
    if (!link)
        return Stop("ERROR: Branch " + a + " has no pipe or channel leaving " + from->GetName() +
                    ", so it cannot be joined to branch " + b + ".");
    cadshape* to = FindBranch(b, true);
    if (!to) return Stop("ERROR: The drawing does not contain branch " + b);
    // The end set here is provisional. At this point the last pit read of the receiving branch
    // lies upstream of the junction, and the pit after it has not been reached yet.
    m_AddedLinks.push_back(link);
    EndLinkAt(link, static_cast<Node*>(to));
    return true;
}

void OkrimPipeImport::OutLine(bool previousWas4D, const std::string& previousLine, bool named)
{
    if (!m_CurrentPipe) return;
    CConveyance* pipe = m_CurrentPipe;
    // A "*4D," line directly before describes the outlet, so the pipe ends at the coordinates it
    // got from its own record. EndLinkAt sets the downstream node, so the test after this block
    // then returns.
    if (previousWas4D) {
        Node* node = FindNodeNear(m_List, pipe->m_EndX, pipe->m_EndY);
        if (!node) {
            node = NewPlainNode(m_List, pipe->m_EndX, pipe->m_EndY);
            const std::vector<std::string> f = FourDFields(previousLine);
            // The outlet's surface level is in field 1 of its line, unlike a pit's, which Record
            // takes from field 3.
            node->m_SurfaceLevelText = f[1] == " " ? std::string() : f[1];
        }
        EndLinkAt(pipe, node);
    }
    if (pipe->m_DownstreamNode) return;
    // -9999 marks an end that was not set; the outlet is then placed 25 right of the start and 25
    // below it.
    if (pipe->m_EndX == -9999.0) {
        pipe->m_EndX = pipe->m_StartX + 25.0;
        pipe->m_EndY = pipe->m_StartY + 25.0;
    }
    const double x = static_cast<int>(pipe->m_EndX);
    const double y = static_cast<int>(pipe->m_EndY);
    Node* node = FindNodeNear(m_List, x, y);
    if (!node) node = NewPlainNode(m_List, x, y);
    EndLinkAt(pipe, node);
    if (named) {
        // Names run Outlet2, Outlet3 and so on. Outlets made at the "end" line stay without one.
        node->m_Name = Format("Outlet%d", m_OutletCounter);
        ++m_OutletCounter;
    }
}

void OkrimPipeImport::EndAddedLinks()
{
    for (CConveyance* link : m_AddedLinks) {
        Node* d = link->m_DownstreamNode;
        // Moves the join one pit on: if branch A was added when B.2 was the last pit read, its
        // link ended at B.2 and now ends where the pipe of B.2 leads, such as B.3. This has to
        // wait for the "end" line, when those pipes have their ends.
        CConveyance* e = d ? d->m_OutgoingLink : nullptr;
        // A branch joined at its last pit has no link leaving it: the join ends there.
        if (!e) {
            m_Notes += "The branch joined at " + (d ? d->GetName() : std::string("?")) +
                       " has no pipe leaving its pit; the join ends at that pit.\r\n";
            continue;
        }
        // The receiving pipe may still be open when it is the last of its branch; it gets a plain
        // node 50 right and 50 below, which both links then share.
        if (!e->m_DownstreamNode) EndLinkAt(e, NewPlainNode(m_List, d->m_X + 50.0, d->m_Y + 50.0));
        EndLinkAt(link, e->m_DownstreamNode);
    }
}

bool OkrimPipeImport::Record(std::FILE* file, const std::vector<std::string>& header, const std::string& headerLine)
{
    const std::string branch = header[0];
    const std::string pitWord = header.size() > 1 ? header[1] : std::string();
    const std::string name = branch + "." + pitWord;
    // Numbers after the two names: "A 3 0 -1 0 5" is pit A.3 with form 0, catchment form -1, areal
    // flag 0 and a rain delay of 5. Missing ones take the defaults below.
    const std::vector<double> h = LeadingNumbers(
        [&] {
            std::string rest;
            for (std::size_t i = 2; i < header.size(); ++i) rest += header[i] + " ";
            return rest;
        }());
    const int form = h.size() > 0 ? static_cast<int>(h[0]) : 0;
    // 99 matches none of the known forms, so a short header means that no catchment line is read.
    const int catchmentForm = h.size() > 1 ? static_cast<int>(h[1]) : 99;
    const int arealFlag = h.size() > 2 ? static_cast<int>(h[2]) : 0;
    const double rainDelay = h.size() > 3 ? h[3] : 0.0;
    (void)headerLine;

    std::vector<double> v;
    double channelRoughness = 0.3, depth = 0.0, baseWidth = 0.0, sideSlope = 0.0, ratio = 1.0;
    int shape = 1, inflowCount = 0;
    // Form 1 has two extra numbers ahead of the usual line. They are read to keep the place in the
    // file, and the next read overwrites them.
    if (form == 1 && !ReadNumbers(file, 2, v)) return false;
    if (form == -1) {
        if (!ReadNumbers(file, 6, v)) return false;
        // The short form sets these four members; shape stays 1, so the conduit is a pipe. Forms
        // other than -1, 0 and 1 read nothing here and keep the values of the record before.
        m_K = static_cast<int>(v[0]);
        m_I = static_cast<int>(v[1]);
        m_Length = v[2];
        m_PipeRoughness = v[4];
    } else if (form == 0 || form == 1) {
        if (!ReadNumbers(file, 15, v)) return false;
        m_K = static_cast<int>(v[0]);
        m_I = static_cast<int>(v[1]);
        m_Length = v[2];
        channelRoughness = v[4];
        shape = static_cast<int>(v[5]);
        m_PipeRoughness = v[6];
        depth = v[7];
        baseWidth = v[8];
        sideSlope = v[9];
        ratio = v[11];
        inflowCount = static_cast<int>(v[14]);
    }
    const int k = m_K, inlet = m_I;
    std::vector<double> inletValues;
    // From here to the catchment line the reads must keep the file's order and their exact
    // conditions. One read too many or too few would shift the rest of the file, as later lines
    // would be taken for the wrong data.
    if (k != 10 && inlet >= 1 && inlet <= 4) {
        if (!ReadNumbers(file, 5, inletValues)) return false;
    }
    if (inlet == 2 || inlet == 4) {
        bool ok = false;
        const std::string line = ReadLine(file, ok);
        if (!ok) return false;
        const std::vector<std::string> words = Words(line);
        m_DestinationBranch = words.size() > 0 ? words[0] : std::string();
        m_DestinationPit = words.size() > 1 ? words[1] : std::string();
        const std::vector<double> time = LeadingNumbers(words.size() > 2 ? words[2] : std::string());
        // A line without a third word gives a travel time of 0, which Overflow stores as 0.01.
        m_OverflowTime = time.empty() ? 0.0 : time[0];
        if (m_OverflowTime < 0.0)
            return Stop(Format("ERROR: The overflow of %s has a travel time of %g minutes; it cannot be negative.",
                               name.c_str(), m_OverflowTime));
    }
    // A detention basin: its storage rows (elevation, storage, not used, outflow when I is 3 or
    // more) and its initial water level.
    std::vector<std::vector<double>> basinRows;
    double initialLevel = 0.0;
    if (k == 10) {
        if (!ReadNumbers(file, 1, v)) return false;
        const int rows = static_cast<int>(v[0]);
        // Checked before the loop, as are the other counts below, so that a wrong count is
        // reported and does not swallow the rest of the file.
        if (rows < 0 || rows > 32)
            return Stop(Format("ERROR: Detention basin %s has %d storage rows; at most 32 can be read.", name.c_str(),
                               rows));
        for (int i = 0; i < rows; ++i) {
            // The fourth column, the outflow, exists only for inlet types 3 and up, and Overflow
            // builds its spill table from it.
            if (!ReadNumbers(file, inlet < 3 ? 3 : 4, v)) return false;
            basinRows.push_back(v);
        }
        if (!ReadNumbers(file, 1, v)) return false;
        initialLevel = v[0];
    }
    if (shape == 4) {
        if (!ReadNumbers(file, 1, v)) return false;
        const int m = static_cast<int>(v[0]);
        if (m < 0 || m > 32)
            return Stop(Format("ERROR: The irregular channel of %s has %d section points; at most 32 can be read.",
                               name.c_str(), m));
        // The section points are read only to get past them; Channel tells the user to enter the
        // section by hand.
        for (int i = 0; i < m; ++i)
            if (!ReadNumbers(file, 2, v)) return false;
    }
    std::vector<double> inflows;
    // 9999 is a marker for a single base flow and not a count. Otherwise the size of the number is
    // the count and its sign picks the way of entry, so -12 means twelve values entering through
    // the inlet.
    if (inflowCount == 9999) {
        if (!ReadNumbers(file, 1, inflows)) return false;
    } else if (inflowCount != 0) {
        const int n = std::abs(inflowCount);
        if (n > 720)
            return Stop(Format("ERROR: %s has %d inflow values; at most 720 can be read.", name.c_str(), n));
        if (!ReadNumbers(file, n, inflows)) return false;
    }
    std::vector<double> c;
    std::string catchmentLine;
    // The form fixes how many values follow: 7, 15 or 14. With a count of 0 the vector c stays
    // empty, so later code tests the count before it looks at c[0].
    const int catchmentCount = catchmentForm == -1 ? 7 : catchmentForm == 0 ? 15 : catchmentForm == 2 ? 14 : 0;
    if (catchmentCount > 0 && !ReadNumbers(file, catchmentCount, c, &catchmentLine)) return false;

    Node* element = nullptr;
    CPit* pit = nullptr;
    if (k == 10) {
        // The first pass makes pits only, so a basin has to be in the drawing before the import;
        // otherwise the import stops here.
        auto* basin = dynamic_cast<CDetentionBasin*>(m_List.FindBasinByName(name));
        if (!basin) return Stop("ERROR: Detention Basin " + name + " not found.");
        element = basin;
        basin->m_StorageLevels.clear();
        basin->m_StorageValues.clear();
        for (const std::vector<double>& row : basinRows) {
            basin->m_StorageLevels.push_back(static_cast<float>(row[0]));
            basin->m_StorageValues.push_back(static_cast<float>(row[1]));
        }
        // A setting shared by all basins; with it off the second column is taken as storage volume
        // and not as area.
        g_BasinStorageByArea = 0;
        basin->m_InitialLevelMode = 1;
        basin->m_MinorInitialLevel = Format("%g", initialLevel);
        basin->m_MajorInitialLevel = basin->m_MinorInitialLevel;
        if (!m_NotedBasin) {
            m_NotedBasin = true;
            m_Notes += "You will need to enter details for detention basin low level outlet manually.\r\n";
        }
    } else {
        element = m_List.FindPitByName(name);
        if (!element) return Stop("ERROR: " + name + " not found.");
        pit = static_cast<CPit*>(element);
    }
    if (pit && m_HasPending) {
        // A blank field clears the level text, and does not put a 0 in its place.
        pit->m_SurfaceLevelText = m_Pending[3] == " " ? std::string() : m_Pending[3];
        pit->m_Ku = static_cast<float>(std::atof(m_Pending[4].c_str()));
        pit->ValidateData();
    }
    if (!pit) {
    } else if (inlet >= 1 && inlet <= 4) {
        pit->m_PitKind = inlet <= 2 ? CPit::kOnGrade : CPit::kSag;
        // inletValues is filled here, because a pit exists only when k is not 10, and that is the
        // condition, together with inlet 1 to 4, under which the five values were read.
        for (int i = 0; i < 4; ++i) pit->m_Coefficients[i] = static_cast<float>(inletValues[i]);
        pit->m_BlockingFactor = static_cast<float>(inletValues[4]);
        pit->m_UsesDefaultBlocking = 0;
        // An inlet whose first three coefficients are all 0 can take in no water, so the pit is
        // given a bolt-down lid.
        pit->BoltDownLid() = inletValues[0] == 0.0 && inletValues[1] == 0.0 && inletValues[2] == 0.0 ? 1 : 0;
    } else {
        pit->m_PitKind = CPit::kIlludas;
    }
    // Also covers the single base flow. The pit has already been changed by now, which the
    // caller's project copy undoes.
    for (double inflow : inflows)
        if (inflow < 0.0)
            return Stop(Format("ERROR: %s has an inflow of %g cu.m/s; inflows cannot be negative.", name.c_str(), inflow));
    if (pit && inflowCount == 9999) {
        pit->m_BaseFlow = static_cast<float>(inflows[0]);
        pit->m_BaseFlowOn = 0;
    } else if (pit && inflowCount != 0) {
        // The values replace the pit's own inflow hydrograph, one a pattern period; a negative
        // count makes them a hydrograph that enters through the inlet.
        pit->m_UserInflowOn = inflowCount < 0 ? 1 : 0;
        CStorm& hydrograph = pit->m_InflowHydrograph;
        hydrograph.m_Pattern.assign(inflows.begin(), inflows.end());
        // Values stand at the ends of the periods, so there is one period fewer than values: 13
        // values at a step of 5 minutes last 60. The pit's own step is used, as the record gives
        // none.
        hydrograph.m_Duration = static_cast<float>(inflows.size() - 1) * hydrograph.m_PatternStep;
        hydrograph.m_DurationMinutes = static_cast<int>(hydrograph.m_Duration);
    }

    // The chain: the comments so far go to this element only.
    element->m_Comments = m_Comments;
    m_Comments.clear();
    // Must come before the push_back below, or the search would return this element and its link
    // would end at itself. Nothing is joined for the first record of a branch.
    if (cadshape* previous = FindBranch(branch, false)) {
        if (auto* upstream = dynamic_cast<Node*>(previous); upstream && upstream->m_OutgoingLink)
            EndLinkAt(upstream->m_OutgoingLink, element);
    }
    m_Branches.push_back(element);

    // The sub-catchment.
    if (catchmentCount > 0 && c[0] > 0.0) {
        const std::string catchmentName = "A" + name;
        auto* catchment = dynamic_cast<CCatchment*>(m_List.FindByName(catchmentName, kKindCatchment));
        if (!catchment) {
            catchment = new CCatchment(
                nullptr, CPoint(static_cast<int>(element->m_X + 7), static_cast<int>(element->m_Y - 14)));
            catchment->m_X = element->m_X + 7;
            catchment->m_Y = element->m_Y - 14;
            catchment->m_LabelOffsetX = 9;
            catchment->m_LabelOffsetY = -3;
            catchment->m_Name = catchmentName;
            m_List.AddShape(catchment);
        }
        // Node and catchment point to each other, so both sides have to be changed together.
        catchment->m_Node = element;
        element->m_Catchment = catchment;
        catchment->m_SupplementaryLength = 0.0f;
        catchment->m_SupplementarySlope = 0.1f;
        catchment->m_SupplementaryRoughness = 0.01f;
        catchment->m_PavedRoughness = 0.01f;
        catchment->m_Area = static_cast<float>(c[0]);
        // The two shares stand in different places in the three forms. What is left up to 100
        // becomes the supplementary share: 60 and 30 leave 10.
        const double paved = c[catchmentForm == 0 ? 2 : 1];
        const double grassed = c[catchmentForm == -1 ? 4 : catchmentForm == 0 ? 9 : 7];
        catchment->m_PavedPercent = static_cast<float>(paved);
        catchment->m_GrassedPercent = static_cast<float>(grassed);
        catchment->m_SupplementaryPercent = static_cast<float>(100.0 - paved - grassed);
        // Time mode (data level): 0 times given, 1 times from lengths, slopes and roughness, 2 with
        // gutter flow.
        if (catchmentForm == -1) {
            catchment->m_DataLevel = 0;
            catchment->m_PavedTime = static_cast<float>(c[2]);
            catchment->m_GrassedTime = static_cast<float>(c[5]);
            catchment->m_LagTime = static_cast<float>(c[6]);
        } else if (catchmentForm == 0) {
            // The variables follow the letters of the data line, a to o for c[0] to c[14]; cc, hh
            // and kk have doubled letters because c is the vector and h the header's numbers.
            const double b = c[1], cc = c[2], f = c[5], g = c[6], hh = c[7], i = c[8], j = c[9], kk = c[10];
            const bool sameSign = (f > 0 && kk > 0) || (f < 0 && kk < 0) || (f == 0 && kk == 0);
            // One data level serves the paved and the grassed part, so their signs have to agree.
            // The test is waived when either part is absent, that is when both of its own values
            // are 0.
            if (!sameSign && !(b == 0 && cc == 0) && !(i == 0 && j == 0))
                return Stop("ERROR: Can't convert data.  In line P4* items f and k must have same sign, or both be "
                            "zero.  The offending line is:\n\n" +
                            catchmentLine);
            catchment->m_PavedLength = static_cast<float>(g);
            catchment->m_PavedSlope = static_cast<float>(hh);
            catchment->m_DataLevel = f > 0 ? 0 : f < 0 ? 2 : 1;
            // The lag time n; gutter flow makes it a lag factor below.
            catchment->m_LagTime = static_cast<float>(c[13]);
            if (f > 0) {
                catchment->m_PavedTime = static_cast<float>(f);
                catchment->m_GrassedTime = static_cast<float>(kk);
            } else if (f < 0) {
                catchment->m_PavedTime = 5.0f;
                catchment->m_GutterFlowFactor = static_cast<float>(-f);
                // With gutter flow, g and hh describe the gutter, so the paved length and slope
                // set from them above are replaced.
                catchment->m_GutterLength = static_cast<float>(g);
                catchment->m_GutterSlope = static_cast<float>(hh);
                catchment->m_PavedLength = 0.0f;
                catchment->m_PavedSlope = 0.1f;
                catchment->m_GrassedTime = 0.0f;
                catchment->m_GrassedRoughness = static_cast<float>(-kk);
                // A gutter without length or slope has no travel time to scale the lag by.
                const double travel = hh > 0.0 && g > 0.0 ? g / -f / std::sqrt(hh / 100.0) / 60.0 : 0.0;
                // The lag becomes a share of the gutter's travel time, at most 1. With g 100, f
                // -30 and slope 1 per cent the travel time is 100 / 30 / 0.1 / 60, about 0.56
                // minutes, so a lag of 0.25 gives 0.45.
                catchment->m_LagTime = travel > 0.0 ? static_cast<float>(std::min(1.0, c[13] / travel)) : 1.0f;
            } else {
                catchment->m_PavedRoughness = 0.05f;
                catchment->m_SupplementaryRoughness = 0.05f;
                catchment->m_GrassedRoughness = 0.05f;
            }
            catchment->m_GrassedLength = static_cast<float>(c[11]);
            // A floor of 0.1 keeps the slope above 0.
            catchment->m_GrassedSlope = static_cast<float>(std::max(0.1, c[12]));
        } else {
            catchment->m_DataLevel = 2;
            catchment->m_PavedLength = 0.0f;
            catchment->m_PavedSlope = 0.1f;
            catchment->m_GutterLength = static_cast<float>(c[2]);
            catchment->m_GutterSlope = static_cast<float>(c[3]);
            catchment->m_GutterFlowFactor = static_cast<float>(c[4]);
            catchment->m_PavedTime = static_cast<float>(c[5]);
            catchment->m_GrassedLength = static_cast<float>(c[8]);
            catchment->m_GrassedSlope = static_cast<float>(c[9]);
            catchment->m_GrassedRoughness = static_cast<float>(c[10]);
            catchment->m_GrassedTime = static_cast<float>(c[11]);
            catchment->m_LagTime = static_cast<float>(c[12]);
        }
        catchment->ValidateData();
        catchment->m_DataComplete = 1;
        if (arealFlag != 0 && !m_NotedAreal) {
            m_NotedAreal = true;
            m_Notes += " Okrim style areal patterns are not supported in PLUVIX.  These are handled differently.  You "
                       "will need to remove them from the OKRIM file and specify different storms for different "
                       "sub-catchments within PLUVIX. (eg pit " +
                       catchmentName + ")\r\n\r\n";
        }
        if (rainDelay != 0.0 && !m_NotedDelay) {
            m_NotedDelay = true;
            m_Notes += " Importing of rain delay times from OKRIM files is not supported.  You will need to enter these "
                       "manually. (eg pit " +
                       catchmentName + ")\r\n\r\n";
        }
        if (ratio != 1.0 && !m_NotedRatio) {
            m_NotedRatio = true;
            m_Notes += " Rainfall ratios other than 1.0 are not supported in PLUVIX.  They will be taken as 1.0 \r\n\r\n";
        }
    }

    // The overflow.
    if (inlet >= 1 && !Overflow(element, dynamic_cast<CDetentionBasin*>(element), inlet, basinRows, name)) return false;

    // The conduit.
    if (shape == 3 || shape == 4) return Channel(element, shape, channelRoughness, depth, baseWidth, sideSlope, name);
    const std::string pipeName = "P" + name;
    // A pipe that is already there keeps its ends and gets the new data; a new one has no
    // downstream node until the next record of its branch or an "out" line.
    auto* pipe = dynamic_cast<CPipe*>(m_List.FindByName(pipeName, kKindPipe));
    if (!pipe) {
        pipe = new CPipe(nullptr, CPoint(static_cast<int>(element->m_X), static_cast<int>(element->m_Y)));
        StartLinkAt(pipe, element, pipeName);
    }
    if (k == 2) pipe->m_Status = 2;
    pipe->m_Length = static_cast<float>(m_Length);
    pipe->m_RoughnessK = static_cast<float>(m_PipeRoughness);
    if (!m_Survey.empty()) {
        const std::vector<std::string> parts = [&] {
            std::vector<std::string> out;
            std::string s = WithoutLineEnd(m_Survey);
            // The survey text starts with the comma kept by ReadRecords. Skipping it makes
            // parts[0] the first chainage and not an empty field.
            std::size_t start = s[0] == ',' ? 1 : 0;
            while (start <= s.size()) {
                const std::size_t comma = s.find(',', start);
                out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            return out;
        }();
        pipe->m_SurveyChainages.clear();
        pipe->m_SurveyLevels.clear();
        // The leading comma makes the number of commas equal the number of values:
        // ",0,10.5,20,10.2" has 4, so there are two pairs, (0, 10.5) and (20, 10.2). An odd last
        // value is left out.
        const int count = CountCommas(m_Survey) / 2;
        for (int i = 0; i < count && 2 * i + 1 < static_cast<int>(parts.size()); ++i) {
            pipe->m_SurveyChainages.push_back(static_cast<float>(std::atof(parts[2 * i].c_str())));
            pipe->m_SurveyLevels.push_back(static_cast<float>(std::atof(parts[2 * i + 1].c_str())));
        }
    }
    if (m_HasPending) {
        const std::vector<std::string>& f = m_Pending;
        // FourDFields turns a missing field into a blank, so a blank inside the text means "not
        // given" and the present invert stays.
        if (f[8].find(' ') == std::string::npos) pipe->m_UpstreamInvert = static_cast<float>(std::atof(f[8].c_str()));
        if (f[11].find(' ') == std::string::npos)
            pipe->m_DownstreamInvert = static_cast<float>(std::atof(f[11].c_str()));
        // A pipe that is already joined keeps its end. Otherwise the end goes through the same
        // offset and scale as the pits did in the first pass, so that it falls in the right place
        // among them.
        if (!pipe->m_DownstreamNode) {
            pipe->m_EndX = f[9].find(' ') == std::string::npos ? (m_OffsetX + Checked(std::atof(f[9].c_str()))) * m_Scale
                                                               : pipe->m_StartX + 64.0;
            pipe->m_EndY = f[10].find(' ') == std::string::npos ? (m_OffsetY + Checked(std::atof(f[10].c_str()))) * m_Scale
                                                                : pipe->m_StartY + 48.0;
        }
        std::string typeName = f[6];
        // Fields are separated by commas, so a type name that contains one is written with a
        // semicolon and changed back before the lookup.
        std::replace(typeName.begin(), typeName.end(), ';', ',');
        const int typeIndex = g_PipeTypeList.FindTypeByName(typeName);
        if (typeIndex < 0)
            return Stop(typeName + " not found in the pipe data base.  Fix the data base or ask 4D Solutions for help.");
        const CPipeType* type = g_PipeTypeList.GetPipeType(typeIndex);
        // Without a diameter field the first size of the type is used.
        int sizeIndex = 0;
        if (f[7].find(' ') == std::string::npos) {
            sizeIndex = type->FindSizeByName(f[7]);
            if (sizeIndex < 0)
                return Stop(f[7] +
                            " pipe diameter not found in the pipe data base.  Fix the data base or ask 4D Solutions "
                            "for help.");
        }
        pipe->m_TypeIndex = typeIndex;
        pipe->m_SizeIndex = sizeIndex;
        m_List.SnapLinkToNodes(nullptr, pipe);
    }
    pipe->ValidateData();
    // Set last, so that "out" and "end" lines act on a pipe whose record was read completely.
    // Channels returned earlier and do not change it.
    m_CurrentPipe = pipe;
    return true;
}

// Returns 1 when the "end" line was reached and 0 otherwise. It makes no repairs to the network;
// that is left to ImportOkrimPipeFile.
int OkrimPipeImport::Run(const std::string& fileName)
{
    FilePtr file(OpenRegularFile(fileName));
    if (!file) {
        AfxMessageBox(Format("ERROR:  Cannot read from %s", fileName.c_str()));
        return 0;
    }
    const int result = ReadRecords(file.get());
    // A file that could not be read (a folder among them) or that ended before its "end" line would
    // otherwise stop the import without a word.
    if (result == 0 && !m_Stopped) {
        if (std::ferror(file.get()))
            AfxMessageBox(Format("ERROR:  Cannot read from %s", fileName.c_str()));
        else if (std::feof(file.get()))
            AfxMessageBox(Format(kOkrimPipeFileEndedMessage, fileName.c_str()));
    }
    return result;
}

int OkrimPipeImport::ReadRecords(std::FILE* file)
{
    t_LineNumber = 0;
    if (!FirstPass(file)) return 0;
    // This check must stand before rewind, which clears the error flag; a failed read would
    // otherwise look like a normal end of the first pass.
    if (std::ferror(file)) return 0;
    std::rewind(file);
    t_LineNumber = 0;

    bool ok = false;
    bool titleTaken = false;
    bool previousWas4D = false;
    std::string previousLine;
    for (;;) {
        const std::string line = ReadLine(file, ok);
        if (!ok) return 0; // the file ended before its "end" line
        // The first word of the first line that is not blank becomes the job description. The line
        // is not used up by this and goes through the tests below like the others.
        if (!titleTaken && !Words(line).empty()) {
            titleTaken = true;
            if (m_Document) m_Document->m_JobDescription = Words(line)[0];
        }
        // The tagged lines are tested ahead of the comment test, so that they are not stored as an
        // element's comments.
        const bool is4D = line.find("*4D,") != std::string::npos;
        if (is4D) {
            m_Survey.clear();
            // The same limit as in the first pass, which skips lines of up to 3 commas; both
            // passes must agree on which lines count.
            if (CountCommas(line) >= 4) {
                m_Pending = FourDFields(line);
                m_HasPending = true;
            }
        } else if (line.find("*4D_survey,") != std::string::npos) {
            const std::size_t tag = line.find("*4D_survey,");
            // Cuts after the 10 characters of the tag and before its comma. As each piece starts
            // with a comma, several survey lines can be joined without their values running
            // together.
            m_Survey += WithoutLineEnd(line.substr(tag + 10));
        } else if (shapelist::IsCommentLine(line.c_str())) {
            m_Comments += WithoutLineEnd(line) + "\r\n";
        } else if (StartsWithIgnoringCase(line, "add")) {
            if (!AddLine(line)) return 0;
        } else if (StartsWithIgnoringCase(line, "out")) {
            OutLine(previousWas4D, previousLine, true);
        } else if (StartsWithIgnoringCase(line, "end")) {
            // The order matters: first an outlet described by the line before, then the joins,
            // which may themselves give the last pipe an end, and finally a default outlet if that
            // pipe is still open.
            if (previousWas4D) OutLine(true, previousLine, false);
            EndAddedLinks();
            OutLine(false, previousLine, false);
            return 1;
        } else {
            const std::vector<std::string> header = Words(line);
            if (!header.empty()) {
                if (!Record(file, header, line)) return 0;
                // The "*4D," data belongs to one record. Left in place, it would be applied to the
                // next element as well when that one has no such line.
                m_HasPending = false;
                m_Pending.clear();
                m_Survey.clear();
            }
        }
        // Refers to the line just before in this loop. Record reads its further lines itself, so
        // after a record previousLine is its header.
        previousWas4D = is4D;
        previousLine = line;
    }
}

} // namespace

int shapelist::ImportOkrimPipeFile(const std::string& fileName, std::string& notes, CVessaDoc* document)
{
    // An import that stops puts the project back as it was, so that no half-made network is left.
    std::vector<std::uint8_t> before;
    // The copy is made only for the project's own list; on another list a failed import leaves
    // what it has built.
    if (document && this == g_ShapeList) before = document->KeepProjectCopy();
    const CSize drawingSize = document ? document->m_DrawingSize : CSize();
    const std::string title = document ? document->m_JobDescription : std::string();
    int result = 0;
    {
        // The importer keeps bare pointers to shapes of the network, so the block ends its life
        // before the project copy is restored.
        OkrimPipeImport import(*this, notes, document);
        try {
            result = import.Run(fileName);
        } catch (const NumberOutOfRange& bad) {
            AfxMessageBox(OutOfRangeMessage(fileName, bad));
            result = 0;
        }
    }
    // The pipes take the diameters of the sizes the file named.
    if (result == 1) RefreshPipeSizes();
    // Drawing size and job description are put back separately, since the layout and the title
    // line may have changed them before the stop.
    if (result == 0 && document && this == g_ShapeList) {
        document->RestoreProjectCopy(before);
        document->m_DrawingSize = drawingSize;
        document->m_JobDescription = title;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The run and rainfall file

namespace {
int ReadOkrimRunFile(std::FILE* file);
}

int shapelist::ImportOkrimRunFile(const std::string& fileName)
{
    FilePtr file(OpenRegularFile(fileName));
    // No message for a file that cannot be opened; ImportOkrimFiles shows its general error for
    // every result of 0.
    if (!file) return 0;
    t_LineNumber = 0;
    try {
        return ReadOkrimRunFile(file.get());
    } catch (const NumberOutOfRange& bad) {
        AfxMessageBox(OutOfRangeMessage(fileName, bad));
        return 0;
    }
}

namespace {

// The run file is read whole before anything of it is taken into the project.
int ReadOkrimRunFile(std::FILE* file)
{
    // Must not exceed kLineSize, which is the size of ReadLine's buffer.
    constexpr int kRunLine = 200;
    bool ok = false;
    std::vector<double> header;
    do {
        // Skips lines that do not begin with a number. ok is tested after the parse, which is
        // harmless as a failed read gives an empty text.
        header = LeadingNumbers(ReadLine(file, ok, kRunLine));
        if (!ok) return 0;
    } while (header.empty());
    // The third number is the count of blocks. If it is missing or 0, no block is read, no model
    // is made and the import fails at the check after the loop.
    const int blocks = header.size() > 2 ? static_cast<int>(header[2]) : 0;

    // Everything is read first and taken into the project only when the file was read whole.
    std::vector<std::unique_ptr<CStorm>> storms;
    std::unique_ptr<COkrimLossModel> model;
    // Works on a copy, so a file that fails halfway leaves the project's setting alone.
    int allowSmaller = g_AllowSmallerPipes;
    // An empty message means that the file ended too soon; the caller's general error is then the
    // only one shown. The storms and the model read so far are freed by their unique_ptrs.
    auto fail = [&](const std::string& message) {
        if (!message.empty()) AfxMessageBox(message);
        return 0;
    };
    // Works like ReadNumbers but with the shorter line, and without cutting v to count, so v may
    // hold more values than were asked for.
    auto numbers = [&](int count, std::vector<double>& v) {
        std::string text;
        do {
            const std::string line = ReadLine(file, ok, kRunLine);
            if (!ok) return false;
            text += " " + WithoutLineEnd(line);
            v = LeadingNumbers(text);
        } while (static_cast<int>(v.size()) < count);
        return true;
    };
    std::vector<double> v;
    for (int block = 0; block < blocks; ++block) {
        const std::string title = WithoutLineEnd(ReadLine(file, ok, kRunLine));
        if (!ok) return fail("");
        int flagL = 0;
        // Set to 3 again for each block, so a later block without a third number uses 3 and not
        // the value of the block before it.
        float amc = 3.0f;
        if (block == 0) {
            const std::vector<double> p = LeadingNumbers(ReadLine(file, ok, kRunLine));
            if (!ok) return fail("");
            const int extra = p.size() > 5 ? static_cast<int>(p[5]) : 0;
            const double sizing = p.size() > 6 ? p[6] : 0.0;
            // The sign of the seventh number decides: a negative one lets pipes become smaller,
            // while 0, a positive or a missing one does not.
            allowSmaller = sizing < 0.0 ? 1 : 0;
            // The result is not looked at here; if the file has ended, the next read fails as well
            // and is checked.
            if (extra == 1) ReadLine(file, ok, kRunLine);
            const std::vector<std::string> soil = Words(ReadLine(file, ok, kRunLine));
            if (!ok) return fail("");
            model = std::make_unique<COkrimLossModel>();
            model->m_Name = "Imported from Okrim";
            model->m_Type = 1;
            model->m_FirstInitialLoss = soil.size() > 0 ? soil[0] : std::string();
            model->m_SecondInitialLoss = soil.size() > 1 ? soil[1] : std::string();
            model->m_ThirdInitialLoss = "0";
            // Words missing at the end of the soil line take the values 3 for soil type and AMC
            // and 0 for the flag.
            model->m_SoilType = soil.size() > 2 ? static_cast<float>(std::atof(soil[2].c_str())) : 3.0f;
            amc = soil.size() > 3 ? static_cast<float>(std::atof(soil[3].c_str())) : 3.0f;
            flagL = soil.size() > 6 ? std::atoi(soil[6].c_str()) : 0;
            model->m_SoilSource = 0;
            if (model->m_SoilType == 5.0f) {
                model->m_SoilSource = 1;
                // Soil type 5 has a line of its own with up to seven values, kept as text: four
                // depths and then the three infiltration values. A shorter line leaves the
                // remaining targets as the model made them.
                const std::vector<std::string> texts = Words(ReadLine(file, ok, kRunLine));
                std::string* targets[7] = {&model->m_AmcDepths[0], &model->m_AmcDepths[1], &model->m_AmcDepths[2],
                                           &model->m_AmcDepths[3], &model->m_UserF0,      &model->m_UserFc,
                                           &model->m_UserK};
                for (int i = 0; i < 7 && i < static_cast<int>(texts.size()); ++i) *targets[i] = texts[i];
            }
        } else {
            const std::vector<double> p = LeadingNumbers(ReadLine(file, ok, kRunLine));
            if (!ok) return fail("");
            flagL = p.size() > 1 ? static_cast<int>(p[1]) : 0;
            amc = p.size() > 2 ? static_cast<float>(p[2]) : amc;
        }
        if (flagL > 1) ReadLine(file, ok, kRunLine);
        int stormCount = 0;
        // Tries up to three lines for one that begins with a number, the storm count. If none
        // does, the block has no storms, which is not an error.
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> s = LeadingNumbers(ReadLine(file, ok, kRunLine));
            if (!ok) return fail("");
            if (!s.empty()) {
                stormCount = static_cast<int>(s[0]);
                break;
            }
        }
        for (int s = 0; s < stormCount; ++s) {
            if (!numbers(5, v)) return fail("");
            const int kind = static_cast<int>(v[0]);
            const double duration = v[1];
            const double step = v[2];
            if (kind == 3 || kind == 4) {
                if (step <= 0.0)
                    return fail(Format("ERROR: Storm %d of \"%s\" has a pattern step of %g minutes.  The Run and "
                                       "Rainfall file was not imported.",
                                       s + 1, title.c_str(), step));
                const double periods = duration / step;
                // The range is tested on the double before the cast, as a huge quotient would not
                // fit an int. A duration of 60 at a step of 5 gives 12 values; at a step of 0.1 it
                // would be 600, so n becomes -1 and the import stops.
                const int n = periods >= 0.0 && periods <= 360.0 ? static_cast<int>(periods) : -1;
                if (n < 0 || n > 360)
                    return fail(Format("ERROR: Storm %d of \"%s\" has %d pattern values; at most 360 can be read.  "
                                       "The Run and Rainfall file was not imported.",
                                       s + 1, title.c_str(), static_cast<int>(std::clamp(periods, -1e9, 1e9))));
                std::vector<double> pattern;
                if (n > 0 && !numbers(n, pattern)) return fail("");
                auto storm = std::make_unique<CStorm>(30.0f, 5.0f);
                storm->m_Amc = amc;
                storm->m_DurationMinutes = static_cast<int>(duration);
                // Taken from the whole minutes, so both durations agree: 62.5 is stored as 62 in
                // both.
                storm->m_Duration = static_cast<float>(storm->m_DurationMinutes);
                storm->m_PatternStep = static_cast<float>(step);
                storm->m_Name = stormCount > 1 ? title + " Pattern " + std::to_string(s + 1) : title;
                storm->m_Pattern.clear();
                for (int i = 0; i < n; ++i)
                    storm->m_Pattern.push_back(static_cast<float>(kind == 4 ? pattern[i] * 60.0 / step : pattern[i]));
                storms.push_back(std::move(storm));
            } else if (kind == 5) {
                if (!numbers(3, v)) return fail("");
                const int zone = static_cast<int>(v[0]);
                const double ari = v[1];
                const double intensity = v[2];
                const auto* found = std::find(std::begin(kArr87Durations), std::end(kArr87Durations),
                                              static_cast<int>(duration));
                // The search uses whole minutes, so 30.5 would be looked up as 30; the second half
                // of the test refuses it.
                if (found == std::end(kArr87Durations) || duration != static_cast<int>(duration))
                    return fail(Format("ERROR: The design storm of %g minutes is not of a standard duration.  The Run "
                                       "and Rainfall file was not imported.",
                                       duration));
                if (zone < 1 || zone > kArr87ZoneCount)
                    return fail(Format("ERROR: The design storm of %g minutes is for zone %d; zones are 1 to %d.  The "
                                       "Run and Rainfall file was not imported.",
                                       duration, zone, kArr87ZoneCount));
                std::unique_ptr<CStorm> storm = BuildArr87Storm(
                    zone - 1, static_cast<int>(ari), static_cast<int>(found - std::begin(kArr87Durations)),
                    static_cast<float>(intensity));
                if (!storm) {
                    const std::string why = CheckArr87Storm(
                        zone - 1, static_cast<int>(ari), static_cast<int>(found - std::begin(kArr87Durations)));
                    return fail(why + "  The Run and Rainfall file was not imported.");
                }
                storm->m_Amc = amc;
                std::string name = Format("AR&R %g year, %g minute storm, average %g mm/h, Zone %d", ari, duration,
                                          intensity, zone);
                if (name.size() > 199) name.resize(199);
                storm->m_Name = name;
                storms.push_back(std::move(storm));
            }
            // A list of r + 1 numbers follows the storm when r is above 0. It is read past and not
            // used, also for storm kinds that are skipped, so that the next storm starts at its
            // own line.
            if (!numbers(1, v)) return fail("");
            const int r = static_cast<int>(v[0]);
            if (r > 752)
                return fail(Format("ERROR: Storm %d of \"%s\" has a trailing list of %d values; at most 752 can be "
                                   "read.  The Run and Rainfall file was not imported.",
                                   s + 1, title.c_str(), r));
            if (r > 0 && !numbers(r + 1, v)) return fail("");
        }
    }
    if (!model) return fail("");

    // The file was read whole: take it into the project.
    g_AllowSmallerPipes = allowSmaller;
    // Ownership passes from the unique_ptr to the global list, while the default pointer and the
    // catchments only refer to the model. Nothing after this point can fail, so the project is not
    // left half changed.
    COkrimLossModel* taken = model.release();
    g_HydrologicalModels.AddTail(taken);
    g_DefaultHydrologicalModel = taken;
    g_DefaultModelIndex = g_HydrologicalModels.GetCount() - 1;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Kind == kKindCatchment)
            // A model the user chose for the sub-catchment stays.
            if (auto* catchment = dynamic_cast<CCatchment*>(e); catchment && !catchment->m_OwnModel)
                catchment->m_Model = taken;
    const bool added = !storms.empty();
    for (auto& storm : storms) g_StormList.AddTail(storm.release());
    // The storm that was there first (the new project's default) gives way to the imported ones.
    if (added && g_StormList.GetCount() > 1) delete g_StormList.RemoveHead();
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The command's work without its windows

int ImportOkrimFiles(CVessaDoc& document, const std::string& runFile, const std::string& pipeFile, int* runResult)
{
    std::string notes;
    const int result = g_ShapeList->ImportOkrimPipeFile(pipeFile, notes, &document);
    // Stays -1 when the run file was not tried; afterwards 0 means refused and 1 imported.
    int run = -1;
    if (result == 1 && !notes.empty()) {
        AfxMessageBox(kOkrimPipeProblemsMessage);
        ShowReportDialog(notes, kOkrimNotesTitle);
    } else {
        // An import stopped by a note (the Colebrook-White channels) still shows why it stopped.
        if (!notes.empty()) ShowReportDialog(notes, kOkrimNotesTitle);
        // Reached when the pipe import left no notes or was refused. After a successful import
        // with notes the run file is not read, and run stays -1.
        if (!runFile.empty()) {
            run = shapelist::ImportOkrimRunFile(runFile);
            if (run == 0) AfxMessageBox(kOkrimRunFileError);
        }
    }
    // Done for every outcome, so that the links between shapes are rebuilt after a restored
    // project copy too.
    g_ShapeList->ReconnectNetwork(nullptr, 1);
    // A pipe file that was refused left the project as it was: only what was read changes it.
    if (result == 1 || run == 1) document.SetModifiedFlag(true);
    if (runResult) *runResult = run;
    return result;
}
