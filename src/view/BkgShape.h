#pragma once
// The background drawing under the network: property boundaries, kerbs, contours and street names
// from a CAD drawing or a GIS import. It is no part of the hydraulic model, only a flat list of
// simple shapes (arcs and circles, lines, poly-lines and texts) in g_BackgroundShapes, drawn before
// the network in the one colour g_BackgroundColour, zoomed and moved with the network, stored in the
// project file and written back to DXF.
//
// A shape made by the DXF reader is in map units (its needs-conversion flag is 1) until the reader
// converts it once with ConvertFromMapCoordinates; a shape read from a project file is already in
// drawing units (flag 0). Drawing units have x to the right and y downwards.

#include "platform/RuntimeClass.h"
#include "platform/Services.h"

#include <cstdio>
#include <string>
#include <vector>

class CArchive;
class CDC;
class CVessaDoc;

class CBkgShape : public CObject {
    DECLARE_SERIAL(CBkgShape)

public:
    CBkgShape() = default;
    ~CBkgShape() override = default;

    // Operations in slot order. The base does nothing (it stores nothing and is outside every
    // rectangle).
    void Serialize(CArchive& ar) override;
    virtual void Draw(CDC* dc);
    // Zoom: the coordinates (and, where the kind says so, the line width or text height) × factor.
    virtual void ScaleBy(double factor);
    // Sets the visible flag from the rectangle in drawing units.
    virtual void UpdateVisibility(int left, int top, int right, int bottom);
    // Map to drawing units: x' = (x - originX) × scale + offset, y' = (originY - y) × scale + offset.
    virtual void MapCoordinates(double offset, double scale, double originX, double originY);
    // Writes the shape's DXF entities on the layer (map units), each with the next DXF handle.
    virtual void WriteDxf(std::FILE* file, const std::string& layer);
    virtual bool IsOutsideRect(double left, double top, double right, double bottom);
    virtual void MoveBy(double dx, double dy);
    // Shifts every stored point by (dx, dy), turns it about (centreX, centreY) by angle (radians)
    // and widens the document's drawing size to hold the points that count for the extent
    // (with a margin of 50).
    virtual void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                               CVessaDoc* document);
    // While the needs-conversion flag is set: MapCoordinates with the project's map transform. The
    // flag itself is left as it is.
    virtual void ConvertFromMapCoordinates();

    int m_NeedsConversion = 1;   // 1 while the coordinates are in map units
    int m_Visible = 1;

protected:
    // Shift and turn of one point, and the widening of the drawing size by it, as MoveAndRotate
    // does them.
    static void MoveAndRotatePoint(double& x, double& y, double centreX, double centreY, double dx, double dy,
                                   double angle);
    static void WidenDrawingSize(CVessaDoc* document, double x, double y);
};

// An arc of the ellipse in a bounding box, from the ray through the start point to the ray through
// the end point; a circle when the start and end points are the same point.
class CBkgArc : public CBkgShape {
    DECLARE_SERIAL(CBkgArc)

public:
    CBkgArc() = default;
    // The DXF reader gives the box as centre ± radius (first y = centre y - radius).
    CBkgArc(double leftX, double rightX, double firstY, double secondY, double startX, double endX, double startY,
            double endY, float lineWidth);

    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc) override;
    void ScaleBy(double factor) override;
    void UpdateVisibility(int left, int top, int right, int bottom) override;
    void MapCoordinates(double offset, double scale, double originX, double originY) override;
    // A circle (start and end point equal) as one CIRCLE, an arc as one ARC from the angle of the
    // start point to the angle of the end point, counter-clockwise in map units.
    void WriteDxf(std::FILE* file, const std::string& layer) override;
    bool IsOutsideRect(double left, double top, double right, double bottom) override;
    void MoveBy(double dx, double dy) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void ConvertFromMapCoordinates() override;

    float m_LineWidth = 0.0f;
    double m_LeftX = 0.0;
    double m_RightX = 0.0;
    double m_FirstY = 0.0;
    double m_SecondY = 0.0;
    double m_StartX = 0.0;
    double m_EndX = 0.0;
    double m_StartY = 0.0;
    double m_EndY = 0.0;
};

