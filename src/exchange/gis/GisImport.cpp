/*
 * Asks for a file of the set, matches imported points to nodes and pipes by squared distance, and
 * puts the project back when an import is refused. An ImportRollback has to be built before the
 * first change, since its constructor takes the copies of the project and header. New routes wait
 * in its own list until AddRoutesToNetwork moves them into the network. Refuse deletes the waiting
 * routes and restores the copies, and the destructor deletes routes still waiting.
 */
#include "exchange/gis/GisImport.h"

#include "app/ImportedNumbers.h"
#include "app/MapTransform.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <cstring>
#include <optional>

namespace gisimport {

const char* const kNodesHeading = "Some nodes were not imported because the following data contains error(s):\r\n\r\n";
const char* const kPipesHeading = "Some pipes were not imported because the following data contains error(s):\r\n\r\n";
const char* const kSurveyHeading =
    "Some survey data were not imported because the following data contains error(s):\r\n\r\n";
const char* const kServicesHeading =
    "Some services were not imported because the following data contains error(s):\r\n\r\n";
const char* const kCatchmentsHeading =
    "Some catchments were not imported because the following data contains error(s):\r\n\r\n";
const char* const kRoutesHeading =
    "Some overflow routes were not imported because the following data contains error(s):\r\n\r\n";

std::optional<std::string> AskForSetFile(const char* intro, const char* filter, const char* extension)
{
    if (AfxMessageBox(intro, MB_YESNO) != IDYES) return std::nullopt;
    FileChoice choice;
    choice.open = true;
    choice.filter = filter;
    choice.defaultExtension = extension;
    choice.initialPath = std::string("*.") + extension;
    return FileDialogService().ChooseFile(choice);
}

cadshape* SnapToNode(double x, double y, float limit)
{
    cadshape* node = g_ShapeList->FindNearest(x, y, shapelist::kNearestNodesOnly);
    // The limit is squared, so 100 accepts points less than 10 units away and refuses one at
    // exactly 10. The negated comparison refuses a NaN distance too.
    if (!node || !node->m_IsNode || !(node->DistanceSquaredTo(x, y) < limit)) return nullptr;
    return node;
}

CPipe* SnapToPipe(double findX, double findY, double x, double y)
{
    cadshape* element = g_ShapeList->FindNearest(findX, findY, kKindPipe);
    if (!element || element->m_Kind != kKindPipe || !(element->DistanceSquaredTo(x, y) < kLinkEndSnap)) return nullptr;
    return dynamic_cast<CPipe*>(element);
}

std::string NodeName(const cadshape& node) { return std::string(KeepFirstCharacters(node.GetName(), 40)); }

std::optional<double> CoordinateOutOfRange(double x, double y, bool toDrawing)
{
    if (!IsImportableNumber(x)) return x;
    if (!IsImportableNumber(y)) return y;
    if (!toDrawing) return std::nullopt;
    double drawingX = x;
    double drawingY = y;
    MapToDrawing(drawingX, drawingY);
    // The transformed value is tested but the map coordinate is returned, because that is the
    // number the person can find in the file.
    if (!IsImportableNumber(drawingX)) return x;
    if (!IsImportableNumber(drawingY)) return y;
    return std::nullopt;
}

void ShowLayerReport(const std::string& report, const char* heading)
{
    if (report.size() > std::strlen(heading) + 6) ShowReportDialog(report, "Errors");
}

void ShiftCatchmentPercentages(ImportRow& row)
{
    if (!g_DefaultHydrologicalModel) return;
    if (g_DefaultHydrologicalModel->m_Type != 0 && g_DefaultHydrologicalModel->m_Type != 4) return;
    const std::string paved = row.Cell(3);
    // The cells move from the right so that none is lost: 60, 30 and 10 in cells 3 to 5 become 0,
    // 60 and 30. ReadRationalCells then sees no roof, 60 percent impervious and 30 percent
    // grassed.
    row.SetCell(5, row.Cell(4));
    row.SetCell(4, paved);
    row.SetCell(3, "0");
}

void AttachPipePoint(PipePoint kind, double x, double y, double findOffset, float level, float height,
                     std::string& report)
{
    CPipe* pipe = SnapToPipe(x + findOffset, y + findOffset, x, y);
    float chainage = 0.0f;
    // A pipe that is near but gives no chainage for the point is reported just like a missing
    // pipe.
    if (!pipe || !pipe->ComputeChainageAtPoint(x, y, chainage)) {
        report += Format(kind == PipePoint::Survey ? "Survey Data at (%g, %g) ignored. No pipe there.\r\n"
                                                   : "Services Data at (%g, %g) ignored. No pipe there.\r\n",
                         x, y);
        return;
    }
    if (kind == PipePoint::Survey) {
        pipe->m_SurveyChainages.push_back(chainage);
        pipe->m_SurveyLevels.push_back(level);
    } else {
        // The three lists run in parallel, so each crossing adds one entry to all of them.
        pipe->m_ServiceChainages.push_back(chainage);
        pipe->m_ServiceLevels.push_back(level);
        pipe->m_ServiceHeights.push_back(height);
    }
}

ImportRollback::ImportRollback(CVessaDoc& document)
    : m_Document(document), m_Before(document.KeepProjectCopy()), m_MapInfoHeader(document.m_MapInfoHeader)
{
}

ImportRollback::~ImportRollback() { DeleteRoutes(); }

void ImportRollback::DeleteRoutes()
{
    // A route leaves the list before it is deleted, so the list does not keep a pointer to freed
    // memory.
    while (cadshape* route = m_Routes.GetHead()) {
        m_Routes.RemoveShape(route);
        delete route;
    }
}

unsigned ImportRollback::Refuse(const std::string& message)
{
    // Waiting routes point at nodes of the current network, so they go before the restore can
    // replace those nodes.
    DeleteRoutes();
    m_Document.RestoreProjectCopy(m_Before);
    m_Document.m_MapInfoHeader = m_MapInfoHeader;
    g_LoadAborted = 0;
    if (!message.empty()) AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return 0;
}

void ImportRollback::AddRoutesToNetwork() { AddCollectedRoutesToNetwork(m_Routes); }

} // namespace gisimport
