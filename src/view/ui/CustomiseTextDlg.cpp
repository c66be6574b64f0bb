/*
 * Builds the label-choice dialog from a CCustomiseTextData and gives the user's choices back as a
 * new one. AddGroup makes the radio buttons of a group and registers each under its label index,
 * so Values can read the choice back as an id whatever the order on the screen. The handler set up
 * by RegisterCustomiseTextDialog runs the dialog modally on the caller's data and overwrites that
 * data only after OK.
 */
#include "view/ui/CustomiseTextDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

// texts is indexed by label value, while screenOrder gives the order down the screen. An index in
// screenOrder must lie within texts, since operator[] does not check it. A chosen value that is
// not in screenOrder leaves the group with no button checked.
QButtonGroup* CCustomiseTextDlg::AddGroup(QBoxLayout* layout, const char* caption, int firstControl,
                                          const std::vector<const char*>& texts, const std::vector<int>& screenOrder, int chosen)
{
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(QString::number(firstControl));
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    // For the pipes the order ends 6, 9, 7, 8: the eighth button down is "Peak U/S and D/S HGL"
    // with id 9, followed by "Minimum cover depth" with id 7 and "Nothing" with id 8.
    for (int index : screenOrder) {
        auto* button = new QRadioButton(texts[static_cast<std::size_t>(index)], box);
        button->setObjectName(QString("%1_%2").arg(firstControl).arg(index));
        button->setChecked(index == chosen);
        // The id is given explicitly because Values returns it as the label value. Without it Qt
        // hands out negative ids, which Values takes for no choice.
        group->addButton(button, index);
        boxLayout->addWidget(button);
    }
    boxLayout->addStretch();
    layout->addWidget(box);
    return group;
}

CCustomiseTextDlg::CCustomiseTextDlg(const CCustomiseTextData& data, QWidget* parent) : QDialog(parent), m_Initial(data)
{
    setObjectName("CCustomiseTextDlg");
    setWindowTitle("Customise Drawing Text ");
    auto* layout = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    layout->addLayout(row1);
    layout->addLayout(row2);
    m_Pipes = AddGroup(row1, "For pipes show", 1152,
                       {"Name", "Peak flow", "Diameter", "Length", "Slope", "Length and Diameter", "U/S and D/S Invert Level",
                        "Minimum cover depth", "Nothing", "Peak U/S and D/S HGL"},
                       {0, 1, 2, 3, 4, 5, 6, 9, 7, 8}, data.m_PipeLabel);
    // "Nothing" stands last on the screen but keeps index 2. A new label needs a new index at the
    // end of the texts, or stored values would change their meaning.
    m_Nodes = AddGroup(row1, "For nodes show", 1158, {"Name", "Peak water level", "Nothing", "Freeboard", "Surface level", "Ku for pits"},
                       {0, 1, 3, 4, 5, 2}, data.m_NodeLabel);
    m_Irregular = AddGroup(row1, "For irregular channels show", 1165, {"Name", "Peak flow", "Length", "Nothing"}, {0, 1, 2, 3},
                           data.m_IrregularLabel);
    m_Channels = AddGroup(row2, "For prismatic channels show", 1160,
                          {"Name", "Peak flow", "Length", "Slope", "U/S and D/S Invert Level", "Nothing"}, {0, 1, 2, 3, 4, 5},
                          data.m_ChannelLabel);
    m_Catchments = AddGroup(row2, "For catchments show", 1169, {"Name", "Peak flow", "Nothing"}, {0, 1, 2}, data.m_CatchmentLabel);
    m_Routes = AddGroup(row2, "For overflow routes show", 1179, {"Name", "Peak flow", "Volume carried", "Nothing", "Max width of flow"},
                        {0, 1, 4, 2, 3}, data.m_OverflowRouteLabel);
    m_HideZeroFlows = new QCheckBox("Hide zero flows", this);
    m_HideZeroFlows->setObjectName("1175");
    m_HideZeroFlows->setChecked(data.m_HideZeroFlows != 0);
    layout->addWidget(m_HideZeroFlows);
    for (const char* text : {"Notes:  1) Peak flows and water levels will be for the storm currently selected in the Storm List window.",
                             "2) In the Lite and Full Unsteady hydraulic models peak flow is measured in the centre of the link.  In the "
                             "basic hydraulic model (superseded) it was measured at the upstream end of the link."}) {
        auto* note = new QLabel(text, this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    buttons->button(QDialogButtonBox::Help)->setObjectName("9");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Help opens its page and leaves the dialog running, as this signal is tied to neither accept
    // nor reject.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { HelpService().OpenHelpPage(HelpPage::kCustomiseText); });
    layout->addWidget(buttons);
    ArrangeDialog(this);
}

// checkedId is -1 when no button of the group is checked, and the value the dialog was opened with
// then stays. A pipe label of 12, for example, matches no button and comes back as 12 unless the
// user picks one.
CCustomiseTextData CCustomiseTextDlg::Values() const
{
    const auto chosen = [](const QButtonGroup* group, int initial) { return group->checkedId() >= 0 ? group->checkedId() : initial; };
    CCustomiseTextData values;
    values.m_PipeLabel = chosen(m_Pipes, m_Initial.m_PipeLabel);
    values.m_NodeLabel = chosen(m_Nodes, m_Initial.m_NodeLabel);
    values.m_IrregularLabel = chosen(m_Irregular, m_Initial.m_IrregularLabel);
    values.m_ChannelLabel = chosen(m_Channels, m_Initial.m_ChannelLabel);
    values.m_CatchmentLabel = chosen(m_Catchments, m_Initial.m_CatchmentLabel);
    values.m_OverflowRouteLabel = chosen(m_Routes, m_Initial.m_OverflowRouteLabel);
    // A flag that came in as another non-zero number leaves as 1.
    values.m_HideZeroFlows = m_HideZeroFlows->isChecked() ? 1 : 0;
    return values;
}

void RegisterCustomiseTextDialog()
{
    DialogService().RegisterDialog("CCustomiseTextDlg", [](CDialogData& data) {
        auto* values = dynamic_cast<CCustomiseTextData*>(&data);
        // Data of another type ends as a cancel before a dialog is built.
        if (!values) return IDCANCEL;
        CCustomiseTextDlg dialog(*values);
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        *values = dialog.Values();
        return IDOK;
    });
}
