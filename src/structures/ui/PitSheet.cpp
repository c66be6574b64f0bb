/*
 * Runs the tabbed pit editor: a sheet that owns up to three pages sharing one CPitSheetData by
 * reference. Opening fills the controls of each page from that data. Leaving a page writes its
 * controls back first and validates afterwards, and a refusal keeps the page in front. The kind
 * chosen on the main page decides whether the pond tab exists. OK repeats the leave checks over
 * the current page, the main page and the other visited pages before the dialog closes. The main
 * and pond pages also work out a modified flag against a copy of their opening values.
 */
#include "structures/ui/PitSheet.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "model/ui/NodeDlg.h"
#include "platform/Text.h"
#include "platform/Services.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/ui/PitTables.h"

#include <QPlainTextEdit>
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
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The kind radio buttons in their order on the page, and the kind each stands for.
constexpr int kKindIds[3] = {CPitDlgNew::kIdSag, CPitDlgNew::kIdOnGrade, CPitDlgNew::kIdIlludas};
// Parallel to kKindIds: position i in both arrays must be the same kind, and the radio list in the
// constructor must follow that order too, because the click handler uses the button index
// directly. Index 1, for example, is kIdOnGrade here and CPit::kOnGrade there.
constexpr int kKindOfButton[3] = {CPit::kSag, CPit::kOnGrade, CPit::kIlludas};

// Yes to this question switches the page to a factor of 1, which is the full pipe Ku itself; see
// OnNominalLossChosen.
const char* kNominalLossQuestion =
    "The nominal loss option is provided for compatibility with old jobs.  We do not recommend it for new jobs.  Do "
    "you want to use the same Ku as full pipe flow instead (recommended).";
// Yes to this question keeps the user on the main page so that another kind can be picked; No lets
// the pit stay as it is.
const char* kIlludasQuestion =
    "Simple sag pits (as per ILLUDAS) are provided only for compatibility with old Okrim files.  They preclude "
    "accurate hydraulic calculations and use of the Advanced Design Method.  We recommend you change it to a sag pit "
    "or on-grade pit. Do you want to change it?";
// Shown when a newly picked size captures its whole approach flow in the last on-grade row; see
// step 6 of OnKillActive.
const char* kInfiniteCapacity =
    "Please do not use pits with infinite inlet capacity (on-grade data).  They can cause numerical instability.  "
    "Please update the pit data base - use the wizard to generate data for a pit with large, but realistic "
    "dimensions instead.";

// Does nothing when the id is not a button. setChecked does not raise the click signal of a button
// group, so a caller must apply the enabling rules that belong to the button itself.
void Check(QWidget* page, int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(DialogItem(page, id))) button->setChecked(checked);
}

// An id that is missing or is not a button counts as unchecked.
bool IsChecked(QWidget* page, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(page, id));
    return button && button->isChecked();
}

QComboBox* Combo(QWidget* page, int id) { return qobject_cast<QComboBox*>(DialogItem(page, id)); }

// Levels, factors and losses held as text are compared as text, so "10" against "10.0" counts as a
// change. Baseflow and hydrograph edits are not compared here; they reach the modified flag
// through OnBaseflow and OnInflowHydrograph. A new field on the main page has to be added here, or
// editing it alone would not mark the pit as modified.
bool SameMainValues(const CPitSheetData& a, const CPitSheetData& b)
{
    return a.m_Kind == b.m_Kind && a.m_Name == b.m_Name && a.m_SurfaceLevel == b.m_SurfaceLevel &&
           a.m_FamilyIndex == b.m_FamilyIndex && a.m_SizeIndex == b.m_SizeIndex && a.m_Ku == b.m_Ku &&
           a.m_PartFullMethod == b.m_PartFullMethod && a.m_NominalLoss == b.m_NominalLoss &&
           a.m_FactorText == b.m_FactorText && a.m_Lid == b.m_Lid && a.m_PitIs == b.m_PitIs &&
           a.m_BlockingChoice == b.m_BlockingChoice && a.m_BlockingFactor == b.m_BlockingFactor &&
           a.m_OwnFall == b.m_OwnFall && a.m_OwnFallText == b.m_OwnFallText && a.m_Comments == b.m_Comments;
}

} // namespace

// =============================================================================================
// CPitDlgNew