class CBkgLine : public CBkgShape {
    DECLARE_SERIAL(CBkgLine)

public:
    CBkgLine() = default;
    CBkgLine(double x1, double y1, double x2, double y2, float lineWidth);

    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc) override;
    void ScaleBy(double factor) override;
    void UpdateVisibility(int left, int top, int right, int bottom) override;
    void MapCoordinates(double offset, double scale, double originX, double originY) override;
    void WriteDxf(std::FILE* file, const std::string& layer) override;
    bool IsOutsideRect(double left, double top, double right, double bottom) override;
    void MoveBy(double dx, double dy) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void ConvertFromMapCoordinates() override;

    float m_LineWidth = 0.0f;
    double m_X1 = 0.0;
    double m_Y1 = 0.0;
    double m_X2 = 0.0;
    double m_Y2 = 0.0;
};

class CBkgPolyLine : public CBkgShape {
    DECLARE_SERIAL(CBkgPolyLine)

public:
    CBkgPolyLine() = default;

    // Appends a vertex.
    void AddVertex(double x, double y);
    // Number of whole vertices (a lone last coordinate of an odd record forms none).
    int GetVertexCount() const { return static_cast<int>(m_Coordinates.size() / 2); }

    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc) override;
    void ScaleBy(double factor) override;
    void UpdateVisibility(int left, int top, int right, int bottom) override;
    void MapCoordinates(double offset, double scale, double originX, double originY) override;
    void WriteDxf(std::FILE* file, const std::string& layer) override;
    bool IsOutsideRect(double left, double top, double right, double bottom) override;
    void MoveBy(double dx, double dy) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void ConvertFromMapCoordinates() override;

    float m_LineWidth = 0.0f;            // not stored; never changed by zooming
    std::vector<double> m_Coordinates;   // x and y alternately, vertex after vertex

private:
    // True when the bounding box of at least one segment meets the rectangle.
    bool AnySegmentMeets(double left, double top, double right, double bottom) const;
};

class CBkgText : public CBkgShape {
    DECLARE_SERIAL(CBkgText)

public:
    CBkgText() = default;
    // From the DXF reader: the DXF justification codes become text alignments (horizontal 1 centre,
    // 2 right, others left; vertical 1 bottom, 3 top, others baseline) and the angle in radians
    // becomes degrees.
    CBkgText(const std::string& text, double x, double y, double height, int horizontalJustification,
             int verticalJustification, double angleRadians);

    void Serialize(CArchive& ar) override;
    void Draw(CDC* dc) override;
    void ScaleBy(double factor) override;
    void UpdateVisibility(int left, int top, int right, int bottom) override;
    void MapCoordinates(double offset, double scale, double originX, double originY) override;
    // One TEXT at the insertion point, height ÷ g_MapScale, left-aligned, rotated by the angle.
    void WriteDxf(std::FILE* file, const std::string& layer) override;
    bool IsOutsideRect(double left, double top, double right, double bottom) override;
    void MoveBy(double dx, double dy) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void ConvertFromMapCoordinates() override;

    std::string m_Text;
    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Height = 0.0;              // drawing units
    double m_Angle = 0.0;               // degrees, counter-clockwise
    int m_HorizontalAlign = 0;          // TA_LEFT, TA_RIGHT or TA_CENTER
    int m_VerticalAlign = 0;            // TA_TOP, TA_BOTTOM or TA_BASELINE
};

// The project file's background drawing: the class library's object list of the shapes. Reading
// takes place only for files of format version above 1.3 and appends to g_BackgroundShapes; a read
// of more than kManyBackgroundShapes shapes switches the background display off and says so. A
// damaged list leaves g_BackgroundShapes as it was and throws the archive's exception.
inline constexpr int kManyBackgroundShapes = 10000;
inline constexpr const char* kBackgroundSwitchedOffMessage =
    "The background is switched off by default to speed up redrawing.  To see it toggle the Background item "
    "under the View menu";
void SerializeBackgroundShapes(CArchive& ar);

// Deletes every shape of g_BackgroundShapes and empties the list.
void DeleteBackgroundShapes();

// What the "Add to or Replace Existing Background" dialog (CAddReplaceBkgDlg) exchanges: the one
// choice, 0 to replace the existing background, 1 to add to it.
class CAddReplaceBkgData : public CDialogData {
public:
    static constexpr int kReplace = 0;
    static constexpr int kAdd = 1;
    int m_Choice = kReplace;
};

// Before an import adds background shapes to a background that already holds some: asks whether to
// replace them or add to them and, on replace (the default, and whenever the dialog is closed
// without OK), deletes them. Nothing is asked while the background is empty. Returns the choice.
int OfferToReplaceBackground();
