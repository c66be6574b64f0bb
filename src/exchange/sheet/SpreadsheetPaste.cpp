// Edit / Paste Data from Spreadsheet: a tab-separated text in the layout of Copy Data to Spreadsheet
// read into the network. Sections are recognised by their title lines, layouts by the column-title
// line that starts with "Name"; each data row goes to the builder of its element kind. The paste is
// one step: it is applied whole, with a report of the rows that were refused, or the project is put
// back as it was.

#include "exchange/sheet/SpreadsheetData.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/ImportedNumbers.h"
#include "app/Messages.h"
#include "app/TextRoutines.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kNoDefaultModelMessage = "Please specify a default hydrological model before pasting data.";
constexpr const char* kCannotUndoQuestion =
    "Pasting of data cannot be undone.  You might wish to save the present data before proceeding.  Do you want to "
    "paste data now?";
constexpr const char* kVolumeFileMessage =
    "This PLUVIX file uses Volume vs Elevation data for detention basins.  You cannot paste from a spreadsheet "
    "containing Surf. Area vs Elevation data into this file.";
constexpr const char* kAreaFileMessage =
    "This PLUVIX file uses Surf. Area vs Elevation data for detention basins.  You cannot paste from a spreadsheet "
    "containing Volume vs Elevation data into this file.";
constexpr const char* kNewerPitFormatMessage =
    "ERROR: The spreadsheet pit data is a more recent format than the current file.  They are not compatible.";
constexpr const char* kOlderPitFormatMessage =
    "ERROR: The spreadsheet pit data is an older format than the current file.  They are not compatible.";
constexpr const char* kNotRecognisedMessage =
    "Unable to paste data.  Format of data on the clipboard was not recognised.  Try copying it again, then paste it.";
constexpr const char* kReportClosing =
    "\r\nIf an error is not obvious, you should try to enter the data manually to see the problem.";

// A basin's storage table holds at most this many (elevation, storage) pairs.
constexpr std::size_t kMaxStoragePairs = 999;

// The section stays in force until the next title line; under None, data rows are read and dropped
// without being counted.
enum class Section { None, Node, Catchment, Pipe, Services, Channel, Route, Basin };

// Matches anywhere in the line and is case-sensitive, so a title is still found with other words
// or tabs around it.
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The lines of the text: cut at every carriage return or line feed; empty lines vanish.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them. Traced on "A\r\nB": the
    // carriage return at 1 stores "A", the line feed at 2 equals start and stores nothing, and the
    // end at 4 stores "B".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Runs one step past the last character so that a last line without a line end is stored too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        if (i > start) lines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return lines;
}

bool AnyBasinInNetwork()
{
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Kind == kKindDetentionBasin) return true;
    return false;
}