CPitDlgNew::CPitDlgNew(CPitSheetData& data, CPitSheet* sheet) : QWidget(sheet), m_Data(data), m_Sheet(sheet)
{
    setObjectName("CPitDlgNew");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right);

    QGroupBox* kinds = NewGroup(this, "This is a");
    auto* kindLayout = new QVBoxLayout(kinds);
    // The order of this list has to match kKindIds and kKindOfButton, since idClicked delivers the
    // position and not the control id.
    QButtonGroup* kindGroup =
        NewRadioGroup(kinds, {{"sag pit", kIdSag}, {"on-grade pit", kIdOnGrade}, {"simple sag pit (as per ILLUDAS)", kIdIlludas}},
                      kindLayout);
    left->addWidget(kinds);
    auto* grid = new QGridLayout;
    QLineEdit* name = AddLabelledEdit(grid, 0, "Name", kIdName);
    name->setMaxLength(40);
    AddLabelledEdit(grid, 1, "Surface Elev. (m)", kIdSurface);
    grid->addWidget(NewLabel(this, "Pit Family", kIdFamilyLabel), 2, 0);
    grid->addWidget(NewDropList(this, kIdFamily), 2, 1);
    grid->addWidget(NewLabel(this, "Pit Size", kIdSizeLabel), 3, 0);
    grid->addWidget(NewDropList(this, kIdSize), 3, 1);
    AddLabelledEdit(grid, 4, "Pressure loss coefficient\nKu for full pipe flow", kIdKu);
    left->addLayout(grid);

    QGroupBox* partFull = NewGroup(this, "Ku for part full pipe flow", kIdPartFullGroup);
    auto* partGrid = new QGridLayout(partFull);
    // The positions of these four buttons are compared with the CPit part-full constants in the
    // click handler, and ExchangeRadio lists the ids in the same order. Reordering them would
    // store a different method than the one clicked.
    QButtonGroup* partGroup = NewRadioGroup(partFull, {{"Use nominal loss (mm)", kIdNominal},
                                                       {"Use QUDM method", kIdQudm},
                                                       {"Use same Ku as full pipe flow", kIdSameKu},
                                                       {"Multiply full pipe Ku by", kIdMultiply}});
    // This group is made without a layout of its own, so that each button can share a grid row
    // with its edit box: row 0 with the nominal loss, row 3 with the factor.
    for (int i = 0; i < 4; ++i) partGrid->addWidget(RadioOf(partGroup, i), i, 0);
    partGrid->addWidget(NewEdit(partFull, kIdNominalBox), 0, 1);
    partGrid->addWidget(NewEdit(partFull, kIdFactorBox), 3, 1);
    left->addWidget(partFull);
    left->addWidget(NewCheck(this, "Pit has bolt down impermeable lid", kIdLid));
    left->addStretch();

    QGroupBox* pitIs = NewGroup(this, "This pit is", kIdPitIsGroup);
    auto* pitIsLayout = new QVBoxLayout(pitIs);
    NewRadioGroup(pitIs, {{"New (can be designed)", kIdNew}, {"Existing (cannot be designed)", kIdExisting}}, pitIsLayout);
    right->addWidget(pitIs);
    QGroupBox* blocking = NewBlockingGroup(this, kIdBlockingGroup, kIdBlockingDefault, kIdBlockingOwn, kIdBlockingBox);
    // The cast relies on NewBlockingGroup laying out its group in a QGridLayout; with another
    // layout type the pointer would be null.
    qobject_cast<QGridLayout*>(blocking->layout())
        ->addWidget(NewLabel(blocking, "( 0 = unblocked )", kIdUnblockedLabel), 2, 1);
    right->addWidget(blocking);
    QGroupBox* fall = NewGroup(this, "During design runs", kIdFallGroup);
    auto* fallGrid = new QGridLayout(fall);
    QButtonGroup* fallGroup =
        NewRadioGroup(fall, {{"Use default fall across pits", kIdFallDefault}, {"You specify (mm)", kIdFallOwn}});
    fallGrid->addWidget(RadioOf(fallGroup, 0), 0, 0, 1, 2);
    fallGrid->addWidget(RadioOf(fallGroup, 1), 1, 0);
    fallGrid->addWidget(NewEdit(fall, kIdFallBox), 1, 1);
    right->addWidget(fall);
    right->addWidget(NewLabel(this, "Notes"));
    right->addWidget(NewMultiEdit(this, kIdNotes));
    auto* buttons = new QHBoxLayout;
    QPushButton* baseflow = NewButton(this, "&Baseflow...", kIdBaseflow);
    QPushButton* hydrograph = NewButton(this, "&Inflow Hydrograph...", kIdHydrograph);
    buttons->addWidget(baseflow);
    buttons->addWidget(hydrograph);
    right->addLayout(buttons);

    // idClicked comes from user clicks only. OnInitDialog sets the buttons by program and
    // therefore calls ApplyKindRules itself.
    connect(kindGroup, &QButtonGroup::idClicked, this, [this](int index) { OnKindChosen(kKindOfButton[index]); });
    // Keeps the two edit boxes in step with the method: one box is enabled for the nominal loss or
    // the factor, and neither for QUDM. The same Ku button has no branch because OnInitDialog
    // hides it.
    connect(partGroup, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == CPit::kNominalLoss) {
            OnNominalLossChosen();
        } else if (index == CPit::kQudmMethod) {
            EnableItem(this, kIdNominalBox, false);
            EnableItem(this, kIdFactorBox, false);
        } else if (index == CPit::kMultiplyKu) {
            EnableItem(this, kIdFactorBox, true);
            EnableItem(this, kIdNominalBox, false);
        }
    });
    connect(fallGroup, &QButtonGroup::idClicked, this, [this](int index) { EnableItem(this, kIdFallBox, index == 1); });
    // activated is sent for a choice by the user, even of the family already selected, and not
    // when the list is filled by program. Picking a family therefore always clears the chosen
    // size, while FillFamilies leaves the size list alone.
    connect(Combo(this, kIdFamily), QOverload<int>::of(&QComboBox::activated), this, [this] { OnFamilyChosen(); });
    connect(baseflow, &QPushButton::clicked, this, &CPitDlgNew::OnBaseflow);
    connect(hydrograph, &QPushButton::clicked, this, &CPitDlgNew::OnInflowHydrograph);
}

