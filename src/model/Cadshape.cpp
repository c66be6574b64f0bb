#include "model/Cadshape.h"

#include "exchange/gis/ImportRow.h"
#include "model/Globals.h"
#include "platform/Archive.h"
#include "view/Globals.h"

#include <cmath>

IMPLEMENT_SERIAL(cadshape, CObject, 0)

namespace {
cadshape::ViewDCProvider& ViewDCProviderSlot()
{
    static cadshape::ViewDCProvider provider;
    return provider;
}
} // namespace

bool IsNodeKind(int kind)
{
    return kind == kKindNode || kind == kKindBridge || kind == kKindCulvert || kind == kKindPit ||
           kind == kKindDetentionBasin || kind == kKindHeadwall;
}

bool IsLinkKind(int kind)
{
    return (kind >= kKindPipe && kind <= kKindOverflowRoute) || kind == kKindCircularChannel ||
           kind == kKindMultiChannel || (kind >= kKindPump && kind <= kKindWeir);
}

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters)
{
    return std::string(KeepFirstCharacters(text, maxCharacters));
}

cadshape::cadshape()
{
    InitialiseDefaults();
}

cadshape::cadshape(CPoint point)
{
    InitialiseDefaults();
    m_X = point.x;
    m_Y = point.y;
}

void cadshape::InitialiseDefaults()
{
    m_Id = g_NextElementId++;
    g_PrintScale = 1.0;
}

cadshape::~cadshape()
{
    DeleteWorkingCopies();
    m_StormSeries.DeleteAllArraysAndClear();
    if (g_CopiedElement == this) g_CopiedElement = nullptr;
    m_ImportedAttributes.DeleteAllAndClear();
}

void cadshape::Serialize(CArchive&) {}
void cadshape::SelectMedianStorms() {}
void cadshape::DeleteWorkingCopies() { m_WorkingCopies.clear(); }
void cadshape::CreateWorkingCopies(int) {}
void cadshape::MergeWorkingCopyResults(int) {}
void cadshape::AddToHydraulicModel(int, UnsteadyNetworkData&, int&, int&, int&, int&, int&, int&, int&, int&, int&,
                                   int&)
{
}
bool cadshape::GetInfoText(std::string&, std::string&) { return false; }
void cadshape::CopyFrom(const cadshape*) {}
void cadshape::DrawNodeMarker(CPluvixView*, CDC*) {}
void cadshape::SetEndPoints(CDC*, CPoint, CPoint) {}
void cadshape::Draw(CPluvixView*, CDC*) {}
void cadshape::PrintShape(CPluvixView* view, CDC* dc) { Draw(view, dc); }
void cadshape::Select(CDC*) {}
void cadshape::Deselect(CDC*) {}
void cadshape::DrawSelectionHandles(CDC*) {}
void cadshape::PrintLabel(CDC*) {}
void cadshape::DragVertex(CDC*, CPoint, CPoint, PolyPoint*) {}
void cadshape::DragGrip(CDC*, CPoint, CPoint) {}
bool cadshape::FindVertexAt(CPoint, PolyPoint*& vertex)
{
    vertex = nullptr;
    return false;
}
int cadshape::PickGrip(CPoint) { return 0; }
void cadshape::MoveLabel(CDC*, CPoint, CPoint) {}
float cadshape::DistanceSquaredTo(double x, double y)
{
    return static_cast<float>((x - m_X) * (x - m_X) + (y - m_Y) * (y - m_Y));
}
bool cadshape::IsOnLabel(CPluvixView*, double, double) { return false; }
void cadshape::MoveBy(double dx, double dy)
{
    m_X += dx;
    m_Y += dy;
}
void cadshape::PlaceLabel(CDC*) {}
bool cadshape::EditData(CPluvixView*) { return false; }
void cadshape::AddVertex(CPoint) {}
void cadshape::ValidateData() {}
void cadshape::WriteDxf(CVessaDoc*, std::FILE*, const std::string&) {}
void cadshape::ScaleBy(double factor)
{
    m_X *= factor;
    m_Y *= factor;
}
void cadshape::UpdateEndPoints() {}
void cadshape::PassFlowToOutlet(float&, double, int, int) {}
void cadshape::PrepareForRun(CStorm*) {}
int cadshape::DetachNode(Node*) { return m_DataComplete; }
void cadshape::ExtendBounds(double&, double&, double&, double&) {}
void cadshape::UpdateVisibility(const CRect&) {}
void cadshape::GetLabelText(std::string&, std::string&, COLORREF&) {}
void cadshape::MoveAndRotate(double, double, double, double, double, CVessaDoc*) {}
void cadshape::WriteShapefileRecord(SHPHandle, DBFHandle, int) {}
void cadshape::WriteMifRecord(std::FILE*, std::FILE*) {}
void cadshape::SaveConnections() {}
bool cadshape::ConnectionsChanged() { return false; }
bool cadshape::CheckFlowOscillation() { return false; }
void cadshape::LinkWorkingCopies() {}

void cadshape::DrawLabel(CDC*, int) {}
void cadshape::MoveTo(CPluvixView*, CDC*, CPoint) {}
bool cadshape::HasMarkedStorm(const CStorm* storm) const { return m_MarkedStorms.Find(storm) != nullptr; }
void cadshape::EditPrintoutDetail() {}

void cadshape::SetName(std::string_view name) { m_Name = CutToCharacters(name, kMaxElementNameLength); }

cadshape* cadshape::GetWorkingCopy(int k) const
{
    if (k < 0 || k >= GetWorkingCopyCount()) return nullptr;
    return m_WorkingCopies[static_cast<std::size_t>(k)].get();
}

void cadshape::AddWorkingCopy(std::unique_ptr<cadshape> copy)
{
    copy->m_Master = this;
    m_WorkingCopies.push_back(std::move(copy));
}

void cadshape::SetViewDCProvider(ViewDCProvider provider) { ViewDCProviderSlot() = std::move(provider); }

cadshape::LabelBox cadshape::MeasureLabel(CDC&) { return {}; }

void RotatePointAbout(double&, double&, double, double, double, double, double) {}

int CountOverflowRoutes(const CSafePtrList<cadshape>& list)
{
    int count = 0;
    for (cadshape* element : list)
        if (element && element->m_Kind == kKindOverflowRoute) ++count;
    return count;
}

bool CheckRequiredFields(std::string&, const ImportRow&, const int*) { return true; }
