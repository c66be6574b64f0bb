/*
 * Plays a long section through time: a timer tick draws one frame into an image and shows it. Play
 * reads the frame count and starts the timer, Step draws the frame at m_FrameIndex and moves on,
 * and StopPlaying rewinds at the end. Frame index and speed live in the caller's CAnimationData,
 * so pausing keeps the position. While a frame is drawn, g_DxfScreenDC points to its device
 * context. A frame that can't be drawn closes the dialog.
 */
#include "view/ui/AnimationDlg.h"
#include "app/ui/DialogLayout.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "exchange/cad/Globals.h"
#include "exchange/cad/LongSectionFrame.h"
#include "platform/qt/QtImageDC.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstdlib>

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CAnimationArea::CAnimationArea(QWidget* parent) : QWidget(parent)
{
    setObjectName("277");
    setMinimumSize(640, 360);
}

void CAnimationArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_Image.isNull()) painter.drawImage(0, 0, m_Image);
}

CAnimation::CAnimation(CAnimationData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CAnimation");
    auto* layout = new QVBoxLayout(this);
    m_Area = new CAnimationArea(this);
    layout->addWidget(m_Area, 1);
    auto* controls = new QHBoxLayout;
    m_Storms = new QComboBox(this);
    m_Storms->setObjectName("105");
    controls->addWidget(m_Storms, 1);
    const struct {
        int id;
        const char* text;
    } kButtons[] = {{1485, "Play"}, {1486, "Pause"}, {1487, "Restart"}, {1488, "Faster"}, {1489, "Slower"}, {1490, "Close"}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(QString::number(b.id));
        button->setAutoDefault(false);
        controls->addWidget(button);
    }
    layout->addLayout(controls);
    m_Timer = new QTimer(this);
    m_Timer->setTimerType(Qt::PreciseTimer);
    connect(m_Timer, &QTimer::timeout, this, [this] { Step(); });

    // Initialisation.
    setWindowTitle(QString::fromStdString(m_Data.m_Caption));
    for (int id : {1486, 1487, 1488, 1489}) EnableItem(this, id, false);
    m_Data.Initialise();
    for (CStorm* storm : g_RunStorms) m_Storms->addItem(QString::fromStdString(storm ? storm->m_Name : std::string()));
    // Chosen before the signal is connected below, so this first selection doesn't call
    // SelectStorm.
    m_Storms->setCurrentIndex(g_RunStorms.IsEmpty() ? -1 : 0);

    connect(m_Storms, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_Data.SelectStorm(index);
    });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1485)), &QPushButton::clicked, this, [this] { Play(); });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1486)), &QPushButton::clicked, this, [this] { Pause(); });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1487)), &QPushButton::clicked, this, [this] { Restart(); });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1488)), &QPushButton::clicked, this, [this] { Faster(); });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1489)), &QPushButton::clicked, this, [this] { Slower(); });
    connect(qobject_cast<QPushButton*>(DialogItem(this, 1490)), &QPushButton::clicked, this, [this] {
        m_Timer->stop();
        reject();
    });
    resize(900, 520);
    // A zero timer fires once the event loop runs, after the constructor: the layout can then give
    // the area its size, and reject can close the running dialog, which it could not do before
    // exec.
    QTimer::singleShot(0, this, [this] {
        PaintWhite();
        if (!DrawFrame()) reject();
    });
    ArrangeDialog(this);
}

CAnimation::~CAnimation()
{
    m_Timer->stop();
    g_DxfScreenDC = nullptr;
}

bool CAnimation::IsPlaying() const { return m_Timer->isActive(); }

void CAnimation::PaintWhite()
{
    m_Area->m_Image = QImage();
    m_Area->repaint();
}

bool CAnimation::DrawFrame()
{
    CQtImageDC dc(std::max(1, m_Area->width()), std::max(1, m_Area->height()));
    const bool drawn = DrawFrame(dc);
    // The frame is drawn off the screen and shown in one copy.
    m_Area->m_Image = dc.Image();
    m_Area->repaint();
    return drawn;
}