// Reads the buttons rather than the data, so it follows a click before the page is saved. With no
// button checked it falls back to the stored kind.
int CPitDlgNew::Kind() const
{
    for (int i = 0; i < 3; ++i)
        if (IsChecked(const_cast<CPitDlgNew*>(this), kKindIds[i])) return kKindOfButton[i];
    return m_Data.m_Kind;
}

// An empty slot in the family list still gets a blank entry. List positions must equal indexes
// into g_PitFamilyList, because OnKillActive stores the current position as m_FamilyIndex. A
// stored index beyond the end of the list selects nothing.
void CPitDlgNew::FillFamilies()
{
    QComboBox* families = Combo(this, kIdFamily);
    families->clear();
    for (const auto& family : g_PitFamilyList) families->addItem(QString::fromStdString(family ? family->m_Name : std::string()));
    families->setCurrentIndex(m_Data.m_FamilyIndex < families->count() ? m_Data.m_FamilyIndex : -1);
}

// Leaves the list empty for an index outside the family list or for an empty slot. Unset sizes get
// a blank entry so that positions keep matching m_Sizes.
void CPitDlgNew::FillSizes(int family)
{
    QComboBox* sizes = Combo(this, kIdSize);
    sizes->clear();
    if (family < 0 || family >= static_cast<int>(g_PitFamilyList.size()) || !g_PitFamilyList[static_cast<std::size_t>(family)])
        return;
    for (const auto& size : g_PitFamilyList[static_cast<std::size_t>(family)]->m_Sizes)
        sizes->addItem(QString::fromStdString(size ? size->m_Name : std::string()));
    // A combo box selects its first item by itself when it is filled from empty. Clearing that
    // makes the user pick a size, and OnKillActive asks for one if none is picked.
    sizes->setCurrentIndex(-1);
}

// Moves the values in either direction: to the controls when save is false, to m_Data when it is
// true. Ku is left to the callers, because OnKillActive has to act on a number that cannot be
// read.
void CPitDlgNew::ExchangeFields(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdName, m_Data.m_Name);
    ExchangeText(&dx, kIdSurface, m_Data.m_SurfaceLevel);
    ExchangeCheck(&dx, kIdLid, m_Data.m_Lid);
    ExchangeRadio(&dx, {kIdNew, kIdExisting}, m_Data.m_PitIs);
    ExchangeRadio(&dx, {kIdBlockingDefault, kIdBlockingOwn}, m_Data.m_BlockingChoice);
    ExchangeText(&dx, kIdBlockingBox, m_Data.m_BlockingFactor);
    ExchangeRadio(&dx, {kIdFallDefault, kIdFallOwn}, m_Data.m_OwnFall);
    ExchangeText(&dx, kIdFallBox, m_Data.m_OwnFallText);
    ExchangeText(&dx, kIdNotes, m_Data.m_Comments);
    // While the part-full group is hidden its controls are not read back, so the stored method,
    // loss and factor stay exactly as they were. Filling is done regardless of the hidden state.
    if (!save || !m_PartFullHidden) {
        ExchangeRadio(&dx, {kIdNominal, kIdQudm, kIdSameKu, kIdMultiply}, m_Data.m_PartFullMethod);
        ExchangeText(&dx, kIdNominalBox, m_Data.m_NominalLoss);
        ExchangeText(&dx, kIdFactorBox, m_Data.m_FactorText);
    }
}

