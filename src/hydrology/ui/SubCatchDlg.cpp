/*
 * Builds the three-column sub-catchment dialog, checks it on OK, and registers this and two
 * related catchment dialogs by name. The columns are paved, supplementary and grassed areas, and
 * every row and id list keeps that order. UpdateControls shows the fields that belong to
 * m_DataLevel, and accept checks an area's flow path only if its percentage is above zero and the
 * field is visible. The times are kept in one set for level 0 and another for levels 1 and 2.
 * Field 1236 holds a lag factor at level 2 and a lag time below it.
 */
#include "hydrology/ui/SubCatchDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/ui/CatchmentEmulationDlg.h"
#include "hydrology/ui/RatCatchmentDlg.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Times of the paved, supplementary and grassed columns. The index is also the position in the
// stored sets.
constexpr int kTimeIds[3] = {246, 1230, 1238};

} // namespace

CSubCatchDlg::CSubCatchDlg(CCatchmentDlgData& data, QWidget* parent) : CCatchmentDlgBase(data, parent)
{
    setObjectName("CSubCatchDlg");
    setWindowTitle("Sub-Catchment Data");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    AddLabelledEdit(top, 0, "Sub-catchment name", 176)->setMaxLength(40);
    AddLabelledEdit(top, 1, "Area (ha)", 244);
    layout->addLayout(top);
    layout->addLayout(NewModelChoiceRow("Default model"));
    layout->addLayout(NewDataLevelRow());

    auto* grid = new QGridLayout;
    // A type 1 model gets the Paved, Supplementary and Grassed headings; other types, or no model,
    // get EIA, RIA and PA. The choice is made from the model present at construction.
    const bool okrim = data.m_Model && data.m_Model->m_Type == 1;
    const char* headings[3] = {okrim ? "Paved" : "EIA", okrim ? "Supplementary" : "RIA", okrim ? "Grassed" : "PA"};
    for (int c = 0; c < 3; ++c) {
        m_ColumnHeadings.push_back(NewLabel(this, headings[c]));
        grid->addWidget(m_ColumnHeadings.back(), 0, c + 1);
    }
    // Places the edits from column 1 rightwards in the order of ids. A null group is for rows that
    // stay visible at every level.
    auto addRow = [&](int row, QLabel* caption, std::initializer_list<int> ids, std::vector<QWidget*>* group) {
        grid->addWidget(caption, row, 0);
        if (group) group->push_back(caption);
        int c = 1;
        for (int id : ids) {
            QLineEdit* edit = NewEdit(this, id);
            grid->addWidget(edit, row, c++);
            if (group) group->push_back(edit);
        }
    };
    addRow(1, NewLabel(this, "Percentage of area"), {245, 247, 249}, nullptr);
    m_TimeCaption = NewLabel(this, "Time of concentration (mins)");
    addRow(2, m_TimeCaption, {246, 1230, 1238}, nullptr);
    grid->addWidget(NewLabel(this, "(added to the computed travel times)", 271), 3, 1, 1, 3);
    addRow(4, NewLabel(this, "Flow path length (m)"), {253, 275, 255}, &m_DetailedWidgets);
    addRow(5, NewLabel(this, "Flow path slope (%)"), {254, 276, 256}, &m_DetailedWidgets);
    m_RoughnessCaption = NewLabel(this, "Retardance coefficient n*");
    addRow(6, m_RoughnessCaption, {278, 1239, 279}, &m_DetailedWidgets);
    layout->addLayout(grid);

    auto* gutter = new QGridLayout;
    QLabel* gutterLength = NewLabel(this, "Gutter length (m)");
    QLabel* gutterSlope = NewLabel(this, "Gutter slope (%)");
    gutter->addWidget(gutterLength, 0, 0);
    gutter->addWidget(NewEdit(this, 262), 0, 1);
    gutter->addWidget(gutterSlope, 1, 0);
    gutter->addWidget(NewEdit(this, 1231), 1, 1);
    gutter->addWidget(NewLabel(this, "Gutter flow factor"), 2, 0);
    gutter->addWidget(NewEdit(this, 259), 2, 1);
    // The lookups need 262 and 1231 to exist already.
    m_GutterWidgets = {gutterLength, DialogItem(this, 262), gutterSlope, DialogItem(this, 1231)};
    m_LagCaption = NewLabel(this, "Lag time (minutes)");
    gutter->addWidget(m_LagCaption, 3, 0);
    gutter->addWidget(NewEdit(this, 1236), 3, 1);
    layout->addLayout(gutter);
    // The gutter flow factor is kept but never shown.
    gutter->itemAtPosition(2, 0)->widget()->hide();
    ShowItem(this, 259, false);

    layout->addWidget(NewLabel(this, "Notes"));
    layout->addWidget(NewMultiEdit(this, 141));
    layout->addLayout(NewButtonRow([this] { OnHelp(); }));

    // editingFinished comes when the field loses focus or Enter is pressed, so the remaining
    // percentages fill in as the user moves on. findChild searches by object name, which here is
    // the id as text.
    connect(findChild<QLineEdit*>("245"), &QLineEdit::editingFinished, this, [this] { OnKillfocusPaved(); });
    connect(findChild<QLineEdit*>("247"), &QLineEdit::editingFinished, this, [this] { OnKillfocusSupplementary(); });
    ArrangeDialog(this);
}

