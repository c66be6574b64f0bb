/*
 * Carries the base behaviour of a plan element: its saved record, position, selection handles,
 * label, storm choices and the working copies made from it. Derived kinds supply text, drawing and
 * copies through hooks such as GetLabelText, Draw and MakeWorkingCopy, many of which do nothing
 * here. Screen marks are drawn by inverting or exclusive-or, so the same call that shows a mark
 * removes it; position, offsets and text must not change between the two calls. The file version,
 * print scale, label fonts, storm lists and plan-view access are shared globals that must be set
 * up before the methods that read them.
 */
#include "model/Cadshape.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/UndoHistory.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ImportRow.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

IMPLEMENT_SERIAL(cadshape, CObject, 0)

namespace {

// Borrowed, not owned: nothing here deletes it. It is null until InstallPlanViewAccess is called,
// so callers test it before use.
CPlanViewAccess* s_PlanViewAccess = nullptr;

// Kinds whose record carries the section-reversed flag in the place of the printout level.
bool CarriesSectionFlag(int kind)
{
    return kind == kKindChannel || kind == kKindIrregularChannel || kind == kKindOverflowRoute;
}

// The label font of the screen in use.
CFont* ScreenLabelFont()
{
    return g_LargeText ? &g_LargeLabelFont : &g_LabelFont;
}

std::string CutLabelLine(const std::string& line)
{
    return CutToCharacters(line, kMaxLabelLineLength);
}

} // namespace

bool IsNodeKind(int kind)
{
    return kind == kKindNode || kind == kKindBridge || kind == kKindCulvert || kind == kKindPit ||
           kind == kKindDetentionBasin || kind == kKindHeadwall;
}

// The two range tests rely on the numeric order of the kind constants. A constant inserted between
// kKindPipe and kKindOverflowRoute, or between kKindPump and kKindWeir, becomes a link kind
// without any change here.
bool IsLinkKind(int kind)
{
    return (kind >= kKindPipe && kind <= kKindOverflowRoute) || kind == kKindCircularChannel ||
           kind == kKindMultiChannel || (kind >= kKindPump && kind <= kKindWeir);
}

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters)
{
    return std::string(KeepFirstCharacters(text, maxCharacters));
}

// ---------------------------------------------------------------------------------------------
// Construction

cadshape::cadshape()
{
    // Ids come from a shared counter and are used up even by temporary elements. When a record is
    // loaded, Serialize replaces this id with the stored one if that is positive.
    m_Id = g_NextElementId++;
    // Constructing an element also sets the print scale shared by all of them back to 1, which
    // PrintLabel multiplies its text height by.
    g_PrintScale = 1.0;
}

// Delegates to the default constructor, so exactly one id is taken.
cadshape::cadshape(CPoint point) : cadshape()
{
    m_X = point.x;
    m_Y = point.y;
}