void CPitDlgNew::OnInitDialog()
{
    // The copy is taken before anything is changed, so that OnKillActive can compare against the
    // values the pit came with.
    m_Open = m_Data;
    m_Data.m_MainModified = 0;
    m_DateWarningGiven = 0;
    ExchangeFields(false);
    CDataExchange dx{false, this};
    ExchangeFloat(&dx, kIdKu, m_Data.m_Ku);
    for (int i = 0; i < 3; ++i) Check(this, kKindIds[i], kKindOfButton[i] == m_Data.m_Kind);
    // Must come after the radio buttons are filled, since it reads the blocking choice from them.
    // It also adds or removes the pond tab, which CPitSheet::DoModal relies on before it picks the
    // start page.
    ApplyKindRules(m_Data.m_Kind);
    FillFamilies();
    // Has to precede the size selection below, because filling the list ends with no size
    // selected.
    FillSizes(m_Data.m_FamilyIndex);
    Combo(this, kIdSize)->setCurrentIndex(m_Data.m_SizeIndex < Combo(this, kIdSize)->count() ? m_Data.m_SizeIndex : -1);
    // Replaces the default text that ApplyKindRules has just written. A later change to a sag or
    // on-grade kind writes the general default text again.
    if (!m_Data.m_DefaultLabel.empty()) SetItemText(this, kIdBlockingDefault, m_Data.m_DefaultLabel);
    ShowItem(this, kIdSameKu, false);
    // The part-full rules of opening.
    m_PartFullHidden = false;
    switch (m_Data.m_PartFullMethod) {
    case CPit::kNominalLoss:
        // If the user answers Yes, only the controls move to the factor method. m_Open still has
        // the nominal loss, so saving the page then reports a change.
        OnNominalLossChosen();
        break;
    case CPit::kQudmMethod:
    case CPit::kSameKu:
        EnableItem(this, kIdNominalBox, false);
        EnableItem(this, kIdFactorBox, false);
        break;
    default:
        // A factor within 0.01 of 1 means the part-full Ku is practically the full pipe Ku, so
        // there is nothing worth showing. A factor of 0.995 differs by 0.005 and hides the group;
        // 0.9 differs by 0.1 and shows it with the factor box enabled.
        if (std::fabs(TextToDouble(m_Data.m_FactorText) - 1.0) < 0.01) {
            m_PartFullHidden = true;
            ShowItem(this, kIdPartFullGroup, false);
        } else {
            EnableItem(this, kIdFactorBox, true);
            EnableItem(this, kIdNominalBox, false);
        }
        break;
    }
    // The ILLUDAS button is offered only to a pit that opens with that kind, so other pits cannot
    // be turned into one, while such a pit can be switched away and back before OK.
    ShowItem(this, kIdIlludas, m_Data.m_Kind == CPit::kIlludas);
    EnableItem(this, kIdFallBox, m_Data.m_OwnFall == 1);
}

// Shared by opening and by a click on a kind button. An ILLUDAS pit loses the inlet, lid, blocking
// and new-or-existing controls; only a sag pit keeps the pond page.
void CPitDlgNew::ApplyKindRules(int kind)
{
    const bool inlet = kind != CPit::kIlludas;
    for (int id : {kIdFamily, kIdFamilyLabel, kIdSize, kIdSizeLabel, kIdLid, kIdBlockingGroup, kIdPitIsGroup})
        ShowItem(this, id, inlet);
    if (inlet) {
        ShowItem(this, kIdBlockingBox, IsChecked(this, kIdBlockingOwn));
        // Sag and on-grade pits have separate blocking defaults, so the text is rebuilt at each
        // change of kind. The %g format shows a float such as 0.2 as "0.2", without its rounding
        // digits.
        const float factor = kind == CPit::kSag ? g_DefaultSagBlockingFactor : g_DefaultOnGradeBlockingFactor;
        SetItemText(this, kIdBlockingDefault, Format("Use default value of %g", static_cast<double>(factor)));
    }
    if (m_Sheet) m_Sheet->ShowPondPage(kind == CPit::kSag);
}

void CPitDlgNew::OnKindChosen(int kind) { ApplyKindRules(kind); }

// Called for a click on the button and also when a pit with this method is opened. The nominal box
// is enabled first, so a No leaves the page ready for a loss in mm.
void CPitDlgNew::OnNominalLossChosen()
{
    EnableItem(this, kIdNominalBox, true);
    EnableItem(this, kIdFactorBox, false);
    if (AfxMessageBox(kNominalLossQuestion, MB_YESNO) == IDYES) {
        // Setting the button by program does not run the click handler, so the factor text and
        // both boxes are set here as well.
        Check(this, kIdMultiply, true);
        SetItemText(this, kIdFactorBox, "1");
        EnableItem(this, kIdFactorBox, true);
        EnableItem(this, kIdNominalBox, false);
    }
}

void CPitDlgNew::OnFamilyChosen() { FillSizes(Combo(this, kIdFamily)->currentIndex()); }

void CPitDlgNew::OnBaseflow()
{
    // What the sub-dialog changes is not covered by SameMainValues, so an accepted edit has to be
    // recorded in the flag at once.
    if (EditPitBaseFlow(m_Data)) m_Data.m_MainModified = 1;
}

void CPitDlgNew::OnInflowHydrograph()
{
    if (EditPitInflowHydrograph(m_Data)) m_Data.m_MainModified = 1;
}