void CSubCatchDlg::OnInitDialog()
{
    const CLossModel* defaultModel = g_DefaultHydrologicalModel;
    const bool defaultFamily = defaultModel && (defaultModel->m_Type == 0 || defaultModel->m_Type == 1 ||
                                                defaultModel->m_Type == 2 || defaultModel->m_Type == 9);
    const int routingType = RunoffRoutingLayoutType(g_RunoffRoutingLayout);
    // Types 0, 1, 2 and 9 are always listed. The type of the runoff routing layout joins them only
    // if the default model is itself one of those four types, and a negative routingType matches
    // nothing.
    FillModelList([&](const CLossModel* m) {
        return m->m_Type == 0 || m->m_Type == 1 || m->m_Type == 2 || m->m_Type == 9 ||
               (defaultFamily && routingType >= 0 && m->m_Type == routingType);
    });
    // Equation 0 works with a Horton roughness; otherwise the caption from the constructor, the
    // retardance coefficient, stays.
    if (m_Data.m_Model && m_Data.m_Model->m_OverlandFlowEquation == 0) m_RoughnessCaption->setText("Horton roughness n");
    CCatchmentDlgBase::OnInitDialog();
}

// Writes to the set of the current level, so it has to run before m_DataLevel changes, and
// ShowTimes after.
void CSubCatchDlg::SaveTimes()
{
    auto& set = m_Data.m_DataLevel == 0 ? m_Data.m_AbbreviatedTimes : m_Data.m_DetailedTimes;
    for (int i = 0; i < 3; ++i) set[static_cast<std::size_t>(i)] = GetItemText(this, kTimeIds[i]);
}

void CSubCatchDlg::ShowTimes()
{
    const auto& set = m_Data.m_DataLevel == 0 ? m_Data.m_AbbreviatedTimes : m_Data.m_DetailedTimes;
    for (int i = 0; i < 3; ++i) SetItemText(this, kTimeIds[i], set[static_cast<std::size_t>(i)]);
}

// Going from level 0 to 1 keeps the text of 1236; going from 1 to 2, or from 2 to 0, blanks it.
// The times are not moved here.
void CSubCatchDlg::ChangeLevel(int level)
{
    // A lag factor of comprehensive data is no lag time, and the reverse.
    if ((m_Data.m_DataLevel == 2) != (level == 2)) SetItemText(this, 1236, "");
    m_Data.m_DataLevel = level;
}

void CSubCatchDlg::UpdateControls()
{
    const int level = m_Data.m_DataLevel;
    m_TimeCaption->setText(level == 0 ? "Time of concentration (mins)" : "Additional time (mins)");
    ShowItem(this, 271, level != 0);
    // Level 1 adds the flow path rows, and level 2 adds the gutter rows to them.
    for (QWidget* w : m_DetailedWidgets) w->setVisible(level >= 1);
    for (QWidget* w : m_GutterWidgets) w->setVisible(level == 2);
    if (level == 2) {
        m_LagCaption->setText("Lag factor (0.0 to 1.0)");
        m_LagCaption->show();
        ShowItem(this, 1236, true);
    } else {
        m_LagCaption->setText("Lag time (minutes)");
        const std::string lag = GetItemText(this, 1236);
        // Below level 2 the lag time shows only when it has a value: 5 keeps the row visible,
        // blank or 0 hides it. The text is read from the control, so it must be loaded before this
        // runs.
        const bool shown = !lag.empty() && TextToDouble(lag) != 0.0;
        m_LagCaption->setVisible(shown);
        ShowItem(this, 1236, shown);
    }
    ShowItem(this, 259, false);
    ShowItem(this, 270, level == 2);
    ShowItem(this, 257, m_Data.m_OwnModel != 0);
}

void CSubCatchDlg::OnKillfocusPaved()
{
    // Acts only while both other fields are blank, so it does not overwrite figures the user has
    // typed.
    if (GetItemText(this, 247).empty() && GetItemText(this, 249).empty() && Number(245) == 100.0) {
        SetItemText(this, 247, "0");
        SetItemText(this, 249, "0");
    }
}

