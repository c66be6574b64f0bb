#include "view/ui/PluvixView.h"

#include "app/VessaDoc.h"
#include "view/Globals.h"

#include <QPainter>
#include <QPaintEvent>

CPluvixView::CPluvixView(CVessaDoc& document, QWidget* parent) : QAbstractScrollArea(parent), m_Document(document)
{
    setObjectName("CPluvixView");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    g_PlanViewState = 0;
}

CPluvixView::~CPluvixView()
{
    g_PlanViewState = -1;
}

void CPluvixView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    g_PlanViewState = 1;
}

void CPluvixView::paintEvent(QPaintEvent* event)
{
    // The plan's drawing area is white; the network is drawn over it.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
}