// The numbered steps run in order and stop at the first refusal. The data have been written by
// then, so a refusal keeps the page but does not restore m_Data.
bool CPitDlgNew::OnKillActive()
{
    // 1. The lists and the fields.
    m_Data.m_FamilyIndex = Combo(this, kIdFamily)->currentIndex();
    m_Data.m_SizeIndex = Combo(this, kIdSize)->currentIndex();
    m_Data.m_Kind = Kind();
    ExchangeFields(true);
    CDataExchange dx{true, this};
    // The range is tested only after the text was read as a number. Negative Ku values down to -5
    // are allowed.
    if (!ExchangeFloat(&dx, kIdKu, m_Data.m_Ku) || !CheckFloatRange(&dx, kIdKu, m_Data.m_Ku, -5.0f, 100.0f)) return false;
    // Keeps a change already recorded by a sub-dialog, or by an earlier leaving of this page,
    // before the flag is worked out again. Once set, the flag therefore lasts until OnInitDialog
    // clears it.
    const int subDialogChange = m_Data.m_MainModified;
    // 2. to 4. The name.
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please specify a name for this pit");
        FocusItem(this, kIdName);
        return false;
    }
    // The warning is given once per opening. The first attempt is refused, and a second attempt
    // with the same name goes through.
    if (LooksLikeDate(m_Data.m_Name) && !m_DateWarningGiven) {
        m_DateWarningGiven = 1;
        AfxMessageBox(DateLikeNameWarning("Exel"));
        FocusItem(this, kIdName);
        return false;
    }
    // Comes after the saving of the name, which it reads from m_Data. Without a shape list there
    // is nothing to compare with and the test is skipped.
    if (g_ShapeList && !g_ShapeList->IsNameUnique(m_Data.m_Name, m_Data.m_Pit)) {
        AfxMessageBox(m_Data.m_Name + " is already used.  Please specify a different name.");
        FocusItem(this, kIdName);
        return false;
    }
    // 5. A pit without a surface level or a family is taken as it is.
    if (m_Data.m_SurfaceLevel.empty() && m_Data.m_FamilyIndex < 0) {
        m_Data.m_MainModified = subDialogChange || m_Data.m_Name != m_Open.m_Name ||
                                m_Data.m_SurfaceLevel != m_Open.m_SurfaceLevel;
        // Both conditions have to hold for this early exit. With a surface level but no family, a
        // sag or on-grade pit goes on to the request for a family.
        return true;
    }
    // 6. The inlet of a sag or on-grade pit.
    if (m_Data.m_Kind != CPit::kIlludas) {
        if (m_Data.m_FamilyIndex < 0) {
            AfxMessageBox("Please select a pit family.");
            return false;
        }
        const CPitFamily* family = m_Data.m_FamilyIndex < static_cast<int>(g_PitFamilyList.size())
                                       ? g_PitFamilyList[static_cast<std::size_t>(m_Data.m_FamilyIndex)].get()
                                       : nullptr;
        if (!family || family->GetSizeCount() == 0) return false;
        // A family without a chosen size leaves the pit without an inlet: the size is asked for.
        if (m_Data.m_SizeIndex < 0 || m_Data.m_SizeIndex >= family->GetSizeCount()) {
            AfxMessageBox("Please select a pit size");
            FocusItem(this, kIdSize);
            return false;
        }
        // Only a changed inlet goes through the capacity test, so an old pit that already uses
        // such a size can still be opened and saved.
        const bool newInlet = m_Data.m_FamilyIndex != m_Open.m_FamilyIndex || m_Data.m_SizeIndex != m_Open.m_SizeIndex;
        const CPitSize* size = family->GetSize(m_Data.m_SizeIndex);
        // The last on-grade row stands for the largest tabulated flow. If 0.5 of 0.5 is captured
        // there, nothing bypasses and the capacity has no limit; 0.4 of 0.5 passes. The count is
        // tested first because back() needs a row.
        if (newInlet && size && size->GetOnGradeCount() > 0 &&
            size->m_OnGradeCaptured.back() == size->m_OnGradeFlow.back()) {
            AfxMessageBox(kInfiniteCapacity);
            return false;
        }
    }
    // 7. The part-full loss, while its group shows.
    if (!m_PartFullHidden) {
        if (!CheckItemInRange(this, kIdFactorBox, "0.3", "1.0")) return false;
        if (IsChecked(this, kIdNominal) && !CheckItemInRange(this, kIdNominalBox, "0", "2000")) return false;
    }
    // 8. Levels, blockage and fall.
    if (!CheckItemInRange(this, kIdSurface, "-999.0", "20000")) return false;
    // The blocking and fall boxes matter only while their own-value button is chosen, so stale
    // text beside a default does not hold up the page. Blocking is a fraction from 0 to 1, the
    // fall is in mm.
    if (IsChecked(this, kIdBlockingOwn) && !CheckItemInRange(this, kIdBlockingBox, "0", "1")) return false;
    if (IsChecked(this, kIdFallOwn) && !CheckItemInRange(this, kIdFallBox, "0", "100")) return false;
    // 9. A simple sag pit is offered a change of kind.
    if (m_Data.m_Kind == CPit::kIlludas && AfxMessageBox(kIlludasQuestion, MB_YESNO) == IDYES) return false;
    // 10.
    m_Data.m_MainModified = subDialogChange || !SameMainValues(m_Data, m_Open);
    return true;
}

// =============================================================================================
// CPitUnsteadyDlg

