#pragma once
// Small helpers of the dialog and window tests: a screenshot for a person to look at, clicks by
// identifier, the program's settings in a test's own folder, and the Run menu's Analyse commands as
// the person sees them.

#include "app/CommandIds.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VessaApp.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Saves the window as TestOutputDir()/name.png.
inline void SaveDialogScreenshot(QWidget& window, const char* name)
{
    window.adjustSize();
    window.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Clicks the button of that identifier (a test failure when there is none).
inline void ClickItem(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    ASSERT_NE(nullptr, button) << id;
    button->click();
}

// Types the text into the edit of that identifier with the keyboard, replacing what it held, as a
// person does after a click into the box.
inline void TypeIntoItem(QWidget* dialog, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(DialogItem(dialog, id));
    ASSERT_NE(nullptr, edit) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Clicks the button of that identifier with the mouse.
inline void MouseClickItem(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    ASSERT_NE(nullptr, button) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The network record of the project's shape list, for checks that an edit left it byte-identical.
inline std::vector<std::uint8_t> NetworkBytes()
{
    CArchive ar(CArchive::store);
    g_ShapeList->Serialize(ar);
    return ar.GetBytes();
}

// The program's settings, the recent-file list among them, kept as INI files in the folder under the
// names the program keeps them under, and cleared.
inline void KeepProgramSettingsIn(const std::string& folder)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder));
    QCoreApplication::setOrganizationName(CVessaApp::kOrganisationName);
    QCoreApplication::setApplicationName("PLUVIX");
    QSettings().clear();
}

// Whether the Analyse commands of the Run menu are enabled as the person opening the menu sees them;
// fails when the menu holds fewer of them than the fewest, or they differ from one another.
inline bool RunMenuAnalyseEnabled(CMainFrame& frame, std::size_t fewest)
{
    std::vector<bool> states;
    for (QAction* top : frame.menuBar()->actions()) {
        if (!top->menu() || top->menu()->title() != "&Run") continue;
        emit top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions()) {
            const int id = item->property("commandId").toInt();
            if (id == kIdAnalyseMajorLite || id == kIdAnalyseMinorLite || id == kIdAnalyseMajorFull ||
                id == kIdAnalyseMinorFull || id == kIdAnalyseMajorBasic || id == kIdAnalyseMinorBasic)
                states.push_back(item->isEnabled());
        }
        emit top->menu()->aboutToHide();
    }
    EXPECT_GE(states.size(), fewest);
    EXPECT_EQ(std::count(states.begin(), states.end(), !states.empty() && states.front()),
              static_cast<std::ptrdiff_t>(states.size()));
    return !states.empty() && states.front();
}
