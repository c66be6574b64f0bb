/*
 * Runs the shared part of a modal sub-catchment dialog on a data object owned by the caller.
 * Opening takes a snapshot of the data and fills the controls, which are found by numeric id. The
 * handlers write the model and data level into the data at once, while the texts follow when a
 * derived dialog calls ExchangeTexts(true). On OK the derived dialog runs the checks and then
 * DetectChanges, which compares the data with the snapshot. Choosing a model of another type
 * closes the dialog with a global flag set, so that a different dialog can take over.
 */
#include "hydrology/ui/CatchmentDlgBase.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "rainfall/StormDialogData.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

// Only a reference to the data is kept, so the data must outlive the dialog.
CCatchmentDlgBase::CCatchmentDlgBase(CCatchmentDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data) {}

// Initialisation happens here and not in the constructor, because OnInitDialog is virtual and
// needs the controls that the derived constructor creates.
int CCatchmentDlgBase::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The snapshot comes first, before anything can alter the data, as DetectChanges compares against
// it. UpdateControls comes last because it depends on the model and level choices.
void CCatchmentDlgBase::OnInitDialog()
{
    m_InitialTexts = m_Data.m_Texts;
    m_InitialAbbreviated = m_Data.m_AbbreviatedTimes;
    m_InitialDetailed = m_Data.m_DetailedTimes;
    m_InitialModel = m_Data.m_Model;
    m_InitialOwnModel = m_Data.m_OwnModel;
    m_InitialLevel = m_Data.m_DataLevel;
    m_StormsChanged = 0;
    m_Data.m_Modified = 0;
    ExchangeTexts(false);
    ShowTimes();
    CDataExchange dx{false, this};
    // The position in the list is the stored value: m_OwnModel 0 checks 177 and 1 checks 1232.
    ExchangeRadio(&dx, {177, 1232}, m_Data.m_OwnModel);
    ExchangeRadio(&dx, {242, 243, 270}, m_Data.m_DataLevel);
    UpdateControls();
}

QBoxLayout* CCatchmentDlgBase::NewModelChoiceRow(const QString& defaultText)
{
    auto* row = new QHBoxLayout;
    QButtonGroup* group = NewRadioGroup(this, {{defaultText, 177}, {"You specify", 1232}}, row);
    // Qt emits clicked and activated for user actions but not for changes made in code, so filling
    // the controls at opening does not run these handlers.
    connect(RadioOf(group, 0), &QRadioButton::clicked, this, [this] { OnDefaultModel(); });
    connect(RadioOf(group, 1), &QRadioButton::clicked, this, [this] { OnSpecifyModel(); });
    QComboBox* models = NewDropList(this, 257);
    connect(models, &QComboBox::activated, this, [this] { OnSelchangeModel(); });
    row->addWidget(models);
    row->addStretch();
    return row;
}

QBoxLayout* CCatchmentDlgBase::NewDataLevelRow()
{
    auto* row = new QHBoxLayout;
    QButtonGroup* group =
        NewRadioGroup(this, {{"abbreviated data", 242}, {"more detailed data", 243}, {"comprehensive data", 270}}, row);
    // The button position is passed on as the data level, so this order must match the id list in
    // OnInitDialog.
    for (int i = 0; i < 3; ++i)
        connect(RadioOf(group, i), &QRadioButton::clicked, this, [this, i] { OnDataLevel(i); });
    row->addStretch();
    return row;
}

QBoxLayout* CCatchmentDlgBase::NewButtonRow(std::function<void()> onHelp)
{
    QBoxLayout* row = NewOkCancelRow(this, 57670, "&Help", std::move(onHelp));
    QPushButton* storms = NewButton(this, "Customise Storms", 1048);
    connect(storms, &QPushButton::clicked, this, [this] { OnCustomiseStorms(); });
    row->insertWidget(0, storms);
    return row;
}

// Fills the combo box and m_Models in step, so that a combo index can be used directly as an index
// into m_Models. The filter is never given a null model. If the current model is not admitted,
// nothing is selected, which CheckModelChosen later reports when an own model is required. The
// combo box must already exist.
void CCatchmentDlgBase::FillModelList(const std::function<bool(const CLossModel*)>& admit)
{
    auto* combo = findChild<QComboBox*>("257");
    combo->clear();
    m_Models.clear();
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (!model || !admit(model)) continue;
        m_Models.push_back(model);
        combo->addItem(QString::fromStdString(model->m_Name));
    }
    const auto found = std::find(m_Models.begin(), m_Models.end(), m_Data.m_Model);
    combo->setCurrentIndex(found == m_Models.end() ? -1 : static_cast<int>(found - m_Models.begin()));
}

// Works through the ids present in the text map, so a control whose id has no entry there is
// neither filled nor saved.
void CCatchmentDlgBase::ExchangeTexts(bool save)
{
    CDataExchange dx{save, this};
    for (auto& [id, text] : m_Data.m_Texts) ExchangeText(&dx, id, text);
}

// Compares with the model still held in the data, so callers must ask before they replace it.
// Without a model on either side the dialog stays open.
bool CCatchmentDlgBase::NeedsOtherDialog(const CLossModel* model) const
{
    return model && m_Data.m_Model && model->m_Type != m_Data.m_Model->m_Type;
}

