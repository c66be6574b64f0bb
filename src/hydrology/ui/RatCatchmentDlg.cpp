/*
 * Builds the sub-catchment entry dialog for rational and IL-CL models and checks its fields on OK.
 * The constructor creates numbered controls and sorts many of them into groups, which
 * UpdateControls shows or hides according to the model's procedure and the data level. The times
 * have one set for level 0 and another for the higher levels, so SaveTimes and ShowTimes depend on
 * m_DataLevel at the moment of the call. accept reads the entries first, stays open at the first
 * failed check, and only then calls DetectChanges and closes.
 */
#include "hydrology/ui/RatCatchmentDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Impervious time, then pervious time. The index is also the position in both stored sets, so the
// order must stay.
constexpr int kTimeIds[2] = {1269, 1316};

// Gives -1 for no model, which equals none of the types compared here, so callers need no null
// test of their own.
int ModelType(const CLossModel* model) { return model ? model->m_Type : -1; }

} // namespace

CRatCatchmentDlg::CRatCatchmentDlg(CCatchmentDlgData& data, QWidget* parent) : CCatchmentDlgBase(data, parent)
{
    setObjectName("CRatCatchmentDlg");
    setWindowTitle("Sub-Catchment Data (Rational Method)");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    AddLabelledEdit(top, 0, "Sub-catchment name", 176)->setMaxLength(40);
    AddLabelledEdit(top, 1, "Area (ha)", 244);
    layout->addLayout(top);
    layout->addLayout(NewModelChoiceRow("Use default"));
    layout->addLayout(NewDataLevelRow());

    auto* grid = new QGridLayout;
    m_RoofedHeading = NewLabel(this, "Roofed");
    m_ImperviousHeading = NewLabel(this, "Impervious");
    m_PerviousHeading = NewLabel(this, "Pervious");
    grid->addWidget(m_RoofedHeading, 0, 1);
    grid->addWidget(m_ImperviousHeading, 0, 2);
    grid->addWidget(m_PerviousHeading, 0, 3);
    grid->addWidget(NewLabel(this, "Percentage of area"), 1, 0);
    grid->addWidget(NewEdit(this, 245), 1, 1);
    grid->addWidget(NewEdit(this, 247), 1, 2);
    grid->addWidget(NewEdit(this, 249), 1, 3);
    // Puts the caption and both edits into one group so that they show and hide together. Column
    // 1, the roofed one, stays empty in these rows.
    auto addRow = [&](int row, QLabel* caption, int imperviousId, int perviousId, std::vector<QWidget*>& group) {
        grid->addWidget(caption, row, 0);
        QLineEdit* impervious = NewEdit(this, imperviousId);
        QLineEdit* pervious = NewEdit(this, perviousId);
        grid->addWidget(impervious, row, 2);
        grid->addWidget(pervious, row, 3);
        group.insert(group.end(), {caption, impervious, pervious});
    };
    m_TimeCaption = NewLabel(this, "Time of Concentration (mins)");
    addRow(2, m_TimeCaption, 1269, 1316, m_TimeWidgets);
    addRow(3, NewLabel(this, "Flow path length (m)"), 1318, 250, m_DetailedWidgets);
    addRow(4, NewLabel(this, "Flow path slope (%)"), 251, 252, m_DetailedWidgets);
    addRow(5, NewLabel(this, "Roughness"), 253, 254, m_DetailedWidgets);
    QLabel* gutterLength = NewLabel(this, "Gutter length (m)");
    QLabel* gutterSlope = NewLabel(this, "Gutter slope (%)");
    grid->addWidget(gutterLength, 6, 0);
    grid->addWidget(NewEdit(this, 262), 6, 2);
    grid->addWidget(gutterSlope, 7, 0);
    grid->addWidget(NewEdit(this, 1231), 7, 2);
    grid->addWidget(NewEdit(this, 259), 8, 2);
    // DialogItem looks up existing controls, so this has to follow the NewEdit calls for 262 and
    // 1231. Edit 259 is in no group because UpdateControls keeps it hidden at every level.
    m_GutterWidgets = {gutterLength, DialogItem(this, 262), gutterSlope, DialogItem(this, 1231)};
    layout->addLayout(grid);
    layout->addWidget(NewLabel(this, "Notes"));
    layout->addWidget(NewMultiEdit(this, 141));
    layout->addLayout(NewButtonRow([this] { OnHelp(); }));
    ArrangeDialog(this);
}

// Procedure 2 is AS 3500.3.2003 in the numbering of CRatModelDlg. Without a model the answer is
// false.
bool CRatCatchmentDlg::Roofs() const { return m_Data.m_Model && m_Data.m_Model->m_RationalProcedure == 2; }

