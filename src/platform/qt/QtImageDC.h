#pragma once
// The device context on an image: the plan view's back buffer, and (made by CreateCompatibleDC) the
// memory device contexts that draw into bitmaps. Images are QImage::Format_RGB32; every mix mode and
// raster operation is exact, so whatever is drawn twice with an exclusive-or mode disappears.

#include "platform/qt/QtPainterDC.h"

#include <QImage>
#include <memory>

// The pixels of a bitmap made by the Qt device contexts.
class CQtBitmapData final : public CBitmapData {
public:
    explicit CQtBitmapData(QImage image) : m_Image(std::move(image)) {}
    QImage& Image() { return m_Image; }
    CSize GetSize() const override { return CSize(m_Image.width(), m_Image.height()); }
    std::vector<COLORREF> GetPixels() const override;

private:
    QImage m_Image;
};

// A bitmap holding a copy of the image (a symbol loaded from a file, for instance).
CBitmap BitmapFromImage(const QImage& image);
// The image of a bitmap made by the Qt device contexts, or null.
QImage* ImageOfBitmap(const CBitmap& bitmap);

class CQtImageDC : public CQtPainterDC {
public:
    // Draws on a new image of the size, filled white.
    CQtImageDC(int width, int height);
    // Draws on a copy of the image.
    explicit CQtImageDC(const QImage& image);
    ~CQtImageDC() override;

    // The image drawn on: the device context's own, or in a memory device context the selected
    // bitmap's. Drawing may go on afterwards.
    QImage& Image();
    bool IsMemoryDC() const { return !m_Own; }
    // Dots per inch reported as LOGPIXELSX and LOGPIXELSY (96 unless set; the view gives its
    // screen's).
    void SetResolution(int dotsPerInchX, int dotsPerInchY);

    int GetDeviceCaps(int index) const override;
    std::unique_ptr<CDC> CreateCompatibleDC() override;

protected:
    QPainter* ActivePainter() override;
    void EndPainting() override;
    QImage* TargetImage() override;
    QPaintDevice* MetricsDevice() const override;
    void OnBitmapSelected() override;
    CSize DeviceSize() const override;

private:
    struct MemoryTag {};
    CQtImageDC(MemoryTag, int dotsPerInchX, int dotsPerInchY);
    const QImage* CurrentImage() const;

    std::shared_ptr<CQtBitmapData> m_Own; // null in a memory device context
    mutable QImage m_Nothing;              // what a memory device context without a bitmap draws on
    QPainter m_Painter;
    QImage* m_PaintedImage = nullptr;
    int m_DotsPerInchX = 96;
    int m_DotsPerInchY = 96;
};