// DoModal returns IDCANCEL on this path as well, so the global flag is what tells a model change
// from a real cancel. The new model has to be in the data before this is called.
void CCatchmentDlgBase::CloseToReopen()
{
    g_ReopenCatchmentDialog = 1;
    QDialog::reject();
}

void CCatchmentDlgBase::OnDefaultModel()
{
    m_Data.m_OwnModel = 0;
    CLossModel* model = g_DefaultHydrologicalModel;
    const bool reopen = NeedsOtherDialog(model);
    m_Data.m_Model = model;
    if (reopen) {
        CloseToReopen();
        return;
    }
    UpdateControls();
}

// The model in the data stays as it was until the user picks one from the combo box.
void CCatchmentDlgBase::OnSpecifyModel()
{
    m_Data.m_OwnModel = 1;
    UpdateControls();
}

void CCatchmentDlgBase::OnSelchangeModel()
{
    auto* combo = findChild<QComboBox*>("257");
    const int index = combo ? combo->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(m_Models.size())) return;
    CLossModel* model = m_Models[static_cast<std::size_t>(index)];
    const bool reopen = NeedsOtherDialog(model);
    m_Data.m_Model = model;
    if (reopen) CloseToReopen();
}

void CCatchmentDlgBase::OnDataLevel(int level)
{
    // The order matters: the time edits belong to the old level and must be saved before the level
    // changes, and the new level's times can be shown only afterwards.
    SaveTimes();
    ChangeLevel(level);
    ShowTimes();
    UpdateControls();
}

void CCatchmentDlgBase::OnCustomiseStorms()
{
    // The storm settings are not part of the snapshot, so a confirmed edit is recorded in a flag
    // of its own.
    if (EditCatchmentStormChoices(m_Data.m_StartTimeOffset, m_Data.m_RainfallFactor, m_Data.m_MinorStormChoice,
                                  m_Data.m_MajorStormChoice))
        m_StormsChanged = 1;
}

// Reads the name from the data, not from the control, so ExchangeTexts(true) must have run. The
// caller's text is appended directly to the name and has to begin with a space.
bool CCatchmentDlgBase::CheckName(const std::string& usedText)
{
    const std::string name = m_Data.Text(176);
    if (name.empty()) {
        AfxMessageBox("Please specify a name for this sub-catchment");
        FocusItem(this, 176);
        return false;
    }
    if (g_ShapeList && !g_ShapeList->IsNameUnique(name, m_Data.m_Catchment)) {
        AfxMessageBox(name + usedText);
        FocusItem(this, 176);
        return false;
    }
    return true;
}

bool CCatchmentDlgBase::CheckRange(int id, const char* minText, const char* maxText)
{
    return CheckItemInRange(this, id, minText, maxText, false, false);
}

// With the default model there is nothing to choose and the check passes. Otherwise the message
// depends on whether the list offers any model; lastWords names the button to use when it is
// empty.
bool CCatchmentDlgBase::CheckModelChosen(const std::string& lastWords)
{
    if (!m_Data.m_OwnModel) return true;
    auto* combo = findChild<QComboBox*>("257");
    if (combo && combo->currentIndex() >= 0) return true;
    if (m_Models.empty())
        AfxMessageBox("You should select a Hydrological Model for this catchment.  As there are no suitable Hydrological "
                      "models defined, you should click on the " + lastWords,
                      MB_OK | MB_ICONERROR, "ERROR");
    else
        AfxMessageBox("Please select a Hydrological Model for this catchment.", MB_OK | MB_ICONERROR, "ERROR");
    FocusItem(this, 257);
    return false;
}

// The advice is not binding: an empty text or the answer No accepts the values, and Yes returns to
// the length field.
bool CCatchmentDlgBase::AcceptFlowPath(int lengthId, int slopeId, int roughnessId)
{
    const std::string advice = OverlandFlowPathAdvice(static_cast<float>(Number(lengthId)), static_cast<float>(Number(slopeId)),
                                                      static_cast<float>(Number(roughnessId)));
    if (advice.empty()) return true;
    if (AfxMessageBox(advice + "Do you want to change it?", MB_YESNO) == IDYES) {
        FocusItem(this, lengthId);
        return false;
    }
    return true;
}

// Sets the flag but never clears it; OnInitDialog does that. A text changed and then changed back
// counts as unchanged, whereas a confirmed storm edit always counts. The texts must have been
// saved first.
void CCatchmentDlgBase::DetectChanges()
{
    if (m_Data.m_Texts != m_InitialTexts || m_Data.m_AbbreviatedTimes != m_InitialAbbreviated ||
        m_Data.m_DetailedTimes != m_InitialDetailed || m_Data.m_Model != m_InitialModel ||
        m_Data.m_OwnModel != m_InitialOwnModel || m_Data.m_DataLevel != m_InitialLevel || m_StormsChanged)
        m_Data.m_Modified = 1;
}

// Reads what the control shows now, which can differ from the data until the texts are saved. The
// cast is needed because the lookup takes a non-const widget.
double CCatchmentDlgBase::Number(int id) const { return TextToDouble(GetItemText(const_cast<CCatchmentDlgBase*>(this), id)); }

bool CCatchmentDlgBase::IsChecked(int id) const
{
    // An id without a control, or with one that is not a button, counts as unchecked.
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(const_cast<CCatchmentDlgBase*>(this), id));
    return button && button->isChecked();
}
