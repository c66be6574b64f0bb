#include "view/ui/ProgressBar.h"

#include "app/ui/MainFrame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

CProgressBar::CProgressBar() { setTextVisible(false); }

CProgressBar::CProgressBar(const QString& label, int size, int maximum, bool smooth, int pane, QStatusBar* statusBar)
    : m_StatusBar(statusBar)
{
    setTextVisible(false);
    Create(label, size, maximum, smooth, pane);
}

CProgressBar::~CProgressBar() { Clear(); }

QStatusBar* CProgressBar::StatusBar() const
{
    if (m_HasWindow) return m_UsedBar;
    return m_StatusBar ? m_StatusBar : g_StatusBar;
}

QLabel* CProgressBar::PaneLabel(QStatusBar* bar, int pane) const
{
    if (!bar || pane < 1) return nullptr;
    int number = 0;
    for (QObject* child : bar->children())
        if (auto* label = qobject_cast<QLabel*>(child))
            if (++number == pane) return label;
    return nullptr;
}

QRect CProgressBar::PaneRect(QStatusBar* bar, int pane) const
{
    if (!bar || pane < 0) return {};
    if (pane > 0) {
        QLabel* label = PaneLabel(bar, pane);
        return label ? label->geometry() : QRect();
    }
    // The message area ends where the first widget on its right begins (a pane, the size grip).
    const QRect contents = bar->contentsRect();
    int right = contents.left() + contents.width();
    for (QObject* child : bar->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || widget->isHidden() || qobject_cast<CProgressBar*>(widget)) continue;
        if (widget->geometry().left() > contents.left()) right = std::min(right, widget->geometry().left());
    }
    return QRect(contents.left(), contents.top(), right - contents.left(), contents.height());
}

QString CProgressBar::PaneText(QStatusBar* bar, int pane) const
{
    if (!bar) return {};
    if (pane == 0) return bar->currentMessage();
    QLabel* label = PaneLabel(bar, pane);
    return label ? label->text() : QString();
}

void CProgressBar::SetPaneText(QStatusBar* bar, int pane, const QString& text)
{
    if (!bar) return;
    if (pane == 0)
        bar->showMessage(text);
    else if (QLabel* label = PaneLabel(bar, pane))
        label->setText(text);
}

int CProgressBar::Create(const QString& label, int size, int maximum, bool smooth, int pane)
{
    // 1. The status bar: the one given, else the main frame's.
    if (m_HasWindow) return 0;
    QStatusBar* bar = StatusBar();
    if (!bar) return 0;
    // 2. Label, size and pane; the pane's text and rectangle.
    m_Label = label;
    m_Size = size;
    m_Pane = pane;
    m_SavedText = PaneText(bar, pane);
    const QRect paneRect = PaneRect(bar, pane);
    // 3. A visible child of the status bar in the pane, control id 1; a pane the status bar does
    // not have cannot hold it.
    if (pane < 0 || (pane > 0 && !PaneLabel(bar, pane))) return 0;
    setParent(bar);
    setObjectName(QStringLiteral("1"));
    // A label pane keeps its width while the bar is in it, whatever text it is given.
    if (QLabel* paneLabel = PaneLabel(bar, pane)) {
        m_PaneMinimumWidth = paneLabel->minimumWidth();
        paneLabel->setMinimumWidth(paneLabel->width());
    }
    m_Smooth = smooth;
    // Without the smooth style the bar grows in blocks.
    setStyleSheet(smooth ? QString() : QStringLiteral("QProgressBar::chunk { width: 6px; margin: 1px; }"));
    setGeometry(paneRect);
    m_UsedBar = bar;
    m_HasWindow = true;
    // The control goes with its status bar, which tells before it deletes its children.
    connect(bar, &QObject::destroyed, this, [this] {
        m_HasWindow = false;
        m_UsedBar = nullptr;
    });
    bar->installEventFilter(this);
    m_Creating = true;
    show();
    // 4. Range and step (which shows the bar).
    SetRange(0, maximum, 1);
    SetStep(1);
    // 5. Once more, then the layout.
    m_Label = label;
    m_Size = size;
    m_Pane = pane;
    m_SavedText = PaneText(bar, pane);
    m_Creating = false;
    Layout();
    return 1;
}

int CProgressBar::SetText(const QString& label)
{
    if (!m_HasWindow) return 0;
    m_Label = label;
    Layout();
    return 1;
}

int CProgressBar::SetRange(int lower, int upper, int step)
{
    if (!m_HasWindow) return 0;
    setRange(lower, upper);
    // A new bar starts at its lower end.
    if (value() < lower) setValue(lower);
    m_Step = step;
    return 1;
}

int CProgressBar::SetStep(int step)
{
    if (!m_HasWindow) return 0;
    show();
    const int before = m_Step;
    m_Step = step;
    return before;
}

int CProgressBar::StepIt()
{
    if (!m_HasWindow) return 0;
    show();
    const int before = value();
    const qint64 next = static_cast<qint64>(before) + m_Step;
    setValue(next > maximum() || next < minimum() ? minimum() : static_cast<int>(next));
    return before;
}

void CProgressBar::Clear()
{
    if (!m_HasWindow) return;
    hide();
    QStatusBar* bar = m_UsedBar;
    SetPaneText(bar, m_Pane, m_Pane != 0 ? m_SavedText : QString::fromLatin1(CMainFrame::kIdleMessage));
    if (QLabel* paneLabel = PaneLabel(bar, m_Pane)) paneLabel->setMinimumWidth(m_PaneMinimumWidth);
    bar->repaint();
}

void CProgressBar::Layout()
{
    QStatusBar* bar = m_HasWindow ? m_UsedBar : nullptr;
    if (!bar) return;
    // 1. The label is the pane's text while the bar shows.
    if (!isHidden()) {
        SetPaneText(bar, m_Pane, m_Label);
        bar->repaint();
    }
    // 2. The label and one blank measured in the status bar's font.
    const QFontMetrics metrics(bar->font());
    const int labelWidth = metrics.horizontalAdvance(m_Label);
    const int blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    // 3. From the pane, after the label and four blanks.
    const QRect pane = PaneRect(bar, m_Pane);
    int left = pane.left(), top = pane.top();
    int right = pane.left() + pane.width(), bottom = pane.top() + pane.height();
    if (!m_Label.isEmpty()) left += labelWidth + 4 * blankWidth;
    // 4. The bar takes its share of what is left, never reaching left of its left edge.
    right -= (100 - m_Size) * (right - left) / 100;
    right = std::max(right, left);
    // 5. A tenth of the height off the top and the bottom.
    const int height = bottom - top;
    top += height / 10;
    bottom -= height / 10;
    // 6. Moved only when the place changed.
    const QRect place(left, top, right - left, bottom - top);
    if (place == m_LastRect) return;
    setGeometry(place);
    m_LastRect = place;
}

void CProgressBar::showEvent(QShowEvent* event)
{
    // Shown again (a step after Clear): the label is the pane's text again. While Create runs, the
    // pane's own text is still to be kept.
    QProgressBar::showEvent(event);
    if (!m_Creating) Layout();
}

bool CProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    // The status bar changed its size or laid out its panes again: the bar follows its pane.
    if (m_HasWindow && watched == m_UsedBar &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        Layout();
    return QProgressBar::eventFilter(watched, event);
}
