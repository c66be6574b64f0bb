/*
 * Lets the user edit one pipe and keeps the derived texts in step while values are typed. The
 * constructor builds the controls, connects them and fills them from the CPipeDlgData it was
 * given. The handlers then change the boxes and call RefreshQuantities and RefreshCover, which
 * copy the level texts into m_Data and ask it for the label texts. Survey data and the barrel
 * count go into the working copy m_Working as soon as they are entered. The remaining values are
 * checked and stored in accept, which also decides whether anything changed. Controls are mostly
 * reached by their numeric id.
 */
#include "conveyance/ui/PipeDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/ui/DialogParts.h"
#include "conveyance/ui/SurveyDataDlg.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kSuggestionNote =
    "Note:  PLUVIX has suggested the pipe type and diameter shown above based on the previously entered pipe.  This "
    "is intended to make data entry easier.  You can change these if you wish before clicking on OK.";

// Empty text counts as blank too, because the search then finds nothing; only spaces and tabs are
// skipped.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Returns null for any index outside the list, so a combo box's -1 for "nothing selected" can be
// passed straight in. The type stays owned by g_PipeTypeList.
const CPipeType* TypeAt(int index)
{
    return index >= 0 && index < g_PipeTypeList.GetTypeCount() ? g_PipeTypeList.m_Types[static_cast<std::size_t>(index)].get()
                                                                : nullptr;
}

} // namespace