cadshape::~cadshape()
{
    // By now the derived part is already destroyed, so this call reaches only the base
    // ForgetWorkingCopyResults. A derived class must release its own per-copy results in its own
    // destructor.
    DeleteWorkingCopies();
    DeleteSeriesList(m_StormSeries);
    m_CurrentSeries = nullptr;
    if (g_CopiedElement == this) g_CopiedElement = nullptr;
    // A context menu still open on the element must not act on it once it is gone.
    if (g_ContextElement == this) g_ContextElement = nullptr;
    // The imported texts are deleted with the element, whereas the marked storms are only taken
    // off the list: they are the same objects that the ensemble storm list holds.
    m_ImportedAttributes.DeleteAllAndClear();
    m_MarkedStorms.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// The common record

void cadshape::Serialize(CArchive& ar)
{
    // The record has no field tags, so the reading half must take the fields in exactly the order
    // written here. A new field goes at the end, with a version test on reading.
    if (ar.IsStoring()) {
        // The printout level and the section flag share one slot in the record. For these kinds
        // the flag overwrites the level in memory too, not just in the file.
        if (CarriesSectionFlag(m_Kind)) m_PrintoutLevel = m_SectionReversed;
        ar << m_Id << m_Name << m_Kind << m_Comments << m_DataComplete << m_LabelOffsetX << m_LabelOffsetY;
        ar << m_X << m_Y << m_Selected << m_IsNode << m_IsLink << m_LabelSide << m_OwnPrintoutLevel
           << m_PrintoutLevel;
        // The critical storms are named only while the project holds results.
        const bool named = g_ResultsAvailable != 0;
        ar << ((named && m_CriticalStormMajor) ? m_CriticalStormMajor->m_Name : std::string());
        ar << ((named && m_CriticalStormMinor) ? m_CriticalStormMinor->m_Name : std::string());
        ar << m_CriticalStormIndex;
        return;
    }

    const double version = VersionNumber(g_FileVersion);
    // Each version test admits a field only if the file is new enough to hold it. Skipping or
    // adding a read would shift everything after it. Fields that are not read keep the values they
    // had before loading.
    if (version > 2001.132) {
        const int id = ar.ReadInt();
        if (id > 0) m_Id = id;
    }
    SetName(ar.ReadString());
    ar >> m_Kind >> m_Comments >> m_DataComplete >> m_LabelOffsetX >> m_LabelOffsetY;
    // Older files hold whole-number coordinates, which take a different read from the present
    // ones.
    if (version < 2001.11) {
        m_X = ar.ReadInt();
        m_Y = ar.ReadInt();
    } else {
        ar >> m_X >> m_Y;
    }
    ar >> m_Selected >> m_IsNode >> m_IsLink;
    if (version > 1.12) ar >> m_LabelSide;
    if (version > 1.16) ar >> m_OwnPrintoutLevel >> m_PrintoutLevel;
    // This must follow the reading of m_Kind and m_PrintoutLevel, since it depends on both. With a
    // results version below 2018.03 the slot is not taken as a flag and the section counts as not
    // reversed.
    if (CarriesSectionFlag(m_Kind))
        m_SectionReversed = VersionNumber(g_ResultsVersion) < 2018.03 ? 0 : m_PrintoutLevel;
    if (version > 2016.04) {
        const std::string majorName = ar.ReadString();
        const std::string minorName = ar.ReadString();
        // Both pointers are cleared first, so a name that matches nothing, or a missing storm
        // list, leaves no critical storm. The ensemble storms must therefore be loaded before the
        // elements.
        m_CriticalStormMajor = nullptr;
        m_CriticalStormMinor = nullptr;
        // Names are matched exactly; the last matching storm wins. An empty name names no storm.
        if (g_EnsembleStormList) {
            for (CStorm* storm : *g_EnsembleStormList) {
                if (!storm) continue;
                if (!majorName.empty() && storm->m_Name == majorName) m_CriticalStormMajor = storm;
                if (!minorName.empty() && storm->m_Name == minorName) m_CriticalStormMinor = storm;
            }
        }
    }
    if (version > 2016.09) ar >> m_CriticalStormIndex;
}

// ---------------------------------------------------------------------------------------------
// Median storms

void cadshape::SelectMedianStorms()
{
    if (!g_ResultsAvailable) {
        AfxMessageBox("You need to run full ensembles before PLUVIX can select median storms", MB_OK);
        return;
    }
    if (!m_IsNode) {
        // Only elements that are not nodes need a flow. The limit is 0.001, so 0.0005 is refused
        // as no flow and 0.002 is accepted.
        if (DisplayedPeakFlow() < 0.001f) {
            AfxMessageBox("Bad choice.  Choose something with some flow or a node, detention basin etc.", MB_OK);
            return;
        }
    }
    std::string question;
    if (g_RunStormSet == 1)
        question = "PLUVIX will change the storms used for major runs when you select Indvidual Storms (instead of "
                   "Ensembles of Storms) under Project Options.  ";
    else
        question = "PLUVIX will change the storms used for minor runs when you select Indvidual Storms (instead of "
                   "Ensembles of Storms) under Project Options.  ";
    question += m_IsNode ? "It will use the pink and red storms shown on the Peak HGL chart for "
                         : "It will use the pink and red storms shown on the Peak Flow chart for ";
    question += m_Name;
    question += ".\r\n\r\nOK to proceed?";
    if (AfxMessageBox(question, MB_YESNO) != IDYES) return;

    // Set 1 fills the major choices and any other value the minor ones, matching the wording of
    // the question above.
    int* entries = g_RunStormSet == 1 ? g_MajorEnsembleStorms : g_MinorEnsembleStorms;
    // Earlier choices are wiped before the new ones are written, so entries beyond the marked
    // storms read -1. With no storm list the whole array stays at -1.
    std::fill(entries, entries + kRunStormChoices, -1);
    if (!g_EnsembleStormList) return;
    int written = 0;
    int index = 0;
    for (CStorm* storm : *g_EnsembleStormList) {
        if (written >= kRunStormChoices) break;
        // An entry is the storm's position in the ensemble list, counted from 0. Marked storms at
        // positions 2 and 5 give entries 2 and 5. Null or unmarked storms write nothing but still
        // advance the index, which keeps it in step with the list.
        if (HasMarkedStorm(storm)) entries[written++] = index;
        ++index;
    }
}

// Asks for a catchment flow first and falls back on the link's peak flow for the displayed storm.
// An element that is neither, a link without results, or a storm index outside the result count
// gives 0.
float cadshape::DisplayedPeakFlow() const
{
    float catchmentFlow = 0.0f;
    if (GetCatchmentPeakFlow(*this, g_DisplayedStormIndex, catchmentFlow)) return catchmentFlow;
    const auto* link = dynamic_cast<const CConveyance*>(this);
    if (!link || !link->m_PeakFlow || g_DisplayedStormIndex < 0 || g_DisplayedStormIndex >= link->m_ResultCount)
        return 0.0f;
    return link->m_PeakFlow[g_DisplayedStormIndex];
}

// ---------------------------------------------------------------------------------------------
// Working copies

void cadshape::DeleteWorkingCopies()
{
    m_WorkingCopies.clear();
    ForgetWorkingCopyResults();
}

// Makes all copies at once. AddWorkingCopy drops a null copy, so an element whose MakeWorkingCopy
// returns null ends with none, and GetWorkingCopyCount can be lower than the count asked for.
void cadshape::CreateWorkingCopies(int count)
{
    DeleteWorkingCopies();
    if (count <= 0) return;
    BeginWorkingCopies(count);
    for (int i = 0; i < count; ++i) AddWorkingCopy(MakeWorkingCopy(count));
}

std::unique_ptr<cadshape> cadshape::MakeWorkingCopy(int) const { return nullptr; }

void cadshape::BeginWorkingCopies(int) {}

void cadshape::ForgetWorkingCopyResults() {}

void cadshape::MergeWorkingCopyResults(int) {}

// A separate pass over the copies, leaving out slots that hold none, so LinkWorkingCopy can count
// on copy k being there.
void cadshape::LinkWorkingCopies()
{
    for (int k = 0; k < GetWorkingCopyCount(); ++k)
        if (GetWorkingCopy(k)) LinkWorkingCopy(k);
}

void cadshape::LinkWorkingCopy(int) {}

// The other way of making copies: it reserves empty slots, which CreateWorkingCopy and
// DeleteWorkingCopy then fill and empty one at a time. Here k stays fixed to its slot, and a slot
// may be null.
void cadshape::OpenWorkingCopySlots(int count)
{
    DeleteWorkingCopies();
    if (count <= 0) return;
    BeginWorkingCopies(count);
    m_WorkingCopies.resize(static_cast<std::size_t>(count));
}

void cadshape::CreateWorkingCopy(int k)
{
    if (k < 0 || k >= GetWorkingCopyCount()) return;
    std::unique_ptr<cadshape> copy = MakeWorkingCopy(GetWorkingCopyCount());
    if (copy) copy->m_Master = this;
    // The assignment frees a copy already in the slot. A null from MakeWorkingCopy leaves the slot
    // empty.
    m_WorkingCopies[static_cast<std::size_t>(k)] = std::move(copy);
}

void cadshape::DeleteWorkingCopy(int k)
{
    if (k >= 0 && k < GetWorkingCopyCount()) m_WorkingCopies[static_cast<std::size_t>(k)].reset();
}

// Frees the copies but, unlike DeleteWorkingCopies, does not call ForgetWorkingCopyResults, so
// whatever the element gathered from them is kept.
void cadshape::CloseWorkingCopySlots() { m_WorkingCopies.clear(); }

cadshape* cadshape::GetWorkingCopy(int k) const
{
    if (k < 0 || k >= GetWorkingCopyCount()) return nullptr;
    return m_WorkingCopies[static_cast<std::size_t>(k)].get();
}

// Takes ownership. The copy points back to this element through m_Master, so it must not outlive
// it.
void cadshape::AddWorkingCopy(std::unique_ptr<cadshape> copy)
{
    if (!copy) return;
    copy->m_Master = this;
    m_WorkingCopies.push_back(std::move(copy));
}

// ---------------------------------------------------------------------------------------------
// Operations with nothing to do in the base

void cadshape::AddToHydraulicModel(int, UnsteadyNetworkData&, UnsteadyModelCounters&) {}

bool cadshape::GetInfoText(std::string&, std::string&) { return false; }

void cadshape::DrawNodeMarker(CPluvixView*, CDC*) {}

void cadshape::SetEndPoints(CDC*, CPoint, CPoint) {}

void cadshape::Draw(CPluvixView*, CDC*) {}

void cadshape::DragVertex(CDC*, CPoint, CPoint, PolyPoint*) {}

void cadshape::DragGrip(CDC*, CPoint, CPoint) {}

// The output pointer is cleared even though nothing is found, so a caller cannot go on using an
// old vertex.
bool cadshape::FindVertexAt(CPoint, PolyPoint*& vertex)
{
    vertex = nullptr;
    return false;
}

int cadshape::PickGrip(CPoint) { return 0; }

void cadshape::PlaceLabel(CDC*) {}

bool cadshape::EditData(CPluvixView*) { return false; }

void cadshape::AddVertex(CPoint) {}

void cadshape::ValidateData() {}

void cadshape::WriteDxf(CVessaDoc*, std::FILE*, const std::string&) {}

void cadshape::WriteDxfLabel(CVessaDoc*, std::FILE* file, const std::string& textHeight, int option,
                             const std::string& layer)
{
    if (!file) return;
    bool wanted = false;
    if (IsLinkKind(m_Kind)) {
        // Under option 0 a pipe is labelled if it has a pipe type, other links if they have a
        // name. Option 3 asks any link for a name, while options 1 and 2 take it as it is. Nodes
        // need a name under option 0, are taken under option 1 and are left out otherwise; other
        // kinds get no label.
        if (option == 0 && m_Kind == kKindPipe)
            wanted = static_cast<CPipe*>(this)->GetPipeType() != nullptr;
        else if (option == 0 || option == 3)
            wanted = !m_Name.empty();
        else
            wanted = option == 1 || option == 2;
    } else if (IsNodeKind(m_Kind)) {
        wanted = option == 0 ? !m_Name.empty() : option == 1;
    }
    if (!wanted) return;

    std::string line1, line2;
    COLORREF colour = RGB(255, 255, 255);
    GetLabelText(line1, line2, colour);
    // A sag pit is written with its second label line, everything else with the first. The cast is
    // valid only because the kind is tested before it.
    const bool sagPit = m_Kind == kKindPit && static_cast<CPit*>(this)->m_PitKind == CPit::kSag;
    const std::string& text = sagPit ? line2 : line1;
    if (text.empty()) return;

    const double height = std::atof(textHeight.c_str());
    // Undoes the plan's offset and scale to get drawing coordinates, with y turned over because it
    // grows the other way. With offset 100, scale 2, origin 500, position 300 and label offset 20,
    // x is (300 - 100 + 20) / 2 + 500 = 610. The last term of y lowers the text by one and a half
    // text heights.
    const double x = (m_X - g_MapOffset + m_LabelOffsetX) / g_MapScale + g_MapOriginX;
    const double y = (g_MapOffset - m_Y - m_LabelOffsetY) / g_MapScale + g_MapOriginY - 1.5 * height;
    // The counter advances only for labels that are really written, which gives each of them its
    // own handle, printed in hexadecimal.
    const unsigned handle = static_cast<unsigned>(g_DxfHandleCounter++);
    std::fputs(Format("  0\nTEXT\n  5\n%X\n  8\n%s_TEXT\n 62\n     7\n", handle, layer.c_str()).c_str(), file);
    std::fputs(Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x, y).c_str(), file);
    std::fputs(Format(" 40\n%s\n  1\n%s\n", "0.0", text.c_str()).c_str(), file);
}