// A cell that holds a number and nothing else.
bool IsNumberCell(const std::string& cell)
{
    const char* end = nullptr;
    // The end pointer shows how far the number reached: "12.5 " passes, "12.5m" stops at the m and
    // fails, and an empty cell fails because the end has not moved.
    TextToDouble(cell.c_str(), &end);
    if (end == cell.c_str()) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

// Holds the state that carries over from line to line: the section, the layout, the current basin
// with its storage pairs, and the new routes that are not yet in the network. One object serves
// one paste.
class SpreadsheetPaste {
public:
    explicit SpreadsheetPaste(CVessaDoc& document) : m_Document(document) {}
    // Whatever is still in m_Routes belongs to this object and is deleted on every way out; routes
    // that have joined the network must therefore have left the list by then.
    ~SpreadsheetPaste() { DeleteCollectedRoutes(); }
    // A copy would hold the same route pointers, and both destructors would delete them.
    SpreadsheetPaste(const SpreadsheetPaste&) = delete;
    SpreadsheetPaste& operator=(const SpreadsheetPaste&) = delete;

    SpreadsheetPasteResult Run(const std::string& text);

private:
    // Outcome of one line: false when the paste must end at once (its message shown).
    bool ReadLine(const std::vector<std::string_view>& lines, std::size_t& index);
    // Takes the index by reference because it also consumes the column-title line below the basin
    // title.
    bool ReadBasinTitle(const std::vector<std::string_view>& lines, std::size_t& index);
    bool ReadColumnTitles(std::string_view line);
    void ReadDataRow(std::string_view line);
    void ReadBasinRow();
    void ReadStoragePair();
    void ReadServicesRow();
    void ReadPrismaticRow();
    void ReadIrregularRow();
    void ApplyStorageTable();
    // Counts one attempted data row: accepted when the builder took it and added no report line.
    void Count(bool accepted, std::size_t reportSizeBefore);
    void Refuse(const std::string& line);
    void DeleteCollectedRoutes();

    CVessaDoc& m_Document;
    SpreadsheetPasteResult m_Result;
    Section m_Section = Section::None;
    // Chosen from the column titles and handed to the sub-catchment and route builders. Both
    // sections share it, so each needs its own title line before its rows.
    int m_Layout = 0;
    bool m_RawCoordinates = false;
    // Refilled for each title or data line; references to its cells hold only until the next
    // split.
    ImportRow m_Row;
    shapelist m_Routes; // new overflow routes, added to the network at the end
    CDetentionBasin* m_Basin = nullptr; // the basin of the latest accepted basin row
    // Levels and values run in parallel: entry n of both lists is the nth pair of m_Basin, so they
    // are cleared and extended together.
    std::vector<float> m_StorageLevels;
    std::vector<float> m_StorageValues;
};

void SpreadsheetPaste::Count(bool accepted, std::size_t reportSizeBefore)
{
    // Both signs are needed: a builder may take a row and still report a bad cell, and such a row
    // counts as refused. The caller must note the report size before the builder runs.
    if (accepted && m_Result.report.size() == reportSizeBefore)
        ++m_Result.acceptedRows;
    else
        ++m_Result.refusedRows;
}

void SpreadsheetPaste::Refuse(const std::string& line)
{
    // The text is added as it stands, so callers must supply the line end themselves.
    m_Result.report += line;
    ++m_Result.refusedRows;
}

SpreadsheetPasteResult SpreadsheetPaste::Run(const std::string& text)
{
    m_Result.report = kPasteReportHeading;
    // This and the next flag must be set before the first row is read, because they describe the
    // network as it was before the paste put elements into it.
    m_Document.m_ImportIntoEmptyDrawing = g_ShapeList->GetHead() == nullptr ? 1 : 0;
    m_RawCoordinates = g_ShapeList->GetHead() == nullptr && g_BackgroundShapes.IsEmpty();
    // Taken before any line is read; every refusal below goes back to this copy.
    const std::vector<std::uint8_t> before = m_Document.KeepProjectCopy();
    // Undoes a refused paste: the loose routes are deleted and the basin pointer is dropped before
    // the project is restored, so nothing here still points at elements of the abandoned state.
    // The row counts and the report keep what they had reached.
    auto putBack = [&] {
        DeleteCollectedRoutes();
        m_Basin = nullptr;
        m_Document.RestoreProjectCopy(before);
        // ReadLine's caller tests this flag after each line; left set, it would end the next paste
        // at its first line.
        g_LoadAborted = 0;
        m_Result.applied = false;
    };

    std::size_t i = 0;
    try {
        const std::vector<std::string_view> lines = SplitLines(text);
        for (i = 0; i < lines.size(); ++i) {
            // A false return means that the message has already been shown, so the paste ends
            // without another one. The abort flag lets code called for a row stop the paste as
            // well.
            if (!ReadLine(lines, i) || g_LoadAborted) {
                putBack();
                return m_Result;
            }
        }
    } catch (const ImportedNumberOutOfRange& bad) {
        putBack();
        AfxMessageBox(Format("ERROR: Line %d of the pasted data holds the number %g, which is out of range.  Nothing "
                             "was pasted.",
                             static_cast<int>(i + 1), bad.value),
                      MB_OK);
        return m_Result;
    } catch (const std::bad_alloc&) {
        putBack();
        AfxMessageBox(kNotRecognisedMessage, MB_OK);
        return m_Result;
    }

    // A text with no accepted row changes nothing, even if rows were refused; their report is
    // still shown below. Refusals inside the loop return earlier and show no report window.
    if (m_Result.acceptedRows == 0) {
        putBack();
        AfxMessageBox(kNotRecognisedMessage, MB_OK);
    } else {
        if (m_RawCoordinates) m_Document.FitImportedNetwork();
        // The collected routes join only now, after every line has been read, and before the
        // reconnection, which has to include them.
        AddCollectedRoutesToNetwork(m_Routes);
        g_ShapeList->ReconnectNetwork(nullptr, 1);
        g_NetworkFromGis = 1;
        m_Document.SetModifiedFlag(true);
        m_Result.applied = true;
    }
    // The report starts as the heading, so only a longer one holds refused rows. The closing
    // sentence goes into the copy that is shown, not into the returned report.
    if (m_Result.report.size() > std::string_view(kPasteReportHeading).size()) {
        std::string shown = m_Result.report + kReportClosing;
        ShowReportDialog(shown, "Errors");
    }
    return m_Result;
}

bool SpreadsheetPaste::ReadLine(const std::vector<std::string_view>& lines, std::size_t& index)
{
    const std::string_view line = lines[index];
    // Title lines are tested before anything else, so a title switches the section whatever
    // section was in force.
    if (Contains(line, "NODE DETAILS")) {
        m_Section = Section::Node;
    } else if (Contains(line, "SUB-CATCHMENT DETAILS")) {
        m_Section = Section::Catchment;
    } else if (Contains(line, "PIPE DETAILS")) {
        m_Section = Section::Pipe;
    } else if (Contains(line, "PIPE COVER DETAILS")) {
        // The cover section is not read back; its rows fall under None until the next title.
        m_Section = Section::None;
    } else if (Contains(line, "DETAILS of SERVICES")) {
        m_Section = Section::Services;
    } else if (Contains(line, "CHANNEL DETAILS")) {
        m_Section = Section::Channel;
    } else if (Contains(line, "OVERFLOW ROUTE DETAILS")) {
        m_Section = Section::Route;
    } else if (Contains(line, "DETENTION BASIN DETAILS")) {
        m_Section = Section::Basin;
        return ReadBasinTitle(lines, index);
    } else if (Contains(line, "STREAM DETAILS")) {
        // Stream rows go through the same builder as overflow routes; their column titles select
        // the layout.
        m_Section = Section::Route;
    } else {
        // A line that opens with a tab outside the basin section has no element name, as with the
        // second and third lines of column titles, and is skipped. Inside the basin section such a
        // line can be a storage pair. SplitLines drops empty lines, so front() has a character to
        // read.
        if (line.front() == '\t' && m_Section != Section::Basin) return true;
        if (line.substr(0, 4) == "Name") return ReadColumnTitles(line);
        ReadDataRow(line);
    }
    return true;
}

bool SpreadsheetPaste::ReadBasinTitle(const std::vector<std::string_view>& lines, std::size_t& index)
{
    // Storage rows under a new title must not attach to the last basin of an earlier section.
    m_Basin = nullptr;
    if (index + 1 >= lines.size()) return true;
    // Moving the caller's index on keeps this line from being read again as ordinary column
    // titles. When the title is the last line there is nothing to consume, and the storage kind
    // stays as it is.
    const std::string_view titles = lines[++index];
    if (Contains(titles, "Surf. Area")) {
        // The flag applies to the whole project, so it may change only while the network has no
        // basin. With basins present, the pasted kind must equal the present one: flag 0 with a
        // "Surf. Area" title is refused, flag 1 is accepted.
        if (g_BasinStorageByArea == 0 && AnyBasinInNetwork()) {
            AfxMessageBox(kVolumeFileMessage, MB_OK);
            return false;
        }
        g_BasinStorageByArea = 1;
    } else {
        if (g_BasinStorageByArea == 1 && AnyBasinInNetwork()) {
            AfxMessageBox(kAreaFileMessage, MB_OK);
            return false;
        }
        g_BasinStorageByArea = 0;
    }
    return true;
}

bool SpreadsheetPaste::ReadColumnTitles(std::string_view line)
{
    SplitTabFields(line, m_Row);
    switch (m_Section) {
    case Section::Route:
        // The first match wins: "Travel" in cell 3 gives layout 0 even if cell 4 reads
        // "Hydrological". Titles that match none of the tests give 7.
        if (m_Row.Cell(3) == "Travel")
            m_Layout = 0;
        else if (m_Row.Cell(4) == "Hydrological")
            m_Layout = 6;
        else if (m_Row.Cell(3) == "Length")
            m_Layout = 1;
        else
            m_Layout = 7;
        break;
    case Section::Node:
        // The word "Family" marks the newer pit columns. It must be present when g_PitDataFormat
        // is above 0 and absent when it is 0; a mismatch ends the whole paste, not just this
        // section.
        if (Contains(line, "Family") && g_PitDataFormat == 0) {
            AfxMessageBox(kNewerPitFormatMessage, MB_OK);
            return false;
        }
        if (!Contains(line, "Family") && g_PitDataFormat > 0) {
            AfxMessageBox(kOlderPitFormatMessage, MB_OK);
            return false;
        }
        break;
    case Section::Catchment:
        if (Contains(line, "\tPaved\t") || Contains(line, "\tRemaining") || Contains(line, "\tEIA")) m_Layout = 0;
        // Two layouts are set here: the document's own, 2 or 3, and m_Layout for the builder.
        // Without "Paved" or "\tRIA" the document keeps 2 and m_Layout becomes 8 if there is an
        // "Avg" column, else 6.
        m_Document.m_CatchmentPasteLayout = 2;
        if (Contains(line, "Paved") || Contains(line, "\tRIA"))
            m_Document.m_CatchmentPasteLayout = 3;
        else
            m_Layout = Contains(line, "\tAvg\t") ? 8 : 6;
        break;
    default:
        break;
    }
    return true;
}

void SpreadsheetPaste::ReadDataRow(std::string_view line)
{
    SplitTabFields(line, m_Row);
    // Taken before the builder runs; Count compares it with the size afterwards to see whether the
    // row was reported.
    const std::size_t reportSize = m_Result.report.size();
    switch (m_Section) {
    case Section::Node:
        Count(m_Document.ImportNodeRecord(m_Row, m_Result.report, m_RawCoordinates), reportSize);
        break;
    case Section::Catchment:
        Count(m_Document.ImportCatchmentRecord(m_Row, m_Result.report, m_Layout), reportSize);
        break;
    case Section::Pipe:
        Count(m_Document.ImportPipeRecord(m_Row, m_Result.report, -1), reportSize);
        break;
    case Section::Basin:
        // The first cell tells the two kinds of basin line apart: with a name it is a basin,
        // without one it is a further storage pair. Nameless lines lacking a level or a value are
        // skipped uncounted.
        if (!m_Row.IsCellEmpty(0))
            ReadBasinRow();
        else if (!m_Row.IsCellEmpty(1) && !m_Row.IsCellEmpty(2))
            ReadStoragePair();
        break;
    case Section::Services:
        ReadServicesRow();
        break;
    case Section::Channel:
        if (m_Row.Cell(3) == "Prismatic")
            ReadPrismaticRow();
        else
            ReadIrregularRow();
        break;
    case Section::Route:
        Count(m_Document.ImportOverflowRouteRecord(m_Row, m_Result.report, m_Layout, m_Routes), reportSize);
        break;
    case Section::None:
        break;
    }
}

void SpreadsheetPaste::ReadBasinRow()
{
    const std::size_t reportSize = m_Result.report.size();
    cadshape* element = m_Document.ImportDetentionBasinRecord(m_Row, m_Result.report, m_RawCoordinates);
    // A refused row leaves m_Basin null, so the storage rows below it are refused instead of being
    // added to the basin before it.
    m_Basin = dynamic_cast<CDetentionBasin*>(element);
    m_StorageLevels.clear();
    m_StorageValues.clear();
    if (!m_Basin) {
        // Adds a line only when the builder gave no reason, so that a refused basin appears in the
        // report either way.
        if (m_Result.report.size() == reportSize) m_Result.report += Format("%s Not pasted\r\n", m_Row.Cell(0).c_str());
        ++m_Result.refusedRows;
        return;
    }
    ++m_Result.acceptedRows;
    // The first pair stands on the basin's own line. Without it the basin keeps its present table
    // until a storage row follows.
    if (!m_Row.IsCellEmpty(1) && !m_Row.IsCellEmpty(2)) {
        m_StorageLevels.push_back(static_cast<float>(TextToDouble(m_Row.Cell(1))));
        m_StorageValues.push_back(static_cast<float>(TextToDouble(m_Row.Cell(2))));
        ApplyStorageTable();
    }
}

void SpreadsheetPaste::ReadStoragePair()
{
    const std::string& level = m_Row.Cell(1);
    const std::string& value = m_Row.Cell(2);
    // A storage row belongs to the basin row just before it; without one (no basin row yet, or the
    // basin row was refused) it would change another basin.
    if (!m_Basin) {
        Refuse(Format("Storage row\t%s\t%s\thas no detention basin row before it.\r\n", level.c_str(), value.c_str()));
        return;
    }
    // Both cells are checked before either list grows, which keeps the lists equal in length. The
    // report sets the cells between question marks.
    if (!IsNumberCell(level) || !IsNumberCell(value)) {
        Refuse(Format("%s storage row\t?? %s ??\t?? %s ??\r\n", m_Basin->GetName().c_str(), level.c_str(), value.c_str()));
        return;
    }
    // The pair on the basin's own line counts too: after it, 998 storage rows fit and the next one
    // is refused.
    if (m_StorageLevels.size() >= kMaxStoragePairs) {
        Refuse(Format("%s storage row\t%s\t%s\tnot pasted: a basin holds at most 999 storage rows.\r\n",
                      m_Basin->GetName().c_str(), level.c_str(), value.c_str()));
        return;
    }
    m_StorageLevels.push_back(static_cast<float>(TextToDouble(level)));
    m_StorageValues.push_back(static_cast<float>(TextToDouble(value)));
    // No line marks the end of a basin, so the table is written after each pair. A basin line with
    // a pair and two storage rows writes tables of 1, 2 and 3 pairs and counts as three accepted
    // rows.
    ApplyStorageTable();
    ++m_Result.acceptedRows;
}

void SpreadsheetPaste::ApplyStorageTable()
{
    // Replaces the whole table, so pairs the basin had before the paste disappear with the first
    // pasted pair.
    m_Basin->m_StorageLevels = m_StorageLevels;
    m_Basin->m_StorageValues = m_StorageValues;
}

void SpreadsheetPaste::ReadServicesRow()
{
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName(m_Row.Cell(0), kKindPipe));
    // A row for a pipe that is not in the network is passed over and counts neither as accepted
    // nor as refused.
    if (!pipe) return;
    std::string line;
    // Nothing else is done here with an accepted row, so anything the pipe keeps of it is stored
    // by this call.
    if (pipe->ValidateServicesImportRow(m_Row, line)) {
        ++m_Result.acceptedRows;
        return;
    }
    Refuse(line + "\r\n");
}