// The order is build, connect, fill. Qt sends activated, clicked and editingFinished for user
// actions only, so filling the controls does not run the handlers, and whatever they would have
// done is called here directly. The dialog writes into the caller's data, which must outlive it.
CPipeDlg::CPipeDlg(CPipeDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPipeDlg");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    AddEditRow(grid, row++, "Pipe name", 143, this);
    grid->addWidget(NewLabel(this, "Pipe Type"), row, 0);
    m_Types = NewDropList(this, 288);
    grid->addWidget(m_Types, row++, 1);
    grid->addWidget(NewLabel(this, "Nom. Diameter (mm)", 129), row, 0);
    m_Sizes = NewDropList(this, 139);
    grid->addWidget(m_Sizes, row++, 1);
    QLineEdit* internal = AddEditRow(grid, row++, "I.D. (mm)", 146, this, 0, 270);
    // The diameter follows the chosen size, see OnSelectSize, so it cannot be typed.
    internal->setReadOnly(true);

    auto* roughnessBox = NewGroup(this, "Pipe Roughness", 135);
    auto* roughnessLayout = new QGridLayout(roughnessBox);
    m_Roughness = new QButtonGroup(this);
    auto* useDefault = new QRadioButton("Use default value", roughnessBox);
    useDefault->setObjectName("238");
    auto* own = new QRadioButton("You specify", roughnessBox);
    own->setObjectName("240");
    // The ids equal the values of m_OwnRoughness: 0 for the default, 1 for the user's own value.
    m_Roughness->addButton(useDefault, 0);
    m_Roughness->addButton(own, 1);
    roughnessLayout->addWidget(useDefault, 0, 0, 1, 3);
    roughnessLayout->addWidget(own, 1, 0);
    roughnessLayout->addWidget(NewEdit(this, 140), 1, 1);
    roughnessLayout->addWidget(NewLabel(this, "mm", 241), 1, 2);
    grid->addWidget(roughnessBox, row++, 0, 1, 2);

    AddEditRow(grid, row++, "Pipe length (m)", 136, this);
    AddEditRow(grid, row++, "Upstream invert elev. (m)", 137, this);
    AddEditRow(grid, row++, "Downstream invert elev. (m)", 138, this);
    AddEditRow(grid, row++, "Slope (%)", 144, this);
    AddEditRow(grid, row++, "No. of identical parallel pipes", 147, this);
    m_Valve = NewCheck(this, "Include Non Return Valve", 1397);
    grid->addWidget(m_Valve, row++, 0, 1, 2);
    AddEditRow(grid, row++, "Exit loss coefficient K", 148, this, 0, 1549);
    AddEditRow(grid, row++, "Notes", 141, this);

    auto* statusBox = NewGroup(this, "During Design runs this pipe");
    auto* statusLayout = new QVBoxLayout(statusBox);
    // The button ids are used directly as CPipe status values, both when a status is shown and
    // when accept reads checkedId. Rows and status constants must therefore stay in step.
    m_Status = NewRadioGroup(statusBox,
                             {{"is new, diameter and level can change", 1042},
                              {"is new, but diameter and level are fixed", 1043},
                              {"is existing, diameter and level are fixed", 1044},
                              {"is new, downstream invert level is fixed", 1045}},
                             statusLayout);
    layout->addWidget(statusBox);
    // One label with two uses: it opens with the suggestion, and the first RefreshQuantities
    // replaces that with the quantities.
    m_Note = NewLabel(this, kSuggestionNote, 1040);
    m_Note->setWordWrap(true);
    layout->addWidget(m_Note);
    m_Cover = NewLabel(this, QString(), 1605);
    layout->addWidget(m_Cover);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* survey = AddButton(buttons, "&Survey Data...", 145, this);
    auto* scale = AddButton(buttons, "Scale off Length", 10, this);
    buttons->addStretch();
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, "Cancel", 2, this);
    auto* help = AddButton(buttons, "&Help", 9, this);
    connect(ok, &QPushButton::clicked, this, &CPipeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CPipeDlg::OnHelp);
    connect(survey, &QPushButton::clicked, this, &CPipeDlg::OnSurveyData);
    connect(scale, &QPushButton::clicked, this, &CPipeDlg::OnScaleOffLength);
    connect(m_Types, &QComboBox::activated, this, &CPipeDlg::OnSelectType);
    connect(m_Sizes, &QComboBox::activated, this, &CPipeDlg::OnSelectSize);
    connect(useDefault, &QRadioButton::clicked, this, &CPipeDlg::OnUseDefaultRoughness);
    connect(own, &QRadioButton::clicked, this, &CPipeDlg::OnOwnRoughness);
    // Finds each edit by its object name, which is the id as text, so the edits must exist before
    // this is called. editingFinished comes on Enter as well as on loss of focus.
    const auto onLeave = [this](int id, void (CPipeDlg::*handler)()) {
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::editingFinished, this, handler);
    };
    onLeave(137, &CPipeDlg::OnKillFocusUpstreamInvert);
    onLeave(138, &CPipeDlg::OnKillFocusDownstreamInvert);
    onLeave(144, &CPipeDlg::OnKillFocusSlope);
    onLeave(147, &CPipeDlg::OnKillFocusBarrels);

    // Opening, step 1: the values as opened.
    data.m_Changed = 0;
    // The list is positional and must follow the order of the members of m_Opening. It is taken
    // before step 2, so a status replaced there also differs from the opening value in accept.
    m_Opening = {data.m_Name,   data.m_Length,        data.m_UpstreamInvert, data.m_DownstreamInvert,
                 data.m_Roughness, data.m_Notes,      data.m_Status,         data.m_Barrels,
                 data.m_OwnRoughness, data.m_TypeIndex, data.m_NonReturnValve, data.m_ExitLossCoefficient};
    // Step 2: a pipe that passes its flow on to another pipe cannot keep its downstream invert.
    const Node* downstream = data.m_Pipe ? data.m_Pipe->m_DownstreamNode : nullptr;
    if (downstream && downstream->m_OutgoingLink && downstream->m_OutgoingLink->m_Kind == kKindPipe) {
        RadioOf(m_Status, 3)->setVisible(false);
        if (data.m_Status == CPipe::kStatusNewInvertFixed) {
            data.m_Status = CPipe::kStatusNew;
            // Marks the data as changed even if the user then edits nothing, because the status
            // shown is no longer the one that was passed in.
            data.m_Changed = 1;
        }
    }
    // Step 3.
    if (data.m_ExitLossCoefficient < 0.001f) {
        // The box is only hidden; it is still filled below, because accept checks and reads it
        // whether it is visible or not.
        ShowItem(this, 148, false);
        ShowItem(this, 1549, false);
    }
    // Step 4.
    if (!data.m_Suggested) m_Note->clear();
    // Step 5.
    std::string title = "Pipe";
    if (data.m_Pipe) data.m_Pipe->AppendFromToText(title);
    setWindowTitle(QString::fromStdString(title));
    // Step 6.
    for (const auto& type : g_PipeTypeList.m_Types) m_Types->addItem(QString::fromStdString(type->m_Name));
    // Must come before FollowShape, FillSizes and the roughness text are set up, since FillSizes
    // and SetDefaultRoughnessText read the type from this list.
    m_Types->setCurrentIndex(TypeAt(data.m_TypeIndex) ? data.m_TypeIndex : -1);
    if (const CPipeType* type = TypeAt(data.m_TypeIndex)) {
        FollowShape(type->m_Shape);
        FillSizes(true);
        SetDefaultRoughnessText();
    }
    // The count includes the "Unspecified" row added on opening. With three sizes, indexes 0 to 2
    // select a size, 3 selects "Unspecified", and -1 or 4 selects nothing.
    m_Sizes->setCurrentIndex(data.m_SizeIndex >= 0 && data.m_SizeIndex < m_Sizes->count() ? data.m_SizeIndex : -1);
    // Step 7.
    if (data.m_OwnRoughness) {
        SetOwnRoughnessText();
    } else {
        ShowItem(this, 140, false);
        ShowItem(this, 241, false);
    }
    // The unit belongs to the roughness in mm, which is used with formula 0; n and C are shown
    // without it.
    if (g_FrictionFormula != 0) ShowItem(this, 241, false);
    // Step 8.
    SetItemText(this, 143, data.m_Name);
    SetItemText(this, 146, data.m_InternalDiameter);
    m_Roughness->button(data.m_OwnRoughness ? 1 : 0)->setChecked(true);
    // Filled even while the box is hidden, so that the stored value appears if the user switches
    // to "You specify".
    SetItemText(this, 140, data.m_Roughness);
    SetItemText(this, 136, data.m_Length);
    SetItemText(this, 137, data.m_UpstreamInvert);
    SetItemText(this, 138, data.m_DownstreamInvert);
    SetItemText(this, 141, data.m_Notes);
    if (QAbstractButton* status = m_Status->button(data.m_Status)) status->setChecked(true);
    SetItemText(this, 147, Format("%d", data.m_Barrels));
    m_Valve->setChecked(data.m_NonReturnValve != 0);
    CDataExchange show{false, this};
    ExchangeFloatText(&show, 148, data.m_ExitLossCoefficient);
    // A slope is derived only when it is missing and the length and both inverts are there. The
    // slope is not part of the change test in accept, so deriving it does not mark the pipe as
    // changed. In the other case the quantities are not refreshed and a suggestion note stays
    // visible.
    if (Blank(data.m_Slope) && !Blank(data.m_Length) && !Blank(data.m_UpstreamInvert) && !Blank(data.m_DownstreamInvert)) {
        data.m_Slope = OpeningSlopeText(data.m_Slope, data.m_Length, data.m_UpstreamInvert, data.m_DownstreamInvert);
        SetItemText(this, 144, data.m_Slope);
        RefreshQuantities();
    } else {
        SetItemText(this, 144, data.m_Slope);
    }
    // Step 9.
    RefreshCover();
    ArrangeDialog(this);
}

