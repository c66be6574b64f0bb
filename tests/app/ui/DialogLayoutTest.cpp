// The finishing step of the dialogs on small dialogs built here: Tab in layout order with the row of
// OK and Cancel last, and fields as wide as what they hold.

#include "app/ui/DialogLayout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const QList<QWidget*>& widgets)
{
    std::vector<std::string> names;
    for (QWidget* widget : widgets) names.push_back(widget->objectName().toStdString());
    return names;
}

// What a dialog of the program goes through: the button row made first, edits made before their
// layout has a parent and radio buttons made on the dialog and then put into a group box, all of
// which leaves Qt's own order of Tab far from the layout.
TEST(DialogLayout, TabFollowsTheLayoutWithTheButtonRowLast)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QBoxLayout* buttons = NewOkCancelRow(&dialog, 9);
    buttons->insertWidget(0, NewButton(&dialog, "Customise", 1048));
    auto* columns = new QHBoxLayout;
    auto* left = new QGridLayout;
    // Added out of their rows' order: the grid's rows decide.
    AddLabelledEdit(left, 1, "Second", 102);
    AddLabelledEdit(left, 0, "First", 101);
    left->addWidget(NewEdit(nullptr, 103), 0, 2);
    QGroupBox* group = NewGroup(&dialog, "Choice");
    NewRadioGroup(&dialog, {{"One", 201}, {"Two", 202}}, new QVBoxLayout(group));
    columns->addLayout(left);
    columns->addWidget(group);
    layout->addLayout(columns);
    auto* tabs = new QTabWidget(&dialog);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(NewEdit(page, 301));
    tabs->addTab(page, "Page");
    tabs->tabBar()->setObjectName("tabs");
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    ArrangeDialog(&dialog);

    const std::vector<std::string> expected = {"101", "103", "102", "201", "202", "tabs", "301", "1048", "1", "2", "9"};
    EXPECT_EQ(Names(ControlsInLayoutOrder(&dialog)), expected);
    // Qt's own chain now runs that way.
    std::vector<std::string> chain;
    QWidget* widget = dialog.findChild<QWidget*>("101");
    for (std::size_t i = 0; i < expected.size(); ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) widget = widget->nextInFocusChain();
        chain.push_back(widget->objectName().toStdString());
    }
    EXPECT_EQ(chain, expected);
}

TEST(DialogLayout, FieldsAreAsWideAsWhatTheyHold)
{
    QDialog dialog;
    auto* layout = new QGridLayout(&dialog);
    QLineEdit* number = AddLabelledEdit(layout, 0, "Number", 101);
    QLineEdit* shortText = AddLabelledEdit(layout, 1, "ARI", 102);
    shortText->setMaxLength(3);
    QLineEdit* name = AddLabelledEdit(layout, 2, "Name", 103);
    FitFieldToLength(name, kElementNameLength);
    QComboBox* list = NewDropList(&dialog, 104);
    layout->addWidget(list, 3, 1);
    ArrangeDialog(&dialog);
    // Items that arrive after the dialog was arranged, as a list filled when the dialog opens.
    const QString longest = "Kerb inlet with 900 x 450 grate (2 % grade)";
    list->addItems({"Junction pit", longest});
    dialog.adjustSize();

    const QFontMetrics metrics = number->fontMetrics();
    const struct {
        QLineEdit* edit;
        QString fits;       // shown whole
        QString tooLong;    // not needed, so the field is narrower than this
    } cases[] = {
        {number, "-9999.000", QString(40, QChar('0'))},
        {shortText, "999", "-9999.000"},
        {name, "Pit at the corner of George and King Sts", QString(60, QChar('0'))},
    };
    for (const auto& c : cases) {
        EXPECT_GE(c.edit->width(), metrics.horizontalAdvance(c.fits)) << c.fits.toStdString();
        EXPECT_GE(c.edit->minimumWidth(), metrics.horizontalAdvance(c.fits)) << c.fits.toStdString();
        EXPECT_LT(c.edit->minimumWidth(), metrics.horizontalAdvance(c.tooLong)) << c.fits.toStdString();
    }
    EXPECT_GE(list->minimumSizeHint().width(), metrics.horizontalAdvance(longest));
    EXPECT_GE(list->width(), metrics.horizontalAdvance(longest));
}

} // namespace
