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

// The network record of the project's shape list, for checks that an edit left it byte-identical.
inline std::vector<std::uint8_t> NetworkBytes()
{
    CArchive ar(CArchive::store);
    g_ShapeList->Serialize(ar);
    return ar.GetBytes();
}