CPitUnsteadyDlg::CPitUnsteadyDlg(CPitSheetData& data, QWidget* parent)
    : QWidget(parent), m_Data(data), m_Table(kPitTableVisibleRows, 2, kIdElevation, kIdArea)
{
    setObjectName("CPitUnsteadyDlg");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Pond spill depth (m)\n(greater depth overflows)", kIdSpillDepth);
    AddLabelledEdit(grid, 1, "Volume at spill depth (cu.m)", kIdSpillVolume);
    AddLabelledEdit(grid, 2, "Safe pond depth (m) for minor storms", kIdMinorDepth);
    AddLabelledEdit(grid, 3, "Safe pond depth (m) for major storms", kIdMajorDepth);
    layout->addLayout(grid);
    QGroupBox* model = NewGroup(this, "For Full Unsteady hydraulic model");
    auto* modelLayout = new QVBoxLayout(model);
    QButtonGroup* choice = NewRadioGroup(
        model,
        {{"Use simple geometry (half an inverted pyramid) based on spill depth and volume", kIdSimple},
         {"You specify a table", kIdTable}},
        modelLayout);
    layout->addWidget(model);
    layout->addLayout(BuildPitTable(this, "  Elev.   (m)", "Area\n(sq.m)", kIdElevation, kIdArea, kIdRowNumber, kIdScroll,
                                    kIdElevationHeader, kIdAreaHeader));
    QPushButton* paste = NewButton(this, "Paste Table Data", kIdPaste);
    layout->addWidget(paste);
    layout->addWidget(NewLabel(this,
                               "Note:  The volume at spill depth for use in the Lite hydraulic model will be calculated "
                               "from the table.",
                               kIdNote));
    // Height to spare stays below the controls, whether or not the table is shown.
    layout->addStretch();
    connect(choice, &QButtonGroup::idClicked, this, [this] { ApplyGeometryRule(); });
    connect(paste, &QPushButton::clicked, this, &CPitUnsteadyDlg::OnPasteTableData);
    // Needs the edit boxes, row numbers and scroll control to exist already, so it follows
    // BuildPitTable.
    SetUpPitTable(m_Table, this, kIdRowNumber, kIdScroll, m_Data.m_PondElevations, m_Data.m_PondAreas);
}

void CPitUnsteadyDlg::OnInitDialog()
{
    // These copies serve the comparison in OnKillActive and are taken before the controls can
    // alter the data.
    m_Open[0] = m_Data.m_SpillDepth;
    m_Open[1] = m_Data.m_SpillVolume;
    m_Open[2] = m_Data.m_MinorSafeDepth;
    m_Open[3] = m_Data.m_MajorSafeDepth;
    m_OpenChoice = m_Data.m_PondChoice;
    m_OpenElevations = m_Data.m_PondElevations;
    m_OpenAreas = m_Data.m_PondAreas;
    m_Data.m_PondModified = 0;
    CDataExchange dx{false, this};
    ExchangeText(&dx, kIdSpillDepth, m_Data.m_SpillDepth);
    ExchangeText(&dx, kIdSpillVolume, m_Data.m_SpillVolume);
    ExchangeText(&dx, kIdMinorDepth, m_Data.m_MinorSafeDepth);
    ExchangeText(&dx, kIdMajorDepth, m_Data.m_MajorSafeDepth);
    ExchangeRadio(&dx, {kIdSimple, kIdTable}, m_Data.m_PondChoice);
    // The table starts at its first row; the scroll bar is set up before the visible rows are
    // filled. ApplyGeometryRule comes last because it reads the radio buttons filled above.
    m_Table.m_TopRow = 0;
    m_Table.InitScrollBar();
    m_Table.ExchangeVisibleRows(false);
    ApplyGeometryRule();
}

// With neither button chosen the table is hidden and the volume box stays enabled, the same as for
// the simple geometry.
void CPitUnsteadyDlg::ApplyGeometryRule()
{
    const bool simple = IsChecked(this, kIdSimple);
    const bool table = IsChecked(this, kIdTable);
    EnableItem(this, kIdSpillVolume, !table);
    // The text is not brought back on a return to the simple geometry; the user enters the volume
    // again. The stored volume is untouched, since OnKillActive reads this box only for the simple
    // geometry.
    if (table) SetItemText(this, kIdSpillVolume, "");
    // Each visible row uses one id in each of three blocks starting at 1110, 1120 and 1130. More
    // than ten visible rows would run into the next block.
    for (int i = 0; i < kPitTableVisibleRows; ++i)
        for (int id : {kIdElevation + i, kIdArea + i, kIdRowNumber + i}) ShowItem(this, id, table);
    for (int id : {kIdScroll, kIdPaste, kIdElevationHeader, kIdAreaHeader, kIdNote}) ShowItem(this, id, table);
    (void)simple;
}

void CPitUnsteadyDlg::OnPasteTableData()
{
    // Saves what has been typed in the visible rows before the paste works on the table. After a
    // successful paste the view goes back to the first row; after a failed one it stays where it
    // was.
    m_Table.ExchangeVisibleRows(true);
    if (m_Table.PasteTwoColumns()) {
        m_Table.m_TopRow = 0;
        m_Table.InitScrollBar();
        m_Table.ExchangeVisibleRows(false);
        m_Data.m_PondModified = 1;
    }
}

