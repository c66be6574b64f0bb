/*
 * Asks which layers of a DXF drawing hold the pipes, the pits and, if wanted, the background. The
 * registered handler builds a new dialog for each request, DoModal fills its lists and runs it,
 * and accept copies the choices into the public members once they are complete. The handler then
 * moves them into the caller's data, so a cancelled dialog leaves that data as it was.
 */
#include "exchange/cad/ui/ReadDXFDlg.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "exchange/cad/DxfCommands.h"
#include "platform/Services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// An index of -1 means that nothing is chosen, and it is reported as an empty string; accept
// relies on this to tell a missing choice.
std::string ChosenText(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentText().toStdString() : std::string();
}

} // namespace

CReadDXFDlg::CReadDXFDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CReadDXFDlg");
    setWindowTitle("Import Pipes and Pits from DXF File");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    m_PipeList = NewDropList(this, 199);
    m_PitList = NewDropList(this, 105);
    m_BackgroundList = NewDropList(this, 202);
    grid->addWidget(NewLabel(this, "Pipes are on layer"), 0, 0);
    grid->addWidget(m_PipeList, 0, 1);
    grid->addWidget(NewLabel(this, "Pits are on layer"), 1, 0);
    grid->addWidget(m_PitList, 1, 1);
    grid->addWidget(NewLabel(this, "Background is on\nlayer (optional)"), 2, 0);
    grid->addWidget(m_BackgroundList, 2, 1);
    layout->addLayout(grid);
    QLabel* note = NewLabel(
        this, "Note:  If you import a background layer you can change its colour from the View/Background menu item.");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(NewOkCancelRow(this));
    resize(360, 200);
    ArrangeDialog(this);
}

// Adds to the lists without clearing them, so it is meant to run once per dialog; a second call
// would show each layer twice.
void CReadDXFDlg::OnInitDialog(const std::vector<std::string>& layerNames)
{
    for (QComboBox* list : {m_PipeList, m_PitList, m_BackgroundList}) {
        for (const std::string& name : layerNames) list->addItem(QString::fromStdString(name));
        list->model()->sort(0);
        // Qt selects the first item added to an empty list. Resetting this last leaves all three
        // blank, so that the user has to choose a pipe and a pit layer and no background is taken
        // by accident.
        list->setCurrentIndex(-1);
    }
}

// The members are assigned only after both required lists have passed, so a refused OK changes
// none of them. A refusal also moves the focus to the list that needs a choice.
void CReadDXFDlg::accept()
{
    const std::string pipe = ChosenText(m_PipeList);
    if (pipe.empty()) {
        AfxMessageBox("Please specify Pipe Layer", MB_OK);
        m_PipeList->setFocus();
        return;
    }
    const std::string pit = ChosenText(m_PitList);
    if (pit.empty()) {
        AfxMessageBox("Please specify the pit layer name", MB_OK);
        m_PitList->setFocus();
        return;
    }
    m_PipeLayer = pipe;
    m_PitLayer = pit;
    m_BackgroundLayer = ChosenText(m_BackgroundList);
    QDialog::accept();
}

int CReadDXFDlg::DoModal(const std::vector<std::string>& layerNames)
{
    OnInitDialog(layerNames);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Must run before the dialog is asked for by name. The caller's object has to be a CReadDXFData,
// as the cast is not checked.
void RegisterReadDXFDialog()
{
    DialogService().RegisterDialog("CReadDXFDlg", [](CDialogData& data) {
        auto& values = static_cast<CReadDXFData&>(data);
        CReadDXFDlg dialog(DialogParentWindow());
        if (dialog.DoModal(values.m_LayerNames) != IDOK) return IDCANCEL;
        values.m_PipeLayer = dialog.m_PipeLayer;
        values.m_PitLayer = dialog.m_PitLayer;
        values.m_BackgroundLayer = dialog.m_BackgroundLayer;
        return IDOK;
    });
}
