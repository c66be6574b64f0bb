#pragma once
// Small helpers of the dialog tests: a screenshot for a person to look at, and clicks by identifier.

#include "app/ui/DialogExchange.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <cstdint>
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