void cadshape::UpdateEndPoints() {}

void cadshape::PassFlowToOutlet(float&, double, int, int) {}

void cadshape::PrepareForRun(CStorm*) {}

// There are no nodes to detach in the base, so the element's completeness is returned unchanged.
int cadshape::DetachNode(Node*) { return m_DataComplete; }

void cadshape::GetLabelText(std::string&, std::string&, COLORREF&) {}

void cadshape::WriteShapefileRecord(SHPHandle, DBFHandle, int) {}

void cadshape::WriteMifRecord(std::FILE*, std::FILE*) {}

void cadshape::SaveConnections() {}

bool cadshape::ConnectionsChanged() { return false; }

bool cadshape::CheckFlowOscillation() { return false; }

// ---------------------------------------------------------------------------------------------
// Copying

void cadshape::CopyFrom(const cadshape* other)
{
    if (!other || other == this) return;
    m_Kind = other->m_Kind;
    m_OwnPrintoutLevel = other->m_OwnPrintoutLevel;
    m_PrintoutLevel = other->m_PrintoutLevel;
    m_LabelSide = other->m_LabelSide;
    m_InView = other->m_InView;
    m_Name = other->m_Name;
    m_Comments = other->m_Comments;
    m_DataComplete = other->m_DataComplete;
    m_LabelOffsetX = other->m_LabelOffsetX;
    m_LabelOffsetY = other->m_LabelOffsetY;
    m_X = other->m_X;
    m_Y = other->m_Y;
    m_Selected = other->m_Selected;
}

