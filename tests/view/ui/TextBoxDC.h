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
            const QFontMetrics metrics(font, MetricsDevice());
            const int width = metrics.horizontalAdvance(QString::fromStdString(text));
            const int ascent = metrics.ascent(), descent = metrics.descent();
            int x = 0;
            switch (GetTextAlign() & TA_HORIZONTAL_MASK) {
            case TA_RIGHT: x = -width; break;
            case TA_CENTER: x = -width / 2; break;
            default: break;
            }
            int baseline = ascent;
            switch (GetTextAlign() & TA_VERTICAL_MASK) {
            case TA_BASELINE: baseline = 0; break;
            case TA_BOTTOM: baseline = -descent; break;
            default: break;
            }
            CPoint anchor = point;
            LPtoDP(&anchor);
            QTransform transform;
            transform.translate(anchor.x, anchor.y);
            transform.rotate(-Font().lfEscapement / 10.0);
            const QRect box = transform.mapRect(QRect(x, baseline - ascent, width, ascent + descent));
            m_Texts.push_back({text, box, font.pixelSize()});
        }
        CQtImageDC::DoTextOut(point, text);
    }

private:
    std::vector<DrawnText> m_Texts;
};