bool CAnimation::DrawFrame(CDC& dc)
{
    const int w = std::max(1, dc.GetDeviceCaps(HORZRES));
    const int h = std::max(1, dc.GetDeviceCaps(VERTRES));
    const double scale = g_DxfScreenScale;
    dc.SetMapMode(MM_ISOTROPIC);
    // With an isotropic mapping the window extent has to be set before the viewport extent, which
    // is adjusted to keep both axes at one scale. The negative height makes y grow upwards.
    dc.SetWindowExt(std::max(1, static_cast<int>(scale * m_Data.m_WindowWidth)),
                    std::max(1, static_cast<int>(scale * m_Data.m_WindowHeight)));
    dc.SetViewportExt(w, -h);
    dc.SetWindowOrg(static_cast<int>(scale * m_Data.m_OriginX), static_cast<int>(scale * m_Data.m_OriginY));
    // The frame's time is written in a font of the drawing's text height (logical units), but
    // never smaller than the window's own text: on a long route that height is a few pixels.
    const float textSize = m_Data.m_Document ? m_Data.m_Document->m_TextSizeMultiplier : 1.0f;
    // The pixel height is converted to logical units; the flipped y axis can turn it negative,
    // hence the abs below.
    CSize legible(0, QFontMetrics(font()).height());
    dc.DPtoLP(&legible);
    // With a route length of 600, a text size of 1 and a scale of 1 the drawing's text is 5 units
    // high; a legible height of 12 would win.
    const int height = std::max({1, static_cast<int>(m_Data.m_RouteLength * textSize / 120.0f * scale), std::abs(legible.cy)});
    CFont timeFont;
    timeFont.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, nullptr);
    CFont* oldFont = dc.SelectObject(&timeFont);
    g_DxfScreenDC = &dc;
    const int result = DrawLongSectionAtTime(m_Data.m_Document, &dc, m_Data.m_FrameIndex, m_Data);
    g_DxfScreenDC = nullptr;
    // The new font is a local object, so the old one is selected again before it is destroyed.
    if (oldFont) dc.SelectObject(oldFont);
    return result != 0;
}

// Starts or resumes from m_FrameIndex; the button reads Resume after a pause, and the same handler
// serves both.
void CAnimation::Play()
{
    m_FrameCount = m_Data.FrameCount();
    PaintWhite();
    SetItemText(this, 1485, "Play");
    EnableItem(this, 1485, false);
    for (int id : {1486, 1487, 1488, 1489}) EnableItem(this, id, true);
    if (m_Data.m_FrameIndex >= m_FrameCount) {
        StopPlaying();
        return;
    }
    m_Timer->start(m_Data.FrameWaitMilliseconds());
}

void CAnimation::Step()
{
    if (m_Data.m_FrameIndex >= m_FrameCount) {
        StopPlaying();
        return;
    }
    if (!DrawFrame()) {
        m_Timer->stop();
        reject();
        return;
    }
    // With 100 frames the index runs from 0 to 99; after frame 99 it reaches 100 and the run ends
    // on this tick, with the last frame left on show.
    ++m_Data.m_FrameIndex;
    if (m_Data.m_FrameIndex >= m_FrameCount) StopPlaying();
}

void CAnimation::StopPlaying()
{
    // The end of a run: the next Play starts again from the first frame.
    m_Timer->stop();
    if (m_Data.m_FrameIndex >= m_FrameCount) m_Data.m_FrameIndex = 0;
    EnableItem(this, 1485, true);
    for (int id : {1486, 1488, 1489}) EnableItem(this, id, false);
}

void CAnimation::Pause()
{
    if (!m_Timer->isActive()) return;
    m_Timer->stop();
    SetItemText(this, 1485, "Resume");
    EnableItem(this, 1485, true);
    for (int id : {1486, 1488, 1489}) EnableItem(this, id, false);
}

// During a run only the index changes, and the next tick draws frame 0; otherwise Play has to
// start the timer.
void CAnimation::Restart()
{
    m_Data.m_FrameIndex = 0;
    if (!m_Timer->isActive()) Play();
}

// A running timer keeps its old interval until told, so the new wait is set at once; otherwise the
// next Play reads it.
void CAnimation::Faster()
{
    m_Data.m_Speed *= 2.0f;
    if (m_Timer->isActive()) m_Timer->setInterval(m_Data.FrameWaitMilliseconds());
}

void CAnimation::Slower()
{
    m_Data.m_Speed *= 0.5f;
    if (m_Timer->isActive()) m_Timer->setInterval(m_Data.FrameWaitMilliseconds());
}

void RegisterAnimationDialog()
{
    DialogService().RegisterDialog("CAnimation", [](CDialogData& data) {
        CAnimation dialog(static_cast<CAnimationData&>(data), DialogParentWindow());
        dialog.exec();
        // The result of exec is not used: however the dialog closes, the caller gets IDCANCEL.
        return IDCANCEL;
    });
}