int CPipeDlg::TypeIndex() const { return m_Types->currentIndex(); }

// Turns the list row into a size index of the current type. The "Unspecified" row lies one past
// the last size, so it gives -1, just like no selection.
int CPipeDlg::SizeIndex() const
{
    const CPipeType* type = TypeAt(TypeIndex());
    const int index = m_Sizes->currentIndex();
    return type && index >= 0 && index < type->GetSizeCount() ? index : -1;
}

// A rectangular type has no internal diameter box and cannot use the status whose diameter may
// change. This disables that radio button but does not uncheck it; OnSelectType picks another
// status itself.
void CPipeDlg::FollowShape(int shape)
{
    const bool rectangular = shape == 1;
    SetItemText(this, 129, rectangular ? "Width(m) x Height(m)" : "Nom. Diameter (mm)");
    ShowItem(this, 146, !rectangular);
    ShowItem(this, 270, !rectangular);
    EnableItem(this, 1042, !rectangular);
}

// Row i is size i of the type, and SizeIndex and OnSelectSize rely on that. "Unspecified" may
// therefore only be added after the sizes.
void CPipeDlg::FillSizes(bool withUnspecified)
{
    m_Sizes->clear();
    const CPipeType* type = TypeAt(TypeIndex());
    if (!type) return;
    for (int i = 0; i < type->GetSizeCount(); ++i)
        m_Sizes->addItem(QString::fromStdString(FormatPipeSizeText(type, i)));
    if (withUnspecified) m_Sizes->addItem("Unspecified");
    // Qt selects the first item added to an empty combo box, so without this line the first size
    // would appear chosen.
    m_Sizes->setCurrentIndex(-1);
}

