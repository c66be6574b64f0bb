/*
 * Runs two dialogs about data base files. The import dialog offers three groups of three radio
 * buttons, whose button ids 0, 1 and 2 are the choice values taken from the data record at opening
 * and written back on OK. The default data base dialog fills a combo box from the program folder
 * and hands the picked name to AcceptDefaultDataBaseChoice, which decides whether the dialog may
 * close. Both write to the caller's record only in accept, so Cancel or the close box leaves it as
 * it was.
 */
#include "conveyance/ui/ImportDBOptionsDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/Globals.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/ui/DialogParts.h"
#include "platform/Services.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CImportDBOptionsDlg::CImportDBOptionsDlg(CImportDBOptionsData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CImportDBOptionsDlg");
    setWindowTitle("Import PLUVIX Data Base File (DB1)");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    // The order pit, pipe, section must match the array in accept, which writes the groups back by
    // the same index.
    const struct {
        const char* title;
        int ids[3];
        const char* ignore;
        int choice;
    } groups[3] = {{"Pit Data", {1451, 132, 133}, "Ignore New, Retain Existing Data", data.m_PitChoice},
                   {"Pipe Data", {1452, 134, 135}, "Ignore New, Retain Exisiting Data", data.m_PipeChoice},
                   {"Overflow Route Cross Sections", {1453, 136, 137}, "Ignore New, Retain Existing Data",
                    data.m_SectionChoice}};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(groups[g].title, this);
        auto* boxLayout = new QVBoxLayout(box);
        m_Groups[g] = new QButtonGroup(this);
        const char* texts[3] = {"Append to Existing Data", "Replace Existing Data", groups[g].ignore};
        for (int i = 0; i < 3; ++i) {
            auto* button = new QRadioButton(texts[i], box);
            button->setObjectName(QString::number(groups[g].ids[i]));
            // The id given here is the choice value itself, so accept can store checkedId without
            // translating it.
            m_Groups[g]->addButton(button, i);
            boxLayout->addWidget(button);
            button->setChecked(i == groups[g].choice);
            // Replacing is for an empty drawing only.
            if (i == 1 && data.m_ShowNote) button->setEnabled(false);
        }
        left->addWidget(box);
    }
    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* explanation = new QLabel("DB1 files contain pit data, pipe data and overflow route cross sections.  You can "
                                   "treat this data in various ways by setting buttons on the left.",
                                   this);
    explanation->setWordWrap(true);
    right->addWidget(explanation);
    auto* note = new QLabel("Replace Existing Data is greyed out because there are pipes, pits or overflow routes "
                            "drawn.  You need an empty drawing to be able to use this option.",
                            this);
    note->setObjectName("1454");
    note->setWordWrap(true);
    // The flag that greys the three Replace buttons also shows this note, so the explanation
    // appears exactly when the option is withheld.
    note->setVisible(data.m_ShowNote != 0);
    right->addWidget(note);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    right->addLayout(buttons);
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, "Cancel", 2, this);
    connect(ok, &QPushButton::clicked, this, &CImportDBOptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ArrangeDialog(this);
}

void CImportDBOptionsDlg::accept()
{
    int* choices[3] = {&m_Data.m_PitChoice, &m_Data.m_PipeChoice, &m_Data.m_SectionChoice};
    // checkedId is -1 when no button of a group is checked, as after an opening choice outside 0
    // to 2. The record then keeps its value.
    for (int g = 0; g < 3; ++g)
        if (m_Groups[g]->checkedId() >= 0) *choices[g] = m_Groups[g]->checkedId();
    QDialog::accept();
}

CSelectDefaultDataBase::CSelectDefaultDataBase(CSelectDefaultDataBaseData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CSelectDefaultDataBase");
    setWindowTitle("Select Default Data Base for New Projects");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("Pluvix provides different data bases containing pits commonly used in different "
                            "Australian states.  Please select an appropriate one.\n\nYou can edit or change the "
                            "default data base at any later time.",
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_Files = new QComboBox(this);
    m_Files->setObjectName("1374");
    layout->addWidget(m_Files);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* help = AddButton(buttons, "Help", 9, this);
    connect(ok, &QPushButton::clicked, this, &CSelectDefaultDataBase::accept);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kDefaultDataBase); });

    // The listing also fills m_OldFileFound, which accept passes on with the chosen name, so it
    // has to run before the dialog can be accepted.
    for (const std::string& name : ListDefaultDataBaseChoices(g_ProgramFolder, m_OldFileFound))
        m_Files->addItem(QString::fromStdString(name));
    // Adding the first item makes the combo box select it. Clearing the selection afterwards means
    // that a data base is taken only when the person picks one.
    m_Files->setCurrentIndex(-1);
    ArrangeDialog(this);
}

void CSelectDefaultDataBase::accept()
{
    const int index = m_Files->currentIndex();
    const std::string name = index >= 0 ? m_Files->currentText().toStdString() : std::string();
    // With nothing picked the name is empty, and this call still decides. A refusal keeps the
    // dialog open and leaves the record untouched.
    if (!AcceptDefaultDataBaseChoice(name, m_OldFileFound)) return;
    m_Data.m_Selection = index;
    m_Data.m_FileName = name;
    QDialog::accept();
}

void RegisterDataBaseFileDialogs()
{
    // The cast is not checked at run time: whoever runs a dialog by this name must pass the
    // matching record type. The record must also outlive the call, as the dialog holds only a
    // reference to it.
    DialogService().RegisterDialog("CImportDBOptionsDlg", [](CDialogData& data) {
        CImportDBOptionsDlg dialog(static_cast<CImportDBOptionsData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CSelectDefaultDataBase", [](CDialogData& data) {
        CSelectDefaultDataBase dialog(static_cast<CSelectDefaultDataBaseData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
