/*
 * Shows the long section of one pipe in a modeless window with a storm box. LongSectionArea asks
 * its window for a fresh image at each paint, and a change of storm selects it in m_Section and
 * requests a repaint. The open windows are shared through g_LongSectionWindows:
 * OpenPipeLongSection adds a window and the destructor takes it out.
 */
#include "view/ui/PipeLongSectDlg.h"
#include "app/ui/DialogLayout.h"

#include "model/Globals.h"
#include "platform/qt/QtImageDC.h"
#include "view/Globals.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The owner-drawn area ("Graph goes here").
class LongSectionArea : public QWidget {
public:
    explicit LongSectionArea(CPipeLongSectDlg* window) : QWidget(window), m_Window(window)
    {
        setObjectName("277");
        setAccessibleName("Graph goes here");
        // Qt does not clear the background, so paintEvent has to cover the whole area; both of its
        // paths do.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(500, 400);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A window whose pipe has left the network (deleted while no results were held) closes.
        QPainter painter(this);
        // Tested before Render, so that nothing is drawn from a pipe that is no longer in the
        // network.
        if (!IsElementOfNetwork(g_ShapeList, m_Window->Section().m_Pipe)) {
            // Deleted once the paint is over: a window may not go while it paints.
            painter.fillRect(rect(), Qt::white);
            CPipeLongSectDlg* window = m_Window;
            // The window is also the receiver of the queued call, so Qt drops the call if the
            // window is deleted first.
            QMetaObject::invokeMethod(window, [window] { delete window; }, Qt::QueuedConnection);
            return;
        }
        painter.drawImage(0, 0, m_Window->Render());
    }

private:
    CPipeLongSectDlg* m_Window;
};

} // namespace

CPipeLongSectDlg::CPipeLongSectDlg(CPipe& pipe, QWidget* parent) : QDialog(parent, Qt::Window), m_Section(pipe)
{
    setObjectName("CPipeLongSectDlg");
    // Closing deletes the window, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QString::fromStdString(m_Section.m_Title));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout();
    m_Storms = new QComboBox(this);
    m_Storms->setObjectName("1386");
    m_Storms->setEditable(false);
    m_Storm = new QLineEdit(this);
    m_Storm->setObjectName("102");
    m_Storm->setReadOnly(true);
    controls->addWidget(m_Storms);
    controls->addWidget(m_Storm);
    controls->addStretch(1);
    layout->addLayout(controls);
    m_Area = new LongSectionArea(this);
    layout->addWidget(m_Area, 1);

    for (const std::string& name : m_Section.m_StormNames) m_Storms->addItem(QString::fromStdString(name));
    m_Storms->setCurrentIndex(m_Section.m_Selection);
    m_Storm->setText(QString::fromStdString(m_Section.m_Description));
    m_Storms->setVisible(m_Section.m_ShowStormCombo);
    m_Storm->setVisible(m_Section.m_ShowDescription);
    // Connected after the box is filled and its selection set, so that neither counts as a change
    // of storm.
    connect(m_Storms, &QComboBox::currentIndexChanged, this, [this] { OnStormChange(); });
    resize(900, 700);
    ArrangeDialog(this);
}

CPipeLongSectDlg::~CPipeLongSectDlg()
{
    // Find gives null when DeleteGraphWindows has already taken the window off the list.
    POSITION pos = g_LongSectionWindows.Find(this);
    if (pos) g_LongSectionWindows.RemoveAt(pos);
}

QImage CPipeLongSectDlg::Render() const
{
    // The image is at least one pixel each way, even while the area has no size yet.
    CQtImageDC dc(std::max(1, m_Area->width()), std::max(1, m_Area->height()));
    m_Section.Draw(dc, m_Area->width(), m_Area->height());
    return dc.Image().copy();
}

void CPipeLongSectDlg::OnStormChange()
{
    m_Section.SelectStorm(m_Storms->currentIndex());
    m_Area->update();
}

CPipeLongSectDlg* OpenPipeLongSection(CPipe& pipe, QWidget* view)
{
    auto* window = new CPipeLongSectDlg(pipe, view);
    g_LongSectionWindows.AddTail(window);
    // The count includes the new window, hence the -1: the third window moves down 40 pixels.
    const int below = 20 * (static_cast<int>(g_LongSectionWindows.GetCount()) - 1);
    window->move(window->pos() + QPoint(0, below));
    window->show();
    return window;
}

void DeleteGraphWindows()
{
    while (!g_LongSectionWindows.IsEmpty()) {
        // Taken off the list before the delete, so the loop moves on and the destructor finds
        // nothing to remove.
        CPipeLongSectDlg* window = g_LongSectionWindows.RemoveHead();
        delete window;
    }
}
