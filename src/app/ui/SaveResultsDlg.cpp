/*
 * Asks whether results go into the data file and returns the answer with the state of the check
 * box. The registered function takes a CSaveResultsData, runs the dialog, writes the check box
 * back and returns 1 for Yes or 2 for No.
 */
#include "app/ui/SaveResultsDlg.h"
#include "app/ui/DialogLayout.h"

#include "app/VessaDoc.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CSaveResultsDlg::CSaveResultsDlg(int dontAsk, QWidget* parent) : QDialog(parent)
{
    setObjectName("CSaveResultsDlg");
    setWindowTitle("Save Results?");
    auto* text = new QLabel("Do you want to save results with the data file?", this);
    auto* yes = new QPushButton("&Yes", this);
    yes->setObjectName("1");
    yes->setDefault(true);
    auto* no = new QPushButton("&No", this);
    no->setObjectName("2");
    m_DontAsk = new QCheckBox("Dont ask me again", this);
    m_DontAsk->setObjectName("1474");
    m_DontAsk->setChecked(dontAsk != 0);
    // The answer is stored before the dialog closes. m_Answer starts at 2, so Escape or closing
    // the window counts as No.
    connect(yes, &QPushButton::clicked, this, [this] {
        m_Answer = 1;
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        m_Answer = 2;
        reject();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_DontAsk);
    layout->addLayout(buttons);
    ArrangeDialog(this);
}

int CSaveResultsDlg::DontAsk() const
{
    return m_DontAsk->isChecked() ? 1 : 0;
}

void RegisterSaveResultsDialog()
{
    DialogService().RegisterDialog("CSaveResultsDlg", [](CDialogData& data) {
        auto& values = static_cast<CSaveResultsData&>(data);
        CSaveResultsDlg dialog(values.m_DontAsk);
        dialog.exec();
        // The check box is written back whatever the answer was, so "Dont ask me again" also holds
        // after No or a closed window.
        values.m_DontAsk = dialog.DontAsk();
        return dialog.Answer();
    });
}