void CPipeDlg::SetDefaultRoughnessText()
{
    const CPipeType* type = TypeAt(TypeIndex());
    if (!type) return;
    // Any formula other than 1 or 2 falls through to the roughness in mm. %G drops trailing zeros,
    // so an n of 0.0130 reads "n = 0.013".
    const std::string text = g_FrictionFormula == 1   ? Format("Use default value (n = %G)", type->m_n)
                             : g_FrictionFormula == 2 ? Format("Use default value (C = %G)", type->m_C)
                                                      : Format("Use default value (%G mm)", type->m_k);
    SetItemText(this, 238, text);
}

void CPipeDlg::SetOwnRoughnessText()
{
    SetItemText(this, 240, g_FrictionFormula == 1 ? "Use n =" : g_FrictionFormula == 2 ? "Use C =" : "Use");
}

// Brings m_Data up to date before it is asked for a text. As a result m_Data follows these three
// boxes before OK is pressed; the slope is not taken here.
void CPipeDlg::TakeLevelTexts()
{
    m_Data.m_Length = GetItemText(this, 136);
    m_Data.m_UpstreamInvert = GetItemText(this, 137);
    m_Data.m_DownstreamInvert = GetItemText(this, 138);
}

void CPipeDlg::RefreshQuantities()
{
    TakeLevelTexts();
    m_Note->setText(QString::fromStdString(m_Data.QuantitiesText(TypeIndex(), SizeIndex())));
}

void CPipeDlg::RefreshCover()
{
    TakeLevelTexts();
    m_Cover->setText(QString::fromStdString(m_Data.CoverText(TypeIndex(), SizeIndex())));
}

// Qt sends activated even when the same row is picked again, so choosing the current type also
// clears the size and resets the status.
void CPipeDlg::OnSelectType(int)
{
    m_Data.m_Changed = 1;
    const CPipeType* type = TypeAt(TypeIndex());
    if (!type) return;
    FollowShape(type->m_Shape);
    // Rectangular types start as existing because FollowShape has just disabled the changeable
    // status; other types start as new.
    if (QAbstractButton* status = m_Status->button(type->m_Shape == 1 ? CPipe::kStatusExisting : CPipe::kStatusNew))
        status->setChecked(true);
    // After this no size is selected, so the two refreshes below work with size -1 until the user
    // picks one. "Unspecified" is offered only in the list filled on opening.
    FillSizes(false);
    SetItemText(this, 146, std::string());
    SetDefaultRoughnessText();
    RefreshQuantities();
    RefreshCover();
}

void CPipeDlg::OnSelectSize(int)
{
    // Needed here because accept does not compare the size with its opening value.
    m_Data.m_Changed = 1;
    const CPipeType* type = TypeAt(TypeIndex());
    const CPipeSize* size = type ? type->GetSize(m_Sizes->currentIndex()) : nullptr;
    // Without a size, as after "Unspecified", the diameter is emptied and the list goes back to no
    // selection.
    if (size) {
        SetItemText(this, 146, Format("%.1f", static_cast<double>(size->m_InternalDiameter)));
    } else {
        SetItemText(this, 146, std::string());
        m_Sizes->setCurrentIndex(-1);
    }
    RefreshQuantities();
    RefreshCover();
}

// Hides the user's own value without clearing it, so it returns when "You specify" is clicked
// again. accept still stores the hidden text and includes it in the change test.
void CPipeDlg::OnUseDefaultRoughness()
{
    ShowItem(this, 140, false);
    ShowItem(this, 241, false);
    SetItemText(this, 240, "You specify");
}

void CPipeDlg::OnOwnRoughness()
{
    ShowItem(this, 140, true);
    if (g_FrictionFormula == 0) ShowItem(this, 241, true);
    SetOwnRoughnessText();
}

