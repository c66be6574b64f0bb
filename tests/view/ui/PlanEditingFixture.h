#pragma once
// A frame with its plan view, offscreen, for the editing tests: a new project, scripted answers,
// mouse events sent to the plan's window in client coordinates, and the menu state of a command.

#include "view/ui/PlanViewFixture.h"
#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/UndoHistory.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"
#include "view/ui/ZoomDlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <cstdlib>
#include <memory>
#include <string>

class PlanEditingTest : public PlanViewFixture {
protected:

    // File / New as the program does it: the standard storms, an empty network, the view reset.
    void NewProject()
    {
        m_Document->NewDocumentFile();
        View().OnInitialUpdate();
    }

    // A mouse event of the plan's window at a client point.
    void Send(QEvent::Type type, QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* window = View().viewport();
        const QPointF local(client);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, window->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(window, &event);
    }
    void Press(QPoint client, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonPress, client, button, modifiers);
    }
    void Move(QPoint client, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Send(QEvent::MouseMove, client, Qt::NoButton, modifiers);
    }
    void Release(QPoint client, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonRelease, client, button, modifiers);
    }
    void Click(QPoint client, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(client, modifiers);
        Release(client, modifiers);
    }
    // Press, moves in ten steps and release: a drag as a hand makes it.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(from, modifiers);
        for (int i = 1; i <= 10; ++i) Move(from + (to - from) * i / 10, modifiers);
        Release(to, modifiers);
    }

    // Runs a command as its menu item or key does: through the frame's action, which the view's
    // enabling rule enables or disables first.
    void RunCommand(int id)
    {
        View().UpdateCommands();
        QAction* action = m_Frame->FindCommand(id);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    void ExpectCommand(int id, const char* text, bool enabled)
    {
        View().UpdateCommands();
        QAction* action = m_Frame->FindCommand(id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), text) << "command " << id;
        EXPECT_EQ(action->isEnabled(), enabled) << "command " << id;
    }

};