void CRatCatchmentDlg::OnInitDialog()
{
    const bool rationalDefault = ModelType(g_DefaultHydrologicalModel) == 4;
    const int routingType = RunoffRoutingLayoutType(g_RunoffRoutingLayout);
    // With a Rational default (type 4) the list takes type 4 alone; otherwise it takes types 0, 1
    // and 2 and the type of the runoff routing layout. The test for routingType >= 0 keeps a
    // negative result from being matched as a type.
    FillModelList([&](const CLossModel* m) {
        if (rationalDefault) return m->m_Type == 4;
        return m->m_Type == 0 || m->m_Type == 1 || m->m_Type == 2 || (routingType >= 0 && m->m_Type == routingType);
    });
    if (ModelType(m_Data.m_Model) == 2) {
        setWindowTitle("Sub-catchment data (IL-CL model)");
        m_ImperviousHeading->setText("Effective\r\nImpervious\r\nArea");
        m_PerviousHeading->setText("Remaining\r\nArea");
    }
    CCatchmentDlgBase::OnInitDialog();
}

// Has to run before m_DataLevel changes, or the texts land in the wrong set. Levels 1 and 2 share
// the detailed set.
void CRatCatchmentDlg::SaveTimes()
{
    auto& set = m_Data.m_DataLevel == 0 ? m_Data.m_AbbreviatedTimes : m_Data.m_DetailedTimes;
    for (int i = 0; i < 2; ++i) set[static_cast<std::size_t>(i)] = GetItemText(this, kTimeIds[i]);
}

void CRatCatchmentDlg::ShowTimes()
{
    const auto& set = m_Data.m_DataLevel == 0 ? m_Data.m_AbbreviatedTimes : m_Data.m_DetailedTimes;
    for (int i = 0; i < 2; ++i) SetItemText(this, kTimeIds[i], set[static_cast<std::size_t>(i)]);
}

// Roofs overrides the level: times, flow path and gutter rows all go and the roofed percentage
// appears. Otherwise level 0 shows the times, level 1 adds the flow path rows and level 2 the
// gutter rows as well.
void CRatCatchmentDlg::UpdateControls()
{
    const bool roofs = Roofs();
    const int level = m_Data.m_DataLevel;
    m_RoofedHeading->setVisible(roofs);
    ShowItem(this, 245, roofs);
    m_TimeCaption->setText(level == 0 ? "Time of Concentration (mins)" : "Constant Time (mins)");
    for (QWidget* w : m_TimeWidgets) w->setVisible(!roofs);
    for (int id : {242, 243, 270}) ShowItem(this, id, !roofs);
    for (QWidget* w : m_DetailedWidgets) w->setVisible(!roofs && level >= 1);
    for (QWidget* w : m_GutterWidgets) w->setVisible(!roofs && level == 2);
    ShowItem(this, 259, false);
    ShowItem(this, 257, m_Data.m_OwnModel != 0);
}

void CRatCatchmentDlg::accept()
{
    ExchangeTexts(true);
    SaveTimes();
    if (!CheckName(" is already used.  Please specify a different name.")) return;
    if (!CheckRange(244, "0.0001", "99999") || !CheckRange(247, "0", "100") || !CheckRange(249, "0", "100")) return;
    const double impervious = Number(247), pervious = Number(249);
    const bool roofs = Roofs();
    // Three parts count here: 50, 30 and 20 pass, 50, 30 and 21 are refused. The extra 0.001
    // leaves room for rounding in decimal entries.
    if (roofs) {
        if (!CheckRange(245, "0", "100")) return;
        if (Number(245) + impervious + pervious > 100.001) {
            AfxMessageBox("Please adjust the percentage areas so that the total does not exceed 100%");
            FocusItem(this, 245);
            return;
        }
    } else {
        // The roofed percentage is hidden in this case, so text left in it is not counted.
        if (impervious + pervious > 100.001) {
            AfxMessageBox("Please adjust the percentage areas so that the total does not exceed 100%");
            FocusItem(this, 247);
            return;
        }
        // For an IL-CL model the two areas must fill the sub-catchment: 60 and 39 pass for other
        // models but are refused here.
        if (ModelType(m_Data.m_Model) == 2 && impervious + pervious < 99.999) {
            AfxMessageBox("Please adjust the percentage areas so that the total is 100%");
            FocusItem(this, 247);
            return;
        }
    }
    // A field the user cannot see is left out of the range checks, since a refusal would point at
    // something hidden.
    auto visible = [this](int id) { return IsItemVisible(this, id); };
    for (int id : kTimeIds)
        if (visible(id) && !CheckRange(id, "0", "999")) return;
    // With no impervious area its flow path values do not matter, so their ranges are not checked;
    // the pervious ones below follow the same rule.
    if (impervious > 0.0) {
        if (visible(1318) && !CheckRange(1318, "0", "99999")) return;
        if (visible(251) && !CheckRange(251, "0.1", "30")) return;
        if (visible(253) && !CheckRange(253, "0.01", "30")) return;
    }
    if (pervious > 0.0) {
        if (visible(250) && !CheckRange(250, "1", "99999")) return;
        if (visible(252) && !CheckRange(252, "0.1", "30")) return;
        if (visible(254) && !CheckRange(254, "0.01", "30")) return;
    }
    if (visible(250) && !AcceptFlowPath(250, 252, 254)) return;
    DetectChanges();
    QDialog::accept();
}

void CRatCatchmentDlg::OnHelp()
{
    HelpService().OpenHelpPage(ModelType(m_Data.m_Model) == 2 ? HelpPage::kIlClSubCatchment
                                                              : HelpPage::kSubCatchmentRational);
}
