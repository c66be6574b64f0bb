/*
 * Builds one reusable frame, hidden and without a parent, that Create fills, sizes, places and
 * shows. Hide, called directly or by the single-shot timer, leaves the object intact for another
 * Create. Once Create has set a parent, Qt deletes the balloon together with that parent.
 */
#include "app/ui/BalloonHelp.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

CBalloonHelp::CBalloonHelp()
{
    setObjectName("CBalloonHelp");
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 225));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    m_Title = new QLabel(this);
    QFont bold = m_Title->font();
    bold.setBold(true);
    m_Title->setFont(bold);
    m_Content = new QLabel(this);
    layout->addWidget(m_Title);
    layout->addWidget(m_Content);
    m_Timer = new QTimer(this);
    m_Timer->setSingleShot(true);
    connect(m_Timer, &QTimer::timeout, this, &CBalloonHelp::Hide);
    hide();
}

CBalloonHelp::~CBalloonHelp() = default;

bool CBalloonHelp::Create(const std::string& title, const std::string& content, CPoint anchor, unsigned, QWidget* parent,
                          const std::string& secondText, unsigned timeout, int)
{
    if (!parent) return false;
    setParent(parent);
    m_Title->setText(QString::fromStdString(title));
    QString text = QString::fromStdString(content);
    text.replace("\r\n", "\n");
    if (!secondText.empty()) text += "\n" + QString::fromStdString(secondText);
    m_Content->setText(text);
    // The size must follow the new texts before the position is limited by it.
    adjustSize();
    // With a parent 400 wide, a balloon 100 wide and an anchor at 380, x becomes 300. A balloon
    // wider than its parent starts at 0.
    const int x = std::max(0, std::min(anchor.x, parent->width() - width()));
    const int y = std::max(0, std::min(anchor.y, parent->height() - height()));
    move(x, y);
    // setParent hides a widget, so it has to be shown again.
    show();
    raise();
    if (timeout > 0) m_Timer->start(static_cast<int>(timeout));
    return true;
}

void CBalloonHelp::Hide()
{
    m_Timer->stop();
    hide();
}

std::string CBalloonHelp::GetTitle() const { return m_Title->text().toStdString(); }
std::string CBalloonHelp::GetContent() const { return m_Content->text().toStdString(); }