void SpreadsheetPaste::ReadPrismaticRow()
{
    std::string line;
    // Runs before any lookup, so a row with a bad cell changes no channel and creates none.
    if (!CChannel::ValidateImportRow(m_Row, line)) {
        // Adds a line end only if the message lacks one, so that each refusal takes one line of
        // the report.
        Refuse(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 ? line : line + "\r\n");
        return;
    }
    const std::string& name = m_Row.Cell(0);
    // A channel between the two named nodes comes first and takes the row's name. Failing that, a
    // channel of that name is used and keeps the ends it has. Only when both lookups fail is a new
    // one made.
    auto* channel = dynamic_cast<CChannel*>(g_ShapeList->FindLinkBetween(m_Row.Cell(1), m_Row.Cell(2), kKindChannel));
    if (channel)
        channel->m_Name = std::string(KeepFirstCharacters(name, 40));
    else
        channel = dynamic_cast<CChannel*>(g_ShapeList->FindByName(name, kKindChannel));
    if (!channel) {
        // The end nodes must already be in the network, so channel rows have to come after the
        // rows that bring their nodes.
        Node* upstream = g_ShapeList->FindNodeByName(m_Row.Cell(1));
        Node* downstream = g_ShapeList->FindNodeByName(m_Row.Cell(2));
        if (!upstream || !downstream) {
            Refuse(Format("%s not created.  FromNode and/or ToNode do not exist.\r\n", name.c_str()));
            return;
        }
        if (upstream->m_Kind == kKindPit || downstream->m_Kind == kKindPit) {
            Refuse(Format("%s not created.  You cannot have a channel to or from a pit.\r\n", name.c_str()));
            return;
        }
        // A node holds a single outgoing link; a second channel would overwrite the pointer to the
        // first. All refusals stand before the allocation, so a refused row leaves no half-built
        // channel behind.
        if (upstream->m_OutgoingLink) {
            Refuse(Format("%s not created.  There is already a reach defined from the upstream node.\r\n", name.c_str()));
            return;
        }
        channel = new CChannel();
        g_ShapeList->AddShape(channel);
        channel->m_Name = std::string(KeepFirstCharacters(name, 40));
        channel->m_StartX = upstream->m_X;
        channel->m_StartY = upstream->m_Y;
        channel->m_EndX = downstream->m_X;
        channel->m_EndY = downstream->m_Y;
        // The channel's own position is the midpoint of its ends: x values of 100 and 300 give
        // 200.
        channel->m_X = (upstream->m_X + downstream->m_X) / 2.0;
        channel->m_Y = (upstream->m_Y + downstream->m_Y) / 2.0;
        channel->m_LabelOffsetX = 5;
        channel->m_LabelOffsetY = 0;
        channel->m_UpstreamNode = upstream;
        channel->m_DownstreamNode = downstream;
        // Set at once, so that a later row for another channel from this node meets the refusal
        // above.
        upstream->m_OutgoingLink = channel;
        channel->m_DataComplete = 1;
    }
    // From here new and existing channels are treated alike. The cells have passed
    // ValidateImportRow; cell 7 is not read.
    auto number = [&](int cell) { return static_cast<float>(TextToDouble(m_Row.Cell(cell))); };
    channel->m_Length = number(4);
    channel->m_UpstreamInvert = number(5);
    channel->m_DownstreamInvert = number(6);
    channel->m_BaseWidth = number(8);
    channel->m_LeftSlope = number(9);
    channel->m_RightSlope = number(10);
    channel->m_ManningN = number(11);
    channel->m_Depth = number(12);
    // Only "yes", in capitals or not, makes the channel roofed; other entries, an empty cell
    // included, give 0.
    channel->m_Roofed = NamesEqualIgnoringCase(m_Row.Cell(13), "yes") ? 1 : 0;
    ++m_Result.acceptedRows;
}