// ---------------------------------------------------------------------------------------------
// Position

float cadshape::DistanceSquaredTo(double x, double y)
{
    const double dx = x - m_X;
    const double dy = y - m_Y;
    return static_cast<float>(dx * dx + dy * dy);
}

void cadshape::MoveBy(double dx, double dy)
{
    m_X += dx;
    m_Y += dy;
}

void cadshape::ScaleBy(double factor)
{
    m_X *= factor;
    m_Y *= factor;
}

// Only widens the box. The caller must start it from a real point or from reversed extremes, or
// the starting values stay in the result.
void cadshape::ExtendBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    minX = std::min(minX, m_X);
    minY = std::min(minY, m_Y);
    maxX = std::max(maxX, m_X);
    maxY = std::max(maxY, m_Y);
}

void cadshape::UpdateVisibility(const CRect& viewRect)
{
    // The margins of 64 and 48 keep an element just outside the view counted as visible, since its
    // label or symbol can still reach in. With the left edge at 0, an x of -64 is in view and -65
    // is not.
    const bool inX = viewRect.left - 64 <= m_X && m_X <= viewRect.right + 64;
    const bool inY = viewRect.top - 48 <= m_Y && m_Y <= viewRect.bottom + 48;
    m_InView = (inX && inY) ? 1 : 0;
}