// As on the main page, values are stored and the modified flag is set before the checks. The flag
// is only ever raised here, and OnInitDialog clears it.
bool CPitUnsteadyDlg::OnKillActive()
{
    // 1. The fields and the table.
    CDataExchange dx{true, this};
    ExchangeText(&dx, kIdSpillDepth, m_Data.m_SpillDepth);
    ExchangeRadio(&dx, {kIdSimple, kIdTable}, m_Data.m_PondChoice);
    if (m_Data.m_PondChoice == 0) ExchangeText(&dx, kIdSpillVolume, m_Data.m_SpillVolume);
    ExchangeText(&dx, kIdMinorDepth, m_Data.m_MinorSafeDepth);
    ExchangeText(&dx, kIdMajorDepth, m_Data.m_MajorSafeDepth);
    if (m_Data.m_PondChoice == 1) {
        if (m_Table.ExchangeVisibleRows(true)) m_Data.m_PondModified = 1;
        // The cells are checked before the empty rows are removed. The rows are then shown again,
        // since removal can move the remaining ones up.
        if (!m_Table.CheckCellsAreNumbers()) return false;
        m_Table.RemoveEmptyRows();
        m_Table.ExchangeVisibleRows(false);
    }
    // Runs after the empty rows are gone, so the comparison is against the cleaned table.
    if (m_Data.m_SpillDepth != m_Open[0] || m_Data.m_SpillVolume != m_Open[1] || m_Data.m_MinorSafeDepth != m_Open[2] ||
        m_Data.m_MajorSafeDepth != m_Open[3] || m_Data.m_PondChoice != m_OpenChoice ||
        m_Data.m_PondElevations != m_OpenElevations || m_Data.m_PondAreas != m_OpenAreas)
        m_Data.m_PondModified = 1;
    // 2. The depths.
    for (int id : {kIdSpillDepth, kIdMinorDepth, kIdMajorDepth})
        if (!CheckItemInRange(this, id, "0.05", "5")) return false;
    // 3. and 4.
    if (m_Data.m_PondChoice == 0) return CheckItemInRange(this, kIdSpillVolume, "0.25", "99999");
    // Choice 0 has returned above and choice 1 goes on to the table, so this catches a page with
    // no geometry chosen.
    if (m_Data.m_PondChoice != 1) {
        AfxMessageBox("Please specify weir type.");
        return false;
    }
    // 5. The table.
    if (m_Table.m_FilledRows < 2) {
        AfxMessageBox("ERROR: Please specify at least two rows of data in the table of Elevation vs Surface Area.");
        return false;
    }
    if (m_Table.Column2Decreases()) {
        AfxMessageBox("ERROR: You cannot have overhanging walls in a pit storage area.  Please adjust the table of "
                      "Elevation vs Surface Area.");
        return false;
    }
    if (m_Table.HasRepeatedColumn1Value()) {
        AfxMessageBox("ERROR: You cannot have the same level appearing twice.  Please adjust the table of Elevation vs "
                      "Surface Area.");
        return false;
    }
    return true;
}

// =============================================================================================
// CQudmDlg

CQudmDlg::CQudmDlg(CPitSheetData& data, QWidget* parent) : QWidget(parent), m_Data(data)
{
    setObjectName("CQudmDlg");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "Is the inflow from the upstream pipe (or the grate if there is no upstream pipe) "
                                     "aligned with the centre of the outlet pipe?"));
    QGroupBox* alignment = NewGroup(this, "Inflow Alignment");
    auto* alignmentLayout = new QHBoxLayout(alignment);
    NewRadioGroup(alignment, {{"Aligned", kIdAligned}, {"Misaligned", kIdMisaligned}}, alignmentLayout);
    layout->addWidget(alignment);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Pit internal width (mm) (for Chart A1-24)", kIdWidth);
    layout->addLayout(grid);
    layout->addWidget(NewCheck(this, " Ku &locked while revising pit loss coefficients", kIdLocked));
    layout->addStretch();
}

// Unlike the other two pages, this one keeps no opening copy and sets no modified flag.
void CQudmDlg::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {kIdAligned, kIdMisaligned}, m_Data.m_Alignment);
    ExchangeText(&dx, kIdWidth, m_Data.m_PitWidth);
    ExchangeCheck(&dx, kIdLocked, m_Data.m_KuLocked);
}

bool CQudmDlg::OnKillActive()
{
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, {kIdAligned, kIdMisaligned}, m_Data.m_Alignment);
    ExchangeText(&dx, kIdWidth, m_Data.m_PitWidth);
    ExchangeCheck(&dx, kIdLocked, m_Data.m_KuLocked);
    // The width is in mm. The three values are already stored when a refusal keeps the page.
    return CheckItemInRange(this, kIdWidth, "200", "10000", true);
}

// =============================================================================================
// CPitSheet