// Shared by the upstream, downstream and slope boxes; field is a LevelField passed as int. Nothing
// is completed while the barrel count is blank, and the labels are refreshed only if
// CompleteLevelControls returns true.
void CPipeDlg::LevelsLeft(int field)
{
    if (Blank(GetItemText(this, 147))) return;
    if (CompleteLevelControls(this, static_cast<LevelField>(field))) {
        RefreshQuantities();
        RefreshCover();
    }
}

void CPipeDlg::OnKillFocusUpstreamInvert() { LevelsLeft(static_cast<int>(LevelField::Upstream)); }
void CPipeDlg::OnKillFocusDownstreamInvert() { LevelsLeft(static_cast<int>(LevelField::Downstream)); }
void CPipeDlg::OnKillFocusSlope() { LevelsLeft(static_cast<int>(LevelField::Slope)); }

void CPipeDlg::OnKillFocusBarrels()
{
    const std::string barrels = GetItemText(this, 147);
    // Goes on only with a length, an upstream invert and a count, plus either a slope or a
    // downstream invert.
    if (Blank(GetItemText(this, 136)) || Blank(GetItemText(this, 137)) ||
        (Blank(GetItemText(this, 144)) && Blank(GetItemText(this, 138))) || Blank(barrels))
        return;
    // The working copy takes the count at once, so that the quantities follow it; the pipe takes it
    // with the rest after OK.
    m_Data.m_Changed = 1;
    // The count is cut to a whole number and limited to 1 to 20 for the working copy alone: 35
    // counts as 20 and 0 as 1. The box keeps what was typed, and accept refuses it there if it is
    // out of range.
    if (m_Data.m_Working) m_Data.m_Working->m_Barrels = std::clamp(static_cast<int>(TextToDouble(barrels)), 1, 20);
    RefreshQuantities();
}

void CPipeDlg::OnScaleOffLength()
{
    if (!m_Data.m_Pipe) return;
    const double length = m_Data.m_Pipe->GetScaledLength();
    // A negative length leaves the box as it was. Otherwise one decimal is kept, so 123.46 is
    // entered as 123.5.
    if (length >= 0.0) SetItemText(this, 136, Format("%.1lf", length));
}

void CPipeDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kPipe); }

// Passes the working copy's survey to its own dialog as text and reads it back as numbers. Without
// a working copy the button does nothing.
void CPipeDlg::OnSurveyData()
{
    CPipe* pipe = m_Data.m_Working.get();
    if (!pipe) return;
    // Default end chainages and the survey in order of chainage, in the working copy.
    pipe->OrderSurveyDataByChainage();

    CSurveyDataDlgData survey;
    // The working copy stands in when the data carries no pipe.
    survey.m_Pipe = m_Data.m_Pipe ? m_Data.m_Pipe : pipe;
    survey.m_UpstreamChainage = pipe->m_UpstreamChainage;
    survey.m_DownstreamChainage = pipe->m_DownstreamChainage;
    survey.m_GroundCount = pipe->GetSurveyPointCount();
    for (int i = 0; i < survey.m_GroundCount; ++i) {
        // Chainages are passed with two decimals and levels with three, so 12.346 m of chainage
        // becomes "12.35".
        survey.m_GroundChainages.push_back(Format("%.2f", static_cast<double>(pipe->m_SurveyChainages[i])));
        survey.m_GroundLevels.push_back(Format("%.3f", static_cast<double>(pipe->m_SurveyLevels[i])));
    }
    survey.m_ServiceCount = pipe->GetServiceCount();
    for (int i = 0; i < survey.m_ServiceCount; ++i) {
        survey.m_ServiceChainages.push_back(Format("%.2f", static_cast<double>(pipe->m_ServiceChainages[i])));
        survey.m_ServiceLevels.push_back(Format("%.3f", static_cast<double>(pipe->m_ServiceLevels[i])));
        survey.m_ServiceHeights.push_back(Format("%.3f", static_cast<double>(pipe->m_ServiceHeights[i])));
    }
    // Both conditions matter: writing back only changed data keeps the stored numbers from being
    // rounded by the trip through text when the user merely looked.
    if (DialogService().RunDialog("CSurveyDataDlg", survey) == IDOK && survey.m_Changed) {
        m_Data.m_Changed = 1;
        m_Data.m_SurveyChanged = 1;
        pipe->m_UpstreamChainage = survey.m_UpstreamChainage;
        pipe->m_DownstreamChainage = survey.m_DownstreamChainage;
        // Stops at the count or at the end of the texts, whichever comes first: a count of 2 with
        // five texts gives two values.
        const auto numbers = [](const std::vector<std::string>& texts, int count) {
            std::vector<float> values;
            for (int i = 0; i < count && i < static_cast<int>(texts.size()); ++i)
                values.push_back(static_cast<float>(TextToDouble(texts[static_cast<std::size_t>(i)])));
            return values;
        };
        pipe->m_SurveyChainages = numbers(survey.m_GroundChainages, survey.m_GroundCount);
        pipe->m_SurveyLevels = numbers(survey.m_GroundLevels, survey.m_GroundCount);
        pipe->m_ServiceChainages = numbers(survey.m_ServiceChainages, survey.m_ServiceCount);
        pipe->m_ServiceLevels = numbers(survey.m_ServiceLevels, survey.m_ServiceCount);
        pipe->m_ServiceHeights = numbers(survey.m_ServiceHeights, survey.m_ServiceCount);
    }
    // Runs after Cancel too, because ordering the survey above may already have altered the
    // working copy.
    RefreshQuantities();
    RefreshCover();
}

