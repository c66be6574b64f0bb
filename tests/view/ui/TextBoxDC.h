#pragma once
// An image device context that draws as the windows' own does and also keeps, for every text it
// draws, the rectangle its letters take on the image (device pixels, the font's ascent to descent
// over the text's advance) and the pixel size of the font it was drawn in, measured with the font
// the device draws it in. Legibility tests compare these boxes: inside the picture, not over one
// another, not too small to read.

#include "platform/qt/QtImageDC.h"

#include <QFontMetrics>
#include <QRect>
#include <QTransform>

#include <string>
#include <vector>

class CTextBoxDC : public CQtImageDC {
public:
    using CQtImageDC::CQtImageDC;

    struct DrawnText {
        std::string text;
        QRect box;          // device pixels
        int pixelSize = 0;  // the font's character (em) height in device pixels
    };

    const std::vector<DrawnText>& Texts() const { return m_Texts; }
    // The first text drawn with exactly these words, or null.
    const DrawnText* Find(const std::string& text) const
    {
        for (const DrawnText& drawn : m_Texts)
            if (drawn.text == text) return &drawn;
        return nullptr;
    }
    // The first text that begins with these words, or null.
    const DrawnText* FindStarting(const std::string& start) const
    {
        for (const DrawnText& drawn : m_Texts)
            if (drawn.text.rfind(start, 0) == 0) return &drawn;
        return nullptr;
    }
    QRect ImageRect() const { return QRect(0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)); }

protected:
    void DoTextOut(CPoint point, const std::string& text) override
    {
        if (!text.empty()) {
            const QFont font = DeviceFont(true);
            const TextPlacement placement = PlaceText(point, font, QString::fromStdString(text));
            m_Texts.push_back({text, placement.transform.mapRect(placement.box), font.pixelSize()});
        }
        CQtImageDC::DoTextOut(point, text);
    }

private:
    std::vector<DrawnText> m_Texts;
};