void cadshape::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                             CVessaDoc* document)
{
    RotatePointAbout(m_X, m_Y, centreX, centreY, dx, dy, angle);
    if (!document) return;
    CSize& size = document->m_DrawingSize;
    // The drawing only ever grows, keeping 50 units beyond the element. An m_X of 1990.7 asks for
    // a width of at least 2040. Without a document only the position changes.
    size.cx = std::max(size.cx, static_cast<int>(m_X + 50.0));
    size.cy = std::max(size.cy, static_cast<int>(m_Y + 50.0));
}

// Shifts first, then turns the shifted point about the centre, which is not moved by dx and dy.
// Point (8, 0) with dx 2, centre (0, 0) and a quarter turn goes to (10, 0) and then to (0, 10). A
// point on the centre has radius 0 and stays there.
void RotatePointAbout(double& x, double& y, double centreX, double centreY, double dx, double dy, double angle)
{
    x += dx;
    y += dy;
    // Radius and direction are both taken before x changes; working out either after the x line
    // would bend the turn.
    const double r = std::hypot(x - centreX, y - centreY);
    const double h = std::atan2(y - centreY, x - centreX);
    x += r * (std::cos(h + angle) - std::cos(h));
    y += r * (std::sin(h + angle) - std::sin(h));
}

// Deselect must come first, because it removes the handles at the position still held in m_X and
// m_Y. Draw then runs once at the old place and once at the new, which suits drawing that undoes
// itself when repeated.
void cadshape::MoveTo(CPluvixView* view, CDC* dc, CPoint point)
{
    Deselect(dc);
    Draw(view, dc);
    m_X = point.x;
    m_Y = point.y;
    Draw(view, dc);
}

// ---------------------------------------------------------------------------------------------
// Selection

void cadshape::Select(CDC* dc)
{
    // Without this test a second call would invert the handles again and so wipe them while the
    // element still counts as selected.
    if (m_Selected) return;
    DrawSelectionHandles(dc);
    m_Selected = 1;
}

void cadshape::Deselect(CDC* dc)
{
    if (!m_Selected) return;
    DrawSelectionHandles(dc);
    m_Selected = 0;
}

// Inverts four squares, 4 units wide, lying 9 to 13 units from the position. Drawing them again at
// the same position restores the screen. With a null context nothing is drawn, yet Select and
// Deselect still change the flag.
void cadshape::DrawSelectionHandles(CDC* dc)
{
    if (!dc) return;
    CGdiObject* oldBrush = dc->SelectStockObject(BLACK_BRUSH);
    const int oldRop = dc->SetROP2(R2_NOT);
    const double x = m_X;
    const double y = m_Y;
    auto square = [dc](double left, double top, double right, double bottom) {
        dc->Rectangle(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                      static_cast<int>(bottom));
    };
    square(x - 13, y - 13, x - 9, y - 9);
    square(x + 9, y - 13, x + 13, y - 9);
    square(x - 13, y + 9, x - 9, y + 13);
    square(x + 9, y + 9, x + 13, y + 13);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
}

