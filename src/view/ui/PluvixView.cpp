#include "view/ui/PluvixView.h"

#include "app/VessaDoc.h"

#include <QPainter>
#include <QPaintEvent>

CPluvixView::CPluvixView(CVessaDoc& document, QWidget* parent) : QAbstractScrollArea(parent), m_Document(document)
{
    setObjectName("CPluvixView");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
}

CPluvixView::~CPluvixView() = default;

void CPluvixView::paintEvent(QPaintEvent* event)
{
    // The plan's drawing area is white; the network is drawn over it.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
}
