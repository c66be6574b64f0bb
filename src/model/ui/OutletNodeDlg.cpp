/*
 * Edits an outlet node, with one outlet condition per storm: a constant water level, or free
 * discharge, held as -999. All level edits go into the working array m_Levels, and accept alone
 * copies them to the caller's data, so Cancel drops them. One storm is on display at a time;
 * before another is shown or the dialog is accepted, StoreCurrentStorm checks and stores it and
 * ApplyToStormGroup offers its condition to the storms of equal AEP or ARI. Storm numbers start at
 * 1 and array indices at 0, so storm n is held in m_Levels[n - 1].
 */
#include "model/ui/OutletNodeDlg.h"
#include "platform/HelpPages.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "model/ui/NodeDlg.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The controls that make sense only with a constant level. The edit 1046 among them also serves as
// a state: ApplyToStormGroup does nothing while it is hidden.
constexpr int kLevelControls[] = {1047, 1048, 1256, 1046};
constexpr int kNavigationControls[] = {275, 276, 274, 1300, 1301, 1045, 1048, 1256};

// Can be null in ensemble mode, so callers test it before use.
const CSafePtrList<CStorm>* StormListInUse() { return g_EnsembleMode ? g_EnsembleStormList : &g_StormList; }
} // namespace

COutletNodeDlg::COutletNodeDlg(COutletNodeDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("COutletNodeDlg");
    setWindowTitle("Outlet Node");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Name", 143)->setMaxLength(40);
    AddLabelledEdit(grid, 1, "Surface Level (m)", 102);
    layout->addLayout(grid);

    auto* stormRow = new QHBoxLayout;
    stormRow->addWidget(NewLabel(this, "Storm", 1300));
    QLineEdit* current = NewEdit(this, 275);
    current->setReadOnly(true);
    stormRow->addWidget(current);
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName("276");
    // The bar serves as a pair of step buttons. Resting at 0 between -1 and 1 it has room for a
    // step either way, and the handler puts it back to 0 after each action, so it never reaches an
    // end. Page steps and dragging change no storm.
    bar->setRange(-1, 1);
    bar->setValue(0);
    bar->setFixedHeight(36);
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub) OnVScroll(-1);
        if (action == QAbstractSlider::SliderSingleStepAdd) OnVScroll(1);
        bar->setSliderPosition(0);
    });
    stormRow->addWidget(bar);
    stormRow->addWidget(NewLabel(this, "of", 1301));
    QLineEdit* count = NewEdit(this, 274);
    count->setReadOnly(true);
    stormRow->addWidget(count);
    stormRow->addWidget(NewLabel(this, QString(), 1045), 1);
    layout->addLayout(stormRow);

    QGroupBox* outlet = NewGroup(this, "During this storm the outlet", 1299);
    auto* outletLayout = new QVBoxLayout(outlet);
    NewRadioGroup(outlet, {{"discharges freely to atmosphere", 131}, {"water level is constant", 132}}, outletLayout);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(NewLabel(outlet, "Outlet water level (m)", 1047));
    levelRow->addWidget(NewEdit(outlet, 1046));
    levelRow->addWidget(NewLabel(outlet, "for storm 1", 1048));
    outletLayout->addLayout(levelRow);
    outletLayout->addWidget(NewLabel(outlet,
        "Note:  To set the water level for an AEP select any storm with that AEP and change the water level for that "
        "storm.", 1256));
    layout->addWidget(outlet);
    layout->addWidget(NewLabel(this,
        "Note:  Water levels specified here will be ignored in full unsteady hydraulic models.  They will only be used "
        "in analyses using the Lite hydraulic models.", 1257));
    layout->addWidget(NewLabel(this, "Comments"));
    layout->addWidget(NewMultiEdit(this, 141));
    layout->addLayout(NewOkCancelRow(this, 106, "&Help", [this] { OnHelp(); }));
    for (int id : {131, 132}) {
        auto* radio = qobject_cast<QAbstractButton*>(DialogItem(this, id));
        // Qt emits clicked for a user's click but not for setChecked, so these handlers can ask
        // questions without being set off by a button that is merely checked from code.
        connect(radio, &QAbstractButton::clicked, this, [this, id] {
            if (id == 131)
                OnFreeDischarge();
            else
                OnConstantLevel();
        });
    }
    ArrangeDialog(this);
}

// Walks the list from its head, counting from 1, so StormAt(3) returns what the third GetNext
// gives. A number below 1 or past the end, or a missing list, gives null.
CStorm* COutletNodeDlg::StormAt(int number) const
{
    const CSafePtrList<CStorm>* storms = StormListInUse();
    if (!storms) return nullptr;
    POSITION pos = storms->GetHeadPosition();
    for (int i = 1; pos; ++i) {
        CStorm* storm = storms->GetNext(pos);
        if (i == number) return storm;
    }
    return nullptr;
}

void COutletNodeDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 141, m_Comments);
    // Storm count, number and name are only ever written to the controls; the user cannot edit
    // them.
    if (!save) {
        SetItemText(this, 274, Format("%d", m_StormCount));
        SetItemText(this, 275, Format("%d", m_CurrentStormNumber));
        SetItemText(this, 1045, m_StormName);
    }
    ExchangeText(&dx, 1046, m_WaterLevel);
    ExchangeRadio(&dx, {131, 132}, m_OutletChoice);
    ExchangeText(&dx, 143, m_Name);
    ExchangeText(&dx, 102, m_SurfaceLevel);
}

void COutletNodeDlg::ShowLevelControls(bool show)
{
    for (int id : kLevelControls) ShowItem(this, id, show);
}

void COutletNodeDlg::OnInitDialog()
{
    m_Name = m_Data.m_Name;
    m_SurfaceLevel = m_Data.m_SurfaceLevel;
    m_Comments = m_Data.m_Comments;
    m_CurrentStormNumber = 1;
    const CSafePtrList<CStorm>* storms = StormListInUse();
    m_StormCount = storms ? storms->GetCount() : 0;
    // One entry more than there are storms, so that m_Levels[0] can be read even when there are
    // none. All start as free discharge.
    m_Levels.assign(m_StormCount + 1, -999.0f);
    // Copies only the indices both arrays have. With 3 storms there are 4 entries; if the data
    // holds 2 levels, entries 2 and 3 stay at -999.
    for (std::size_t i = 0; i < m_Levels.size() && i < m_Data.m_Levels.size(); ++i) m_Levels[i] = m_Data.m_Levels[i];
    m_CurrentStorm = StormAt(1);
    m_StormName = m_CurrentStorm ? m_CurrentStorm->m_Name : std::string();
    m_WaterLevel.clear();
    m_OutletChoice = 0;
    // Free discharge is told by a threshold rather than by equality with -999: a stored 2.5
    // selects the constant level and shows "2.5", while -999 leaves the edit empty.
    if (m_StormCount > 0 && m_Levels[0] > -998.0f) {
        m_WaterLevel = Format("%g", static_cast<double>(m_Levels[0]));
        m_OutletChoice = 1;
    }
    Exchange(false);
    ShowLevelControls(m_Levels[0] > -998.0f);
    if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4) {
        SetItemText(this, 1299, "The outlet");
        // Only the first storm's condition: the storm navigation is out of sight.
        for (int id : kNavigationControls)
            if (QWidget* item = DialogItem(this, id)) item->setVisible(false);
    }
    if (!g_EnsembleMode)
        SetItemText(this, 1256, "Note:  To set the water level for an ARI select any storm with that ARI and set the water "
                                "level for that storm.");
    if (!m_Data.m_NoteFlag)
        ShowItem(this, 1257, false);
    else if (!g_BasicModelAvailable)
        SetItemText(this, 1257, "Note:  Water levels specified here will be ignored in Full Unsteady hydraulic models.  "
                                "They will only be used in analyses using the Lite hydraulic model.");
}

int COutletNodeDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Reads the controls and checks them, then stores the displayed storm's condition. On false the
// user has been told why, m_Levels is unchanged, and the caller must stay on this storm.
bool COutletNodeDlg::StoreCurrentStorm()
{
    Exchange(true);
    if (m_Name.empty()) {
        AfxMessageBox("Please enter the node name");
        FocusItem(this, 143);
        return false;
    }
    if (g_ShapeList && !g_ShapeList->IsNameUnique(m_Name, m_Data.m_Node)) {
        AfxMessageBox(m_Name + " is already used.  Please specify a different node name.");
        return false;
    }
    if (!CheckItemInRange(this, 102, "-999.0", "20000", true)) return false;
    if (m_OutletChoice == 1 && m_WaterLevel.empty()) {
        AfxMessageBox("ERROR: Please enter the water level, or check the 'discharges freely to atmosphere' box");
        return false;
    }
    if (m_OutletChoice == 1 && !CheckItemInRange(this, 1046, "-999.0", "20000")) return false;
    // The radio choice decides, not the edit: with free discharge chosen, text left in the level
    // edit is ignored.
    m_Levels[m_CurrentStormNumber - 1] = m_OutletChoice == 1 ? static_cast<float>(TextToDouble(m_WaterLevel)) : -999.0f;
    return true;
}