void CSubCatchDlg::OnKillfocusSupplementary()
{
    if (!GetItemText(this, 249).empty()) return;
    // Paved 60 and supplementary 10 give a grassed area of 30. With 80 and 30 the rest is -10, and
    // the field is left blank.
    const double rest = 100.0 - Number(245) - Number(247);
    if (rest >= 0.0) SetItemText(this, 249, Format("%G", rest));
}

void CSubCatchDlg::accept()
{
    ExchangeTexts(true);
    SaveTimes();
    if (!CheckName(" is already used.  Please specify a different name.")) return;
    // Supplementary stops at 99 because it cannot stand without some grassed area, which the check
    // after this one enforces.
    if (!CheckRange(244, "0.0001", "99999") || !CheckRange(245, "0", "100") || !CheckRange(247, "0", "99") ||
        !CheckRange(249, "0", "100"))
        return;
    const double paved = Number(245), supplementary = Number(247), grassed = Number(249);
    if (supplementary > 0.0001 && grassed < 0.0001) {
        AfxMessageBox("Please enter a value greater than 0 (because supplementary area is greater than 0)");
        FocusItem(this, 249);
        return;
    }
    // 50, 20 and 30 pass, while 50, 20 and 31 are refused. A total below 100 is accepted, and the
    // extra 0.001 allows for rounding.
    if (paved + supplementary + grassed > 100.001) {
        AfxMessageBox("Please adjust the percentage areas so that the total does not exceed 100%");
        FocusItem(this, 245);
        return;
    }
    // No visibility test is needed, as UpdateControls does not hide the times at any level.
    for (int id : kTimeIds)
        if (!CheckRange(id, "0", "999")) return;
    auto visible = [this](int id) { return IsItemVisible(this, id); };
    // A paved area of 0 skips this block, so values left in its fields cannot block OK. The gutter
    // fields are checked here too and are therefore skipped along with it.
    if (paved > 0.0) {
        if (visible(253) && !CheckRange(253, "0", "99999")) return;
        if (visible(254) && !CheckRange(254, "0.1", "30")) return;
        if (visible(278) && !CheckRange(278, "0.01", "30")) return;
        if (visible(262) && !CheckRange(262, "0", "999")) return;
        if (visible(1231) && !CheckRange(1231, "0.1", "30.0")) return;
    }
    if (supplementary > 0.0) {
        if (visible(275) && !CheckRange(275, "0", "99999")) return;
        if (visible(276) && !CheckRange(276, "0.1", "30")) return;
        if (visible(1239) && !CheckRange(1239, "0.01", "30")) return;
    }
    if (grassed > 0.0) {
        // The shortest grassed flow path is 1, whereas the paved and supplementary ones may be 0.
        if (visible(255) && !CheckRange(255, "1", "99999")) return;
        if (visible(256) && !CheckRange(256, "0.1", "30")) return;
        if (visible(279) && !CheckRange(279, "0.01", "30")) return;
        // Only level 2 with a grassed area demands a lag factor. At the lower levels the same
        // field is a lag time and is not checked here.
        if (m_Data.m_DataLevel == 2) {
            if (GetItemText(this, 1236).empty()) {
                AfxMessageBox("Please enter a number", MB_OK, "Warning");
                FocusItem(this, 1236);
                return;
            }
            if (!CheckRange(1236, "0", "1.0")) return;
        }
    }
    if (!CheckModelChosen("Default model button.")) return;
    // The three ids are the grassed length, slope and roughness, which are shown from level 1 up.
    // A false result keeps the dialog open.
    if (m_Data.m_DataLevel >= 1 && !AcceptFlowPath(255, 256, 279)) return;
    DetectChanges();
    QDialog::accept();
}

void CSubCatchDlg::OnHelp()
{
    HelpService().OpenHelpPage(m_Data.m_Model && m_Data.m_Model->m_Type == 2 ? HelpPage::kIlClSubCatchmentOfSubCatchDlg
                                                                           : HelpPage::kSubCatchment);
}

// Has to run before anything opens these dialogs by name. Each handler casts without a check, so
// all three names must be given a CCatchmentDlgData. The dialog lives only for the length of the
// call and returns IDOK or IDCANCEL style results from DoModal.
void RegisterCatchmentDialogs()
{
    DialogService().RegisterDialog("CSubCatchDlg", [](CDialogData& data) {
        CSubCatchDlg dialog(static_cast<CCatchmentDlgData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CCatchmentEmulationDlg", [](CDialogData& data) {
        CCatchmentEmulationDlg dialog(static_cast<CCatchmentDlgData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CRatCatchmentDlg", [](CDialogData& data) {
        CRatCatchmentDlg dialog(static_cast<CCatchmentDlgData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