// Compares pointers, not names, so another storm object of the same name does not count as marked.
bool cadshape::HasMarkedStorm(const CStorm* storm) const
{
    return storm && m_MarkedStorms.Find(storm) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Labels

cadshape::LabelBox cadshape::MeasureLabel(CDC& dc)
{
    LabelBox box;
    box.colour = RGB(255, 255, 255);
    GetLabelText(box.line1, box.line2, box.colour);
    box.line1 = CutLabelLine(box.line1);
    box.line2 = CutLabelLine(box.line2);
    const CSize first = dc.GetTextExtent(box.line1);
    // An empty second line adds nothing to the width (most labels have one line).
    const int secondWidth = box.line2.empty() ? 0 : dc.GetTextExtent(box.line2).cx;
    // The box takes the wider line: widths of 60 and 80 give 80.
    box.width = std::max(first.cx, secondWidth);
    box.lineHeight = first.cy;
    box.height = 2 * first.cy;
    return box;
}

// Keeps one image per element and returns it as long as text, colour, font description and class
// of device context are unchanged, which saves measuring and writing at each redraw. The reference
// is good only until a later call replaces the image.
cadshape::LabelImage& cadshape::PrepareLabelImage(CDC& dc, CDC& memory)
{
    CFont* font = ScreenLabelFont();
    const LOGFONT description = font->IsCreated() ? font->GetDescription() : LOGFONT();
    LabelBox box;
    box.colour = RGB(255, 255, 255);
    GetLabelText(box.line1, box.line2, box.colour);
    box.line1 = CutLabelLine(box.line1);
    box.line2 = CutLabelLine(box.line2);
    const std::type_info* device = &typeid(dc);
    // The font is compared by its description, not its address, so a shared font recreated at
    // another size under the same pointer still causes a new image.
    if (m_LabelImage && m_LabelImage->device == device && m_LabelImage->box.line1 == box.line1 &&
        m_LabelImage->box.line2 == box.line2 && m_LabelImage->box.colour == box.colour &&
        m_LabelImage->font == description)
        return *m_LabelImage;

    auto image = std::make_unique<LabelImage>();
    image->font = description;
    image->device = device;
    CFont* oldFont = memory.SelectObject(font);
    image->box = MeasureLabel(memory);
    if (oldFont) memory.SelectObject(oldFont);
    // Only the measuring is done here. DrawLabel sees the false flag and has WriteLabelImage fill
    // in the pixels.
    image->written = false;
    m_LabelImage = std::move(image);
    return *m_LabelImage;
}

void cadshape::WriteLabelImage(CDC& dc, CDC& memory, LabelImage& image)
{
    // Set before anything can fail, so an empty label or a bitmap that cannot be created is not
    // tried again at each redraw.
    image.written = true;
    const LabelBox& box = image.box;
    if (box.width <= 0 || box.height <= 0 || !image.bitmap.CreateCompatibleBitmap(&dc, box.width, box.height))
        return;
    CFont* oldFont = memory.SelectObject(ScreenLabelFont());
    CBitmap* oldBitmap = memory.SelectObject(&image.bitmap);
    // The background must be pure black: exclusive-or with 0 leaves the plan's pixels as they are,
    // so only the letters show.
    memory.FillSolidRect(0, 0, box.width, box.height, RGB(0, 0, 0));
    memory.SetBkColor(RGB(0, 0, 0));
    memory.SetTextColor(box.colour);
    memory.TextOut(0, 0, box.line1);
    // An empty second line writes nothing.
    if (!box.line2.empty()) memory.TextOut(0, box.lineHeight - 1, box.line2);
    if (oldBitmap) memory.SelectObject(oldBitmap);
    if (oldFont) memory.SelectObject(oldFont);
}

CPoint cadshape::LabelPoint(int labelWidth) const
{
    // A link's line is drawn with its ends rounded to whole units (CConveyance::Draw): its label
    // point is rounded the same way, so that a label beside a horizontal line stays beside it
    // wherever a zoom puts the line between whole units. Other elements truncate.
    const double x = m_X + m_LabelOffsetX;
    const double y = m_Y + m_LabelOffsetY;
    const bool link = dynamic_cast<const CConveyance*>(this) != nullptr;
    const int left = link ? static_cast<int>(x + 0.5) : static_cast<int>(x);
    const int top = link ? static_cast<int>(y + 0.5) : static_cast<int>(y);
    // On side 1 the label point is the right-hand end of the text, on side 0 the left-hand end. A
    // point at 200 with a width of 60 starts the text at 140 or at 200.
    return CPoint(left - (m_LabelSide == 1 ? labelWidth : 0), top);
}

// Draws the label, or removes it if it is already there. A sideChange of 0 leaves the offset
// alone, 2 lets the label choose its side, and 1 or -1 mean the caller has just set m_LabelSide to
// 1 or 0 and the offset must follow.
void cadshape::DrawLabel(CDC* dc, int sideChange)
{
    if (!dc) return;
    // An overflow route first puts its label point on its polyline as it now lies.
    if (auto* link = dynamic_cast<CConveyance*>(this)) link->PlaceLabelPoint();
    std::unique_ptr<CDC> memory = dc->CreateCompatibleDC();
    if (!memory) return;
    LabelImage& image = PrepareLabelImage(*dc, *memory);
    const LabelBox& box = image.box;

    switch (sideChange) {
    case 2:
        // The label flips to the other side once it has been dragged across the element.
        if (m_LabelSide == 1 && m_LabelOffsetX - box.width > 0) {
            // Side and offset change together so that the text itself does not jump. With width 60
            // and offset -70 on side 0, the side becomes 1 and the offset -10; the text still
            // starts at -10 - 60 = -70.
            m_LabelSide = 0;
            m_LabelOffsetX -= box.width;
        } else if (m_LabelSide == 0 && m_LabelOffsetX + box.width < 0) {
            m_LabelSide = 1;
            m_LabelOffsetX += box.width;
        }
        break;
    case 1:
        // The label point moves from the left to the right end of the text: offset 5 with width 60
        // becomes 65, and the text still starts at 5. The -1 case does the reverse.
        m_LabelOffsetX += box.width;
        break;
    case -1:
        m_LabelOffsetX -= box.width;
        break;
    default:
        break;
    }

    if (auto* link = dynamic_cast<CConveyance*>(this)) {
        // The arrow is inverted like the handles, so it comes and goes together with the
        // exclusive-or text.
        const int oldRop = dc->SetROP2(R2_NOT);
        link->DrawFlowArrow(dc);
        dc->SetROP2(oldRop);
    }

    // The text is written in the label colour on black (once, while the label stays the same);
    // copied with exclusive-or it shows on the plan and a second copy takes it away again.
    if (!image.written) WriteLabelImage(*dc, *memory, image);
    if (box.width > 0 && box.height > 0 && image.bitmap.IsCreated()) {
        CBitmap bitmap = image.bitmap; // shares the pixels
        CBitmap* oldBitmap = memory->SelectObject(&bitmap);
        const CPoint at = LabelPoint(box.width);
        dc->BitBlt(at.x, at.y, box.width, box.height, memory.get(), 0, 0, SRCINVERT);
        if (oldBitmap) memory->SelectObject(oldBitmap);
    }
}

// Writes the text straight to the device in black, without the image or exclusive-or, since paper
// is written once. The font is built at the print height times the print scale, rounded, so the
// label is measured afresh in it.
void cadshape::PrintLabel(CDC* dc)
{
    if (!dc) return;
    const int height = static_cast<int>(std::lround(g_PrintLabelHeight * g_PrintScale));
    // A plotter gets a font made of strokes, which a pen can draw.
    const bool plotter = dc->GetDeviceCaps(TECHNOLOGY) == DT_PLOTTER;
    CFont font;
    font.CreateFont(height, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, plotter ? "Roman" : "MS Sans Serif");
    CFont* oldFont = dc->SelectObject(&font);
    const LabelBox box = MeasureLabel(*dc);
    const COLORREF oldColour = dc->SetTextColor(RGB(0, 0, 0));
    const CPoint at = LabelPoint(box.width);
    dc->TextOut(at.x, at.y, box.line1);
    dc->TextOut(at.x, at.y + box.lineHeight - 1, box.line2);
    dc->SetTextColor(oldColour);
    if (auto* link = dynamic_cast<CConveyance*>(this)) {
        const int oldRop = dc->SetROP2(R2_NOT);
        link->DrawFlowArrow(dc);
        dc->SetROP2(oldRop);
    }
    // The local font must be out of the context before it is destroyed at the end of the method.
    if (oldFont) dc->SelectObject(oldFont);
}

// Without plan-view access or a context there is nothing to measure the text with, so the answer
// is no.
bool cadshape::IsOnLabel(CPluvixView* view, double x, double y)
{
    CPlanViewAccess* access = PlanViewAccess();
    if (!access) return false;
    std::unique_ptr<CDC> dc = access->CreateViewDC(view);
    if (!dc) return false;
    return IsOnLabelIn(*dc, x, y);
}

bool cadshape::IsOnLabelIn(CDC& dc, double x, double y)
{
    // The extent depends on the selected font, so it has to be the one the label is drawn with on
    // the screen.
    CFont* oldFont = dc.SelectObject(ScreenLabelFont());
    std::string line1;
    std::string line2;
    COLORREF colour = RGB(255, 255, 255);
    GetLabelText(line1, line2, colour);
    const CSize extent = dc.GetTextExtent(CutLabelLine(line1));
    if (oldFont) dc.SelectObject(oldFont);

    const int left = static_cast<int>(m_LabelOffsetX + m_X);
    const int top = static_cast<int>(m_Y + m_LabelOffsetY);
    // Matches the side rule of LabelPoint: with the point at 200 and a width of 60, side 0 covers
    // 200 to 260 and side 1 covers 140 to 200. Points exactly on an edge do not count.
    const double boxLeft = m_LabelSide == 0 ? left : left - extent.cx;
    const double boxRight = m_LabelSide == 0 ? left + extent.cx : left;
    const double boxBottom = top + (line2.empty() ? extent.cy : 2 * extent.cy);
    return boxLeft < x && x < boxRight && top < y && y < boxBottom;
}

void cadshape::MoveLabel(CDC* dc, CPoint from, CPoint to)
{
    // Removes the label from its old place and so has to run before the offsets change. It relies
    // on the label being on the screen at that moment; otherwise it would leave a stray one there.
    DrawLabel(dc, 0);
    m_LabelOffsetX += to.x - from.x;
    m_LabelOffsetY += to.y - from.y;
    int sideChange = 2;
    double lineX = 0.0;
    if (m_IsLink && LinkLineXAtLabel(lineX)) {
        const int oldSide = m_LabelSide;
        const double labelX = m_X + m_LabelOffsetX;
        // Text to the left of the line when the line lies to the right of the label point.
        m_LabelSide = lineX > labelX ? 1 : 0;
        // The change is passed on only if the side really differs, because DrawLabel then shifts
        // the offset by a whole text width. Elements without a line keep the value 2 and flip by
        // their own offset.
        sideChange = m_LabelSide == oldSide ? 0 : (m_LabelSide == 1 ? 1 : -1);
    }
    DrawLabel(dc, sideChange);
}

// Finds x on the straight line through the link's ends at the label's height. From (0, 0) to (100,
// 200) a label at y 50 gives 50 * 100 / 200 = 25. A height beyond the ends is not held back: y 300
// gives 150.
bool cadshape::LinkLineXAtLabel(double& lineX) const
{
    const auto* link = dynamic_cast<const CConveyance*>(this);
    if (!link) return false;
    const double labelY = m_Y + m_LabelOffsetY;
    const double dy = link->m_EndY - link->m_StartY;
    // A level link has no x at the label's height: its mid-point stands for the line.
    lineX = dy == 0.0 ? m_X : link->m_StartX + (labelY - link->m_StartY) * (link->m_EndX - link->m_StartX) / dy;
    return true;
}

void cadshape::PrintShape(CPluvixView* view, CDC* dc) { Draw(view, dc); }

// Setting the name here keeps it within the length limit; Serialize uses it too, so an overlong
// name in a file is cut on loading.
void cadshape::SetName(std::string_view name) { m_Name = CutToCharacters(name, kMaxElementNameLength); }

// Returns the access that was in place before, so a caller can put it back afterwards.
CPlanViewAccess* InstallPlanViewAccess(CPlanViewAccess* access)
{
    return std::exchange(s_PlanViewAccess, access);
}

CPlanViewAccess* PlanViewAccess() { return s_PlanViewAccess; }

// ---------------------------------------------------------------------------------------------
// Printout level of detail

void cadshape::EditPrintoutDetail()
{
    // The dialog works on a copy, so anything but OK leaves the element as it was.
    CPrintoutDetailData data;
    data.m_Mode = m_OwnPrintoutLevel;
    data.m_Level = m_PrintoutLevel;
    if (DialogService().RunDialog("CPrintoutDetailDlg", data) != IDOK) return;
    m_OwnPrintoutLevel = data.m_Mode;
    m_PrintoutLevel = data.m_Level;
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

int CountOverflowRoutes(const CSafePtrList<cadshape>& list)
{
    int count = 0;
    for (cadshape* element : list)
        if (element && element->m_Kind == kKindOverflowRoute) ++count;
    return count;
}

bool CheckRequiredFields(std::string& report, const ImportRow& row, std::span<const int> cellNumbers)
{
    // At most the first 15 numbers are looked at. A 0 is skipped, so cell 0, whose text heads the
    // message, cannot itself be required. The first empty cell ends the check and replaces the
    // report, which stays untouched when nothing is lacking.
    for (const int cell : cellNumbers.first(std::min<std::size_t>(cellNumbers.size(), 15))) {
        if (cell == 0) continue;
        if (row.IsCellEmpty(cell)) {
            report = Format("%s Data is incomplete\r\n", row.Cell(0).c_str());
            return false;
        }
    }
    return true;
}

// Field and text belong together only by their place in the two lists, so both must be in the same
// order. Both positions advance even when an entry is null, and the shorter list ends the writing.
void cadshape::WriteCarriedOverAttributes(DBFHandle attributes, int record, int fieldList) const
{
    if (!g_ShapeList || fieldList < 0 || fieldList >= shapelist::kAttributeFieldLists) return;
    const auto& fields = g_ShapeList->m_AttributeFields[static_cast<std::size_t>(fieldList)];
    POSITION fieldPos = fields.GetHeadPosition();
    POSITION textPos = m_ImportedAttributes.GetHeadPosition();
    while (fieldPos && textPos) {
        const CDBField* field = fields.GetNext(fieldPos);
        const std::string* text = m_ImportedAttributes.GetNext(textPos);
        if (field && text) field->WriteValue(attributes, record, text->c_str(), nullptr, nullptr);
    }
}

// With no access or no history for the view the step is simply not recorded, and the change itself
// still stands.
void RecordDataChangeStep(CPluvixView* view, cadshape* element)
{
    CPlanViewAccess* access = PlanViewAccess();
    if (CUndoHistory* history = access ? access->GetUndoHistory(view) : nullptr)
        history->RecordStep(element, CUndoHistory::kEditData);
}

// Takes over the earlier state of the element and hands it to the history. If there is no history,
// that state is freed on return.
void RecordDataChangeStep(CPluvixView* view, cadshape* element, std::unique_ptr<cadshape> dataBeforeChange)
{
    CPlanViewAccess* access = PlanViewAccess();
    if (CUndoHistory* history = access ? access->GetUndoHistory(view) : nullptr)
        history->RecordDataChange(element, std::move(dataBeforeChange));
}
