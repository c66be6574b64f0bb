#pragma once
// What the shapefile and MapInfo set imports share: snapping imported points to the nodes and pipes
// of the network, the per-layer reports, the survey points and service crossings attached to pipes,
// the new overflow routes given their polylines, and the project put back whole when an import fails.

#include "model/Shapelist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class cadshape;
class CPipe;
class CVessaDoc;
class ImportRow;

namespace gisimport {

// The question that opens a set import (Yes/No) and the choice of one of the set's files (initial
// name "*." + extension); empty when the person declines either.
std::optional<std::string> AskForSetFile(const char* intro, const char* filter, const char* extension);

// Squared drawing distances within which an imported point belongs to an element.
inline constexpr float kLinkEndSnap = 100.0f;     // link ends (nodes), survey and service points (pipes)
inline constexpr float kCatchmentSnap = 350.0f;   // a sub-catchment's node

// The node nearest to the point (drawing units) when it lies within the squared distance given.
cadshape* SnapToNode(double x, double y, float limit);
// The pipe nearest to (findX, findY) when (x, y) lies within kLinkEndSnap of it.
CPipe* SnapToPipe(double findX, double findY, double x, double y);
// The name of a node as a row cell takes it (at most 40 characters).
std::string NodeName(const cadshape& node);

// A position read from a set, in map coordinates: the number its file is refused for when a coordinate
// is not finite or lies beyond the range of imported numbers, or (with toDrawing) when the drawing
// position the project's map transform gives it would; empty when the position can be placed.
std::optional<double> CoordinateOutOfRange(double x, double y, bool toDrawing);

// The headings the report of each layer starts with.
extern const char* const kNodesHeading;
extern const char* const kPipesHeading;
extern const char* const kSurveyHeading;
extern const char* const kServicesHeading;
extern const char* const kCatchmentsHeading;
extern const char* const kRoutesHeading;
// Shows the layer's report (caption "Errors") when it holds more than its heading and six characters.
void ShowLayerReport(const std::string& report, const char* heading);

// With an Extended Rational Method or Rational Method default model (type codes 0 and 4) the sub-catchment row's
// paved, grassed and supplementary percentages move one cell on and cell 3 becomes "0".
void ShiftCatchmentPercentages(ImportRow& row);

// A surveyed ground point or a service crossing at (x, y), drawing units, joined to the pipe it lies
// on; the pipe is looked for from the point moved by findOffset in x and y. A point off every pipe is
// reported ("Survey Data at (%g, %g) ignored. No pipe there." or the same for services).
enum class PipePoint { Survey, Service };
void AttachPipePoint(PipePoint kind, double x, double y, double findOffset, float level, float height,
                     std::string& report);

// The state of an import that puts the project back when it fails: the project and its MapInfo
// header as they were, and the new overflow routes, kept apart until they have a polyline.
class ImportRollback {
public:
    explicit ImportRollback(CVessaDoc& document);
    ~ImportRollback();
    ImportRollback(const ImportRollback&) = delete;
    ImportRollback& operator=(const ImportRollback&) = delete;

    shapelist& Routes() { return m_Routes; }
    // Deletes the routes not yet added, restores the project, clears the load stop and shows the
    // message (when not empty). Returns 0, the view update of an import that did nothing.
    unsigned Refuse(const std::string& message);
    // The routes take a first vertex at their upstream node, label offset (5, 0) and the default
    // polyline, stand at the middle of its first segment and join the network.
    void AddRoutesToNetwork();

private:
    void DeleteRoutes();
    CVessaDoc& m_Document;
    std::vector<std::uint8_t> m_Before;
    std::string m_MapInfoHeader;
    shapelist m_Routes;
};

} // namespace gisimport
