#pragma once
// The drawing of a device context with QPainter, shared by the image device context (the screen's
// back buffer and memory bitmaps, QtImageDC.h) and the printer device context (QtPrinterDC.h).
//
// Everything is drawn in device pixels: coordinates go through the mapping first, so lines stay one
// pixel wide, text stays upright unless its font turns it, and arcs go counter-clockwise on the
// device whichever way the mapping's axes point. Nothing is antialiased except text drawn in the
// copying mix modes, so that drawing a line, shape, text or block twice with an exclusive-or mode
// gives back exactly the pixels that were there.
//
// On an image every mix mode and raster operation is a true per-pixel operation. A device without
// raster operations (a printer) draws the exclusive-or and other combining modes as plain copies in
// the pen's colour; R2_NOT, DSTINVERT and InvertRect, which would invert white paper, draw black.
//
// Text follows the mix mode as lines do (the system's own text output ignores it), so that a letter
// drawn into a symbol with R2_NOT is erased by drawing it again, as the symbol's line work is.

#include "platform/DC.h"

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <functional>

class QImage;
class QPaintDevice;

class CQtPainterDC : public CDC {
protected:
    explicit CQtPainterDC(bool supportsRasterOps) : m_RasterOps(supportsRasterOps) {}

    // An active painter on the drawing surface, in device pixels without a transform; null when
    // there is nothing to draw on.
    virtual QPainter* ActivePainter() = 0;
    // Ends the painter so that the surface's pixels can be changed directly.
    virtual void EndPainting() = 0;
    // The image drawn on, or null (printers).
    virtual QImage* TargetImage() = 0;
    // The device fonts are measured for.
    virtual QPaintDevice* MetricsDevice() const = 0;

    // The answers common to both devices; the subclasses give size, resolution and kind.
    int CommonDeviceCaps(int index, int dotsPerInchX, int dotsPerInchY, bool printer) const;

    void DoLine(CPoint from, CPoint to) override;
    void DoPolyline(const CPoint* points, int count) override;
    void DoArc(const CRect& box, CPoint start, CPoint end) override;
    void DoRectangle(const CRect& rect) override;
    void DoEllipse(const CRect& rect) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoFillRect(const CRect& rect, const CBrush& brush) override;
    void DoFillSolidRect(const CRect& rect, COLORREF colour) override;
    void DoInvertRect(const CRect& rect) override;
    bool DoPatBlt(const CRect& rect, std::uint32_t rop) override;
    COLORREF DoSetPixel(CPoint point, COLORREF colour) override;
    COLORREF DoGetPixel(CPoint point) const override;
    void DoTextOut(CPoint point, const std::string& text) override;
    CSize DoGetTextExtent(const std::string& text) const override;
    void DoGetTextMetrics(TEXTMETRIC* metrics) const override;
    bool DoBlt(const CRect& destination, CDC& source, const CRect& sourceRect, std::uint32_t rop) override;
    std::shared_ptr<CBitmapData> DoCreateBitmapData(int width, int height) override;

public:
    // The selected font as the device draws it.
    QFont DeviceFont(bool antialiased) const;

    // Where a text drawn at the point with the selected font, alignment and escapement lands: the
    // transform from the text's own frame (origin at the anchor, unrotated) to device pixels, the
    // box of the text in that frame, and the baseline's start.
    struct TextPlacement {
        QTransform transform;
        QRect box;
        int x = 0;
        int baseline = 0;
    };
    TextPlacement PlaceText(CPoint point, const QFont& font, const QString& text) const;

private:
    using Geometry = std::function<void(QPainter&)>;
    int DevicePenWidth() const;
    bool PenIsStyled() const;
    // Draws a shape whose device pixels lie within the bounds with the selected pen and/or brush
    // and the mix mode.
    void PaintShape(const QRect& bounds, bool usePen, bool useBrush, const Geometry& geometry);
    template <typename Draw>
    void PaintBoxShape(const CRect& rect, Draw draw);
    void DrawPasses(QPainter& painter, int rop, bool usePen, bool useBrush, bool opaqueGaps,
                    const Geometry& geometry) const;
    // Draws in copy mode into a transparent layer and combines the layer's pixels with the image
    // by the mix mode, each pixel once.
    void PaintThroughLayer(const QRect& bounds, int rop, const Geometry& geometry);
    QRect DeviceRect(const CRect& logical) const;
    // One-pixel lines through the points on an image, drawn pixel by pixel (much faster than the
    // painter's raster operations, and with the dash styles and background of the system's thin
    // pens); false when the pen or the device needs the painter.
    bool DrawThinLines(const QPolygon& points);
    void FillDevice(const QRect& rect, const QBrush& brush, QPainter::CompositionMode mode);
    // The outline of an ellipse in a thin solid pen mixed into an image pixel by pixel, with the
    // pixels the painter would draw; false when the painter has to draw it.
    bool DrawThinEllipse(const CRect& rect);
    // Mixes the part of the source image with exclusive-or into the image drawn on at the point
    // (device pixels); false when the painter has to do it.
    bool XorImagePart(const QImage& source, const QRect& sourcePart, QPoint at);

    bool m_RasterOps;
};
