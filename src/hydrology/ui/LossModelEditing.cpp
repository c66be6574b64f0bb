/*
 * Builds the overland flow choice, checks an edited name and opens help for the model editors,
 * which must number their name field 176.
 */
#include "hydrology/ui/LossModelEditing.h"

#include "app/ModelNameCheck.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

QButtonGroup* AddOverlandFlowGroup(QWidget* dialog, QBoxLayout* layout, int groupId, int noteId)
{
    QGroupBox* box = NewGroup(dialog, "For overland flow use", groupId);
    auto* inner = new QVBoxLayout(box);
    QButtonGroup* group =
        NewRadioGroup(box, {{"Friend's equation", 133}, {"Kinematic wave equation", 134}}, inner);
    layout->addWidget(box);
    layout->addWidget(NewLabel(dialog, kOverlandFlowNote, noteId));
    return group;
}

bool CheckEditedModelName(QWidget* dialog, const std::string& nameAtOpening)
{
    const std::string name = GetItemText(dialog, 176);
    // An unchanged name skips CheckModelName; an empty one is still passed on, even if the model
    // had no name at opening.
    if (!name.empty() && name == nameAtOpening) return true;
    CWidgetControl control(DialogItem(dialog, 176));
    return CheckModelName(name, &control);
}

void OpenModelHelp(const char* page) { HelpService().OpenHelpPage(page); }
