#pragma once
// The device context of a printer (or of a PDF file: QPrinter::PdfFormat with an output file).
// IsPrinting() is true. Device pixels are the printer's dots, measured from the top left corner of
// the printable area; GetDeviceCaps answers with the printable size, the resolution and the paper.
//
// A printer has no raster operations: the exclusive-or and other combining mix modes draw as plain
// copies in the pen's colour, and inverting modes draw black (see QtPainterDC.h).
//
// StartDoc begins the job under the document name, StartPage after an EndPage begins a new sheet,
// EndDoc finishes the job. Drawing before StartDoc begins the job without a name.

#include "platform/qt/QtPainterDC.h"

class QPrinter;

class CQtPrinterDC : public CQtPainterDC {
public:
    explicit CQtPrinterDC(QPrinter& printer);
    ~CQtPrinterDC() override; // finishes a job still open

    int GetDeviceCaps(int index) const override;
    // A memory device context (an image) at the printer's resolution.
    std::unique_ptr<CDC> CreateCompatibleDC() override;

    int StartDoc(const std::string& documentName) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;
    int AbortDoc() override;

protected:
    QPainter* ActivePainter() override;
    void EndPainting() override {}
    QImage* TargetImage() override { return nullptr; }
    QPaintDevice* MetricsDevice() const override;
    CSize DeviceSize() const override;

private:
    QPrinter& m_Printer;
    QPainter m_Painter;
    int m_PagesEnded = 0;
};
