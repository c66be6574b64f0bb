#pragma once
// A device context for tests: it draws nothing and records every drawing call as one line of text,
// in logical coordinates, with the state that decides how it would look. Memory device contexts
// made from it record into the same list, their lines starting with "mem1: ", "mem2: ", ... in the
// order they were made.
//
// Lines (colours as #RRGGBB, rectangles as left,top,right,bottom):
//   LineTo 0,0 -> 10,20 pen=solid,1,#0000FF rop=R2_NOTXORPEN
//   Polyline 0,0 10,0 10,10 pen=dot,1,#000000 rop=R2_COPYPEN
//   Arc 0,0,100,100 start=100,50 end=0,50 ccw pen=solid,0,#000000 rop=R2_COPYPEN
//   Rectangle 0,0,10,10 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT
//   Ellipse 0,0,10,10 pen=... brush=null rop=...
//   Polygon 0,0 10,0 5,5 fill=alternate pen=... brush=hatch:cross,#FF0000 rop=...
//   FillRect 0,0,10,10 brush=solid,#FFFFFF
//   FillSolidRect 0,0,10,10 #FFFFFF
//   InvertRect 0,0,10,10
//   PatBlt 0,0,10,10 PATCOPY brush=solid,#FFFFFF
//   SetPixel 3,4 #FF0000
//   TextOut 10,20 "Pit 1" font="Arial",-80,w400,esc2700 align=TA_CENTER|TA_BOTTOM colour=#000000 bk=transparent rop=R2_COPYPEN
//   BitBlt 10,20,28,38 from=mem1[bitmap1] 0,0,18,18 SRCINVERT
//   StretchBlt 0,0,200,100 from=mem1[bitmap2] 0,0,50,25 SRCCOPY
//   StartDoc "PLUVIX" / StartPage / EndPage / EndDoc / AbortDoc
//
// Text is measured deterministically: a character is abs(height) × 6 / 10 wide (or abs(width) when
// the font gives one) and abs(height) high; a font of height 0 counts as 16.

#include "platform/DC.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CRecordingDC : public CDC {
public:
    // A device of the size in pixels at the resolution in dots per inch; IsPrinting() as given.
    explicit CRecordingDC(CSize deviceSize = CSize(1024, 768), int dotsPerInch = 96, bool printing = false);
    ~CRecordingDC() override;

    const std::vector<std::string>& Lines() const { return m_Shared->lines; }
    // All lines, each ended by "\n".
    std::string Text() const;
    void Clear() { m_Shared->lines.clear(); }

    // Overrides what GetDeviceCaps answers for the index.
    void SetDeviceCaps(int index, int value) { m_Caps[index] = value; }
    int GetDeviceCaps(int index) const override;
    std::unique_ptr<CDC> CreateCompatibleDC() override;

    int StartDoc(const std::string& documentName) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;
    int AbortDoc() override;

protected:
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
    CSize DeviceSize() const override;

private:
    struct Shared {
        std::vector<std::string> lines;
        int memoryCount = 0;
        int bitmapCount = 0;
    };
    CRecordingDC(std::shared_ptr<Shared> shared, int memoryNumber, CSize deviceSize, int dotsPerInch);
    void Record(const std::string& line);
    std::string Name() const;
    std::string PenText() const;
    std::string BrushText(const CBrush& brush) const;
    int FontHeight() const;

    std::shared_ptr<Shared> m_Shared;
    int m_MemoryNumber = 0; // 0 for the device context itself
    CSize m_DeviceSize;
    int m_DotsPerInch;
    std::map<int, int> m_Caps;
};

// Colour as "#RRGGBB".
std::string ColourText(COLORREF colour);