// Each failed check shows its message and returns with the dialog still open. Values are stored
// from step 9 on, once every check has passed, so no check may be moved below that point.
void CPipeDlg::accept()
{
    // Step 1: the class library's own checks of the typed fields.
    const std::string barrelsText = GetItemText(this, 147);
    const double barrels = TextToDouble(barrelsText);
    if (!Blank(barrelsText) && !IsWholeNumberText(barrelsText)) {
        AfxMessageBox(kNotANumberMessage);
        FocusItem(this, 147);
        return;
    }
    // A blank count skips the check above and gets this message instead. 1 and 20 are accepted, 0
    // and 21 are not, and a decimal point is refused even in "2.0".
    if (Blank(barrelsText) || barrelsText.find('.') != std::string::npos || barrels < 1 || barrels > 20) {
        AfxMessageBox("Please enter an integer between 1 and 20.");
        FocusItem(this, 147);
        return;
    }
    if (!CheckItemIsNumber(this, 148)) return;
    const double exitLoss = TextToDouble(GetItemText(this, 148));
    if (exitLoss < 0.0 || exitLoss > 1.0) {
        AfxMessageBox("Please enter a number between 0 and 1.");
        FocusItem(this, 148);
        return;
    }
    const std::string name = GetItemText(this, 143);
    // size() counts bytes, so a character stored in several bytes uses up more than one of the 40.
    if (name.size() > 40) {
        AfxMessageBox("Please enter no more than 40 characters.");
        FocusItem(this, 143);
        return;
    }
    // Steps 2 to 4: the name.
    if (name.empty()) {
        AfxMessageBox("Please specify a name for this reach");
        return;
    }
    if (LooksLikeDate(name) && !m_DateWarningGiven) {
        // The warning is given once per dialog. Pressing OK again accepts a name that looks like a
        // date.
        m_DateWarningGiven = 1;
        FocusItem(this, 143);
        AfxMessageBox("This name looks too much like a date.  This naming system is likely to cause problems when you "
                      "copy data to Exel.  We recommend you use a different naming convention (eg use a letter in the "
                      "name or use backslashes instead of forward slashes).");
        return;
    }
    if (g_ShapeList && !g_ShapeList->IsNameUnique(name, m_Data.m_Pipe)) {
        AfxMessageBox(name + " is already used.  Please specify a different pipe name.");
        return;
    }
    // Step 5.
    if (TypeIndex() < 0) {
        AfxMessageBox("Please select a pipe type");
        return;
    }
    // Step 6.
    if (!CheckItemInRange(this, 136, "0.1", "9999")) return;
    // Step 7: the levels the status fixes; levels typed for any status are numbers.
    if (!CheckItemsAreNumbers(this, {137, 138})) return;
    // checkedId is -1 when no button is checked; the status passed in is then kept.
    const int status = m_Status->checkedId() >= 0 ? m_Status->checkedId() : m_Data.m_Status;
    // Fixed levels must be present and in range. A new fixed pipe and an existing one need both
    // inverts, a pipe with only its downstream invert fixed needs just that one, and a plain new
    // pipe needs neither.
    if (status == CPipe::kStatusNewFixed || status == CPipe::kStatusExisting) {
        if (!CheckItemInRange(this, 137, "-999.0", "20000")) return;
    }
    if (status != CPipe::kStatusNew) {
        if (!CheckItemInRange(this, 138, "-999.0", "20000")) return;
    }
    // Step 8.
    const int ownRoughness = m_Roughness->checkedId() == 1 ? 1 : 0;
    // Tested only for the user's own roughness, since with the default the box is hidden and may
    // be empty.
    if (ownRoughness && Blank(GetItemText(this, 140))) {
        FocusItem(this, 140);
        AfxMessageBox("Please specify pipe roughness");
        return;
    }
    // The other number boxes take a number or nothing.
    if ((ownRoughness && !CheckItemIsNumber(this, 140)) || !CheckSlopeIsNumber(this)) return;
    // The diameter box is hidden for rectangular types, and its text is then not checked.
    if (IsItemVisible(this, 146) && !CheckItemIsNumber(this, 146)) return;

    // Step 9: the values and the change test.
    m_Data.m_Name = name;
    m_Data.m_Length = GetItemText(this, 136);
    m_Data.m_UpstreamInvert = GetItemText(this, 137);
    m_Data.m_DownstreamInvert = GetItemText(this, 138);
    m_Data.m_Slope = GetItemText(this, 144);
    m_Data.m_Roughness = GetItemText(this, 140);
    m_Data.m_Notes = GetItemText(this, 141);
    m_Data.m_TypeIndex = TypeIndex();
    // Becomes -1 when no size or "Unspecified" is selected; none of the checks above asks for a
    // size.
    m_Data.m_SizeIndex = SizeIndex();
    m_Data.m_InternalDiameter = GetItemText(this, 146);
    m_Data.m_OwnRoughness = ownRoughness;
    m_Data.m_Status = status;
    // The cast loses nothing, because step 1 let only whole numbers from 1 to 20 through.
    m_Data.m_Barrels = static_cast<int>(barrels);
    m_Data.m_NonReturnValve = m_Valve->isChecked() ? 1 : 0;
    // The flag gives the direction: true reads the control into the data, while the constructor
    // uses false to show the value.
    CDataExchange save{true, this};
    ExchangeFloatText(&save, 148, m_Data.m_ExitLossCoefficient);
    // Compares texts as typed, so "10" changed to "10.0" counts as a change. The test can only set
    // m_Changed; a 1 from the constructor or a handler stays, even if the user typed the old
    // values back.
    if (m_Data.m_Name != m_Opening.name || m_Data.m_Length != m_Opening.length ||
        m_Data.m_UpstreamInvert != m_Opening.upstream || m_Data.m_DownstreamInvert != m_Opening.downstream ||
        m_Data.m_Roughness != m_Opening.roughness || m_Data.m_Notes != m_Opening.notes ||
        m_Data.m_Status != m_Opening.status || m_Data.m_Barrels != m_Opening.barrels ||
        m_Data.m_OwnRoughness != m_Opening.ownRoughness || m_Data.m_TypeIndex != m_Opening.typeIndex ||
        m_Data.m_NonReturnValve != m_Opening.valve || m_Data.m_ExitLossCoefficient != m_Opening.exitLoss)
        m_Data.m_Changed = 1;
    // Replaces the count that OnKillFocusBarrels may have put there, so the working copy agrees
    // with the accepted data.
    if (m_Data.m_Working) m_Data.m_Working->m_Barrels = m_Data.m_Barrels;
    QDialog::accept();
}

void RegisterPipeDialog()
{
    // The cast is unchecked, so whoever runs "CPipeDlg" must pass a CPipeDlgData. The dialog lives
    // only for this call and leaves its results in that object.
    DialogService().RegisterDialog("CPipeDlg", [](CDialogData& data) {
        CPipeDlg dialog(static_cast<CPipeDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