CPitSheet::CPitSheet(CPitSheetData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitSheet");
    setWindowTitle("Drainage Pit");
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    layout->addWidget(m_Tabs);
    m_Main = new CPitDlgNew(data, this);
    m_Pond = new CPitUnsteadyDlg(data, this);
    // Both tabs are added whatever the kind; filling the main page later removes the pond tab
    // unless the pit is a sag pit.
    m_Tabs->addTab(m_Main, "Pit Properties");
    m_Tabs->addTab(m_Pond, "Pond Properties");
    // For an ILLUDAS pit m_Qudm stays null, so every use of it elsewhere tests the pointer or
    // compares it with a page.
    if (data.m_Kind == CPit::kSag || data.m_Kind == CPit::kOnGrade) {
        m_Qudm = new CQudmDlg(data, this);
        m_Tabs->addTab(m_Qudm, "QUDM");
    }
    layout->addLayout(NewOkCancelRow(this, 9, "Help", [this] { OnHelp(); }));
    m_Current = m_Main;
    // Connected after the tabs are added, so that adding them does not start a page change. The
    // signal arrives when the tab has already switched, so the handler first puts the old page
    // back and lets SetActivePage decide. Messages and focus then land on the visible page.
    // m_Switching stops the handler from answering its own switches.
    connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_Switching) return;
        QWidget* target = m_Tabs->widget(index);
        QWidget* leaving = m_Current;
        if (target == leaving) return;
        m_Switching = true;
        m_Tabs->setCurrentWidget(leaving);
        m_Switching = false;
        SetActivePage(target);
    });
    ArrangeDialog(this);
}

int CPitSheet::DoModal()
{
    // The main page goes first, because its kind rules settle whether the pond page is in the
    // sheet, which the start page test below depends on.
    m_Main->OnInitDialog();
    m_Pond->OnInitDialog();
    if (m_Qudm) m_Qudm->OnInitDialog();
    if (m_Data.m_StartPage == CPitSheetData::kPondPage && HasPondPage()) {
        // The guard lets the sheet open on the pond page without running the leave checks of the
        // main page.
        m_Switching = true;
        m_Tabs->setCurrentWidget(m_Pond);
        m_Switching = false;
        m_Current = m_Pond;
        m_PondVisited = true;
    }
    // Pages write to m_Data whenever they are left, so after IDCANCEL the data can already hold
    // edited values.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// A widget that is none of the three pages has nothing to check and may be left.
bool CPitSheet::LeavePage(QWidget* page)
{
    if (page == m_Main) return m_Main->OnKillActive();
    if (page == m_Pond) return m_Pond->OnKillActive();
    if (page == m_Qudm) return m_Qudm->OnKillActive();
    return true;
}

bool CPitSheet::SetActivePage(QWidget* page)
{
    if (page == m_Current) return true;
    if (!LeavePage(m_Current)) return false;
    m_Switching = true;
    m_Tabs->setCurrentWidget(page);
    m_Switching = false;
    m_Current = page;
    // The visited marks tell accept which pages the user has seen and may have edited.
    if (page == m_Pond) m_PondVisited = true;
    if (page == m_Qudm) m_QudmVisited = true;
    return true;
}

// The presence of the tab is the only record of whether the pond page takes part; m_Pond itself
// exists all along.
bool CPitSheet::HasPondPage() const { return m_Tabs->indexOf(m_Pond) >= 0; }

int CPitSheet::PageCount() const { return m_Tabs->count(); }

// Inserting or removing a tab can change the current one, so the guard keeps the handler from
// treating that as a page change by the user. Removing a tab does not delete its widget: the pond
// fields survive a change from sag to on-grade and back.
void CPitSheet::ShowPondPage(bool show)
{
    if (!m_Tabs || !m_Pond) return;
    m_Switching = true;
    if (show && !HasPondPage()) {
        // Position 1 puts the page between the main page and QUDM.
        m_Tabs->insertTab(1, m_Pond, "Pond Properties");
        ArrangeDialog(this);
    }
    else if (!show && HasPondPage())
        m_Tabs->removeTab(m_Tabs->indexOf(m_Pond));
    m_Switching = false;
}

void CPitSheet::OnHelp()
{
    // With no QUDM page the pointer is null and never equals m_Current, so the general pit page
    // opens.
    if (m_Current == m_Qudm)
        HelpService().OpenHelpPage(HelpPage::kQudmDesign);
    else
        HelpService().OpenHelpPage(HelpPage::kPit);
}

void CPitSheet::accept()
{
    // The page shown first, then every other page that was shown and is still in the sheet.
    if (!LeavePage(m_Current)) return;
    // The main page is checked even if the sheet opened on the pond page and it was never shown.
    // On a refusal SetActivePage checks the current page once more before it brings the main page
    // forward.
    if (m_Current != m_Main && !m_Main->OnKillActive()) {
        SetActivePage(m_Main);
        return;
    }
    // A visited pond page is skipped if its tab has since been removed by a change of kind. The
    // switch is made directly, because the page being left has already passed its check.
    if (m_Current != m_Pond && m_PondVisited && HasPondPage() && !m_Pond->OnKillActive()) {
        m_Switching = true;
        m_Tabs->setCurrentWidget(m_Pond);
        m_Switching = false;
        m_Current = m_Pond;
        return;
    }
    // An unvisited QUDM page still shows what it was filled with, so there is nothing to read
    // back.
    if (m_Qudm && m_Current != m_Qudm && m_QudmVisited && !m_Qudm->OnKillActive()) return;
    // A page taken out of the sheet reports no change of its own.
    if (!HasPondPage()) m_Data.m_PondModified = 0;
    // Ends exec with Accepted, which DoModal reports as IDOK.
    QDialog::accept();
}
