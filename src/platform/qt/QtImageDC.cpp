/*
 * Draws on 32-bit images, either one the device context owns or that of the bitmap selected into
 * it. CurrentImage makes that choice for every other method, and ActivePainter keeps one painter
 * open on the chosen image across drawing calls. The painter has to be ended before the image is
 * handed out, changed for another or destroyed, which is what EndPainting is called for.
 */
#include "platform/qt/QtImageDC.h"

std::vector<COLORREF> CQtBitmapData::GetPixels() const
{
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<size_t>(m_Image.width()) * static_cast<size_t>(m_Image.height()));
    for (int y = 0; y < m_Image.height(); ++y) {
        // Format_RGB32 stores each pixel as one QRgb, so the line can be read as an array;
        // constScanLine reads it without detaching a copy.
        const QRgb* line = reinterpret_cast<const QRgb*>(m_Image.constScanLine(y));
        for (int x = 0; x < m_Image.width(); ++x) pixels.push_back(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
    return pixels;
}

CBitmap BitmapFromImage(const QImage& image)
{
    CBitmap bitmap;
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    // An image that is null or cannot be converted gives a bitmap without data.
    if (!copy.isNull()) bitmap.Attach(std::make_shared<CQtBitmapData>(std::move(copy)));
    return bitmap;
}

QImage* ImageOfBitmap(const CBitmap& bitmap)
{
    // The cast gives null both for a bitmap without data and for one of another kind. The image
    // still belongs to the bitmap, so the pointer must not outlive its data.
    auto* data = dynamic_cast<CQtBitmapData*>(bitmap.GetData().get());
    return data ? &data->Image() : nullptr;
}

CQtImageDC::CQtImageDC(int width, int height) : CQtPainterDC(true)
{
    // A size of zero or less is raised to 1, and an image too large to allocate falls back to one
    // pixel, so there is always something to paint on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    if (image.isNull()) image = QImage(1, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    m_Own = std::make_shared<CQtBitmapData>(std::move(image));
}

CQtImageDC::CQtImageDC(const QImage& image) : CQtPainterDC(true)
{
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    if (copy.isNull()) {
        copy = QImage(1, 1, QImage::Format_RGB32);
        copy.fill(Qt::white);
    }
    m_Own = std::make_shared<CQtBitmapData>(std::move(copy));
}

// Leaves m_Own null, which is what marks a memory device context.
CQtImageDC::CQtImageDC(MemoryTag, int dotsPerInchX, int dotsPerInchY)
    : CQtPainterDC(true), m_DotsPerInchX(dotsPerInchX), m_DotsPerInchY(dotsPerInchY)
{
}

CQtImageDC::~CQtImageDC() { EndPainting(); }

QImage& CQtImageDC::Image()
{
    // The caller may now change the pixels directly; the next drawing call begins a new painter.
    EndPainting();
    return *TargetImage();
}

void CQtImageDC::SetResolution(int dotsPerInchX, int dotsPerInchY)
{
    m_DotsPerInchX = std::max(1, dotsPerInchX);
    m_DotsPerInchY = std::max(1, dotsPerInchY);
}

int CQtImageDC::GetDeviceCaps(int index) const
{
    return CommonDeviceCaps(index, m_DotsPerInchX, m_DotsPerInchY, false);
}

std::unique_ptr<CDC> CQtImageDC::CreateCompatibleDC()
{
    // Uses new because the constructor is private and make_unique could not reach it.
    return std::unique_ptr<CDC>(new CQtImageDC(MemoryTag{}, m_DotsPerInchX, m_DotsPerInchY));
}

const QImage* CQtImageDC::CurrentImage() const
{
    if (m_Own) return &m_Own->Image();
    // Looked up at each call, so a newly selected bitmap is found without being stored here.
    if (QImage* image = ImageOfBitmap(Bitmap())) return image;
    // Made only when something is drawn without a bitmap: most memory device contexts only ever
    // hold one (the labels of the plan make one for every label they draw).
    if (m_Nothing.isNull()) {
        m_Nothing = QImage(1, 1, QImage::Format_RGB32);
        m_Nothing.fill(Qt::black);
    }
    return &m_Nothing;
}

QImage* CQtImageDC::TargetImage() { return const_cast<QImage*>(CurrentImage()); }

QPaintDevice* CQtImageDC::MetricsDevice() const { return const_cast<QImage*>(CurrentImage()); }

QPainter* CQtImageDC::ActivePainter()
{
    QImage* image = TargetImage();
    // Beginning a painter for every call would be costly, so it is kept while the target stays the
    // same image.
    if (m_Painter.isActive() && m_PaintedImage == image) return &m_Painter;
    EndPainting();
    // Callers get null when the image cannot be painted on.
    if (!m_Painter.begin(image)) return nullptr;
    m_PaintedImage = image;
    // Smoothed edges would mix colours in partly covered pixels, and drawing twice with
    // exclusive-or would no longer restore them.
    m_Painter.setRenderHint(QPainter::Antialiasing, false);
    m_Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    return &m_Painter;
}

void CQtImageDC::EndPainting()
{
    if (m_Painter.isActive()) m_Painter.end();
    m_PaintedImage = nullptr;
}

// Ends work on the previous bitmap's image, so the next drawing call begins on the new one.
void CQtImageDC::OnBitmapSelected() { EndPainting(); }

CSize CQtImageDC::DeviceSize() const
{
    const QImage* image = CurrentImage();
    return CSize(image->width(), image->height());
}