void SpreadsheetPaste::ReadIrregularRow()
{
    // Same lookup order as for prismatic channels, but nothing is created: a row without a
    // matching channel is passed over uncounted.
    auto* channel = g_ShapeList->FindLinkBetween(m_Row.Cell(1), m_Row.Cell(2), kKindIrregularChannel);
    if (channel)
        channel->m_Name = std::string(KeepFirstCharacters(m_Row.Cell(0), 40));
    else
        channel = g_ShapeList->FindByName(m_Row.Cell(0), kKindIrregularChannel);
    auto* link = dynamic_cast<CConveyance*>(channel);
    if (!link) return;
    link->m_Length = static_cast<float>(TextToDouble(m_Row.Cell(4)));
    // Cell 5 decides for both inverts: when it is empty both keep their values, while the length
    // is taken in any case.
    if (!m_Row.IsCellEmpty(5)) {
        link->m_UpstreamInvert = static_cast<float>(TextToDouble(m_Row.Cell(5)));
        link->m_DownstreamInvert = static_cast<float>(TextToDouble(m_Row.Cell(6)));
    }
    ++m_Result.acceptedRows;
}

void SpreadsheetPaste::DeleteCollectedRoutes()
{
    // Each route leaves the list before it is deleted, so the list does not hold a dead pointer.
    // An empty list ends the loop at once, which lets both putBack and the destructor call this.
    while (cadshape* route = m_Routes.GetHead()) {
        m_Routes.RemoveShape(route);
        delete route;
    }
}

} // namespace

SpreadsheetPasteResult PasteSpreadsheetText(CVessaDoc& document, const std::string& text)
{
    SpreadsheetPaste paste(document);
    return paste.Run(text);
}

unsigned CVessaDoc::OnPasteDataFromSpreadsheet()
{
    // Up to the question nothing has been changed, so each early exit returns 0 and asks for no
    // view update.
    if (!g_DefaultHydrologicalModel) {
        AfxMessageBox(kNoDefaultModelMessage, MB_OK);
        return 0;
    }
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text || text->empty()) return 0;
    if (AfxMessageBox(kCannotUndoQuestion, MB_YESNO | MB_ICONWARNING) != IDYES) return 0;
    const SpreadsheetPasteResult result = PasteSpreadsheetText(*this, *text);
    // A refused paste still needs the update, because the project has been restored from its copy.
    if (!result.applied) return kViewUpdateCompleteFlags;
    return kViewUpdateCompleteFlags | (g_ResultsAvailable ? kViewClearResults : kViewRepaint);
}