// Offers the displayed condition to every storm whose AEP (ensemble mode) or ARI text equals the
// current storm's. It works from m_OutletChoice and m_WaterLevel, so callers bring these up to
// date first.
void COutletNodeDlg::ApplyToStormGroup()
{
    if (!IsItemVisible(this, 1046) || !m_CurrentStorm) return;
    const std::string key = g_EnsembleMode ? m_CurrentStorm->m_Aep : m_CurrentStorm->m_Ari;
    const bool level = m_OutletChoice == 1;
    const float value = level ? static_cast<float>(TextToDouble(m_WaterLevel)) : -999.0f;
    std::string question, confirmation;
    if (g_EnsembleMode) {
        question = level ? Format("Do you want to set a water level of %s for all %s AEP storms?", m_WaterLevel.c_str(), key.c_str())
                         : Format("Do you want to set free discharge for all %s AEP storms?", key.c_str());
        confirmation = level ? Format("Water levels have been set for all %s AEP storms.", key.c_str())
                             : Format("Free discharge has been set for all %s AEP storms.", key.c_str());
    } else {
        question = level ? Format("Do you want to set a water level of %s for all %s year storms?", m_WaterLevel.c_str(), key.c_str())
                         : Format("Do you want to set free discharge for all %s year storms?", key.c_str());
        confirmation = level ? Format("Water levels have been set for all %s year storms.", key.c_str())
                             : Format("Free discharge has been set for all %s year storms.", key.c_str());
    }
    bool asked = false;
    bool changed = false;
    for (int number = 1; number <= m_StormCount; ++number) {
        CStorm* storm = StormAt(number);
        if (!storm || (g_EnsembleMode ? storm->m_Aep : storm->m_Ari) != key) continue;
        // Storms that already agree are passed over, and the question comes only at the first that
        // differs. If storms 2, 4 and 5 share a key and hold 3.1, 3.1 and 2, leaving storm 2 asks
        // at storm 5 and changes only that one; if all hold 3.1, no message appears.
        if (m_Levels[number - 1] == value) continue;
        if (!asked) {
            asked = true;
            // No leaves the whole group as it is. A level already stored for the current storm
            // stays, and the question returns the next time that storm is left while others still
            // differ.
            if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
        }
        m_Levels[number - 1] = value;
        changed = true;
    }
    if (changed) AfxMessageBox(confirmation);
}

// Needs m_CurrentStormNumber and m_StormName set beforehand, since Exchange writes them to the
// controls along with the level.
void COutletNodeDlg::ShowCurrentStorm()
{
    const float level = m_Levels[m_CurrentStormNumber - 1];
    if (level < -998.0f) {
        m_OutletChoice = 0;
        m_WaterLevel.clear();
    } else {
        m_WaterLevel = Format("%g", static_cast<double>(level));
        m_OutletChoice = 1;
    }
    Exchange(false);
    ShowLevelControls(level > -998.0f);
}

void COutletNodeDlg::OnFreeDischarge()
{
    m_OutletChoice = 0;
    // The level edit is still visible, so the free-discharge question is asked.
    CDataExchange dx{true, this};
    ExchangeText(&dx, 1046, m_WaterLevel);
    // Must run before the level controls are hidden. The current storm is not stored yet, so its
    // own old level can also prompt the question. After a No, StoreCurrentStorm still sets this
    // one storm to -999 when it is left or OK is pressed.
    ApplyToStormGroup();
    ShowLevelControls(false);
}

void COutletNodeDlg::OnConstantLevel()
{
    // Nothing is stored here; the level is demanded and checked when the storm is left or the
    // dialog accepted.
    m_OutletChoice = 1;
    ShowLevelControls(true);
}

void COutletNodeDlg::OnVScroll(int direction)
{
    const int next = m_CurrentStormNumber + direction;
    // Steps past either end are ignored: at storm 1 a step up gives 0 and returns before anything
    // is checked or stored.
    if (next < 1 || next > m_StormCount) return;
    // The old storm must be stored and its group handled before the current number and storm move
    // on, because both calls work on those members.
    if (!StoreCurrentStorm()) return;
    ApplyToStormGroup();
    m_CurrentStorm = StormAt(next);
    m_StormName = m_CurrentStorm ? m_CurrentStorm->m_Name : std::string();
    m_CurrentStormNumber = next;
    ShowCurrentStorm();
    SetItemText(this, 1048, Format("for storm %d", m_CurrentStormNumber));
}

void COutletNodeDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kOutletNode); }

void COutletNodeDlg::accept()
{
    if (!StoreCurrentStorm()) return;
    if (!m_DateWarningGiven && LooksLikeDate(m_Name)) {
        AfxMessageBox(DateLikeNameWarning("Excel"));
        FocusItem(this, 143);
        m_DateWarningGiven = 1;
        return;
    }
    // Comes before the copy to the data because it can still change m_Levels. Answering No does
    // not stop the dialog from closing.
    ApplyToStormGroup();
    m_Data.m_Name = m_Name;
    m_Data.m_SurfaceLevel = m_SurfaceLevel;
    m_Data.m_Comments = m_Comments;
    // The data's array keeps its length; entries beyond the dialog's own stay as they were.
    for (std::size_t i = 0; i < m_Data.m_Levels.size() && i < m_Levels.size(); ++i) m_Data.m_Levels[i] = m_Levels[i];
    m_Levels.clear();
    QDialog::accept();
}

// The caller's data has not been written to at this point, so dropping the working levels also
// undoes any group changes the user had confirmed.
void COutletNodeDlg::reject()
{
    m_Levels.clear();
    QDialog::reject();
}
