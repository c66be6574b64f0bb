/*
 * Builds the detention basin dialog: storage table and low-level outlet, initial water level, and
 * infiltration. The data decide which pages exist, so the water level and infiltration pointers
 * can be null. The tables write straight into the shared data as cells are read back, and each
 * page has its own flag there for whether it was changed. DoModal fills the pages; leaving one
 * runs its OnKillActive, which stores first and then checks. On OK the shown page is checked first
 * and then the others that were visited, because their rules can depend on the same data.
 */
#include "structures/ui/DetentionBasinSheet.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/TextRoutines.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "overflow/ui/DeviceDialogs.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/ui/PitTables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Control identifiers of the pages.
enum : int {
    kIdName = 176, kIdInitialStorage = 241, kIdLevelHeader = 200, kIdStorageHeader = 1368, kIdPrismoidalNote = 1119,
    kIdPaste = 1466, kIdWizard = 1467, kIdOrifice = 1092, kIdCircular = 1094, kIdRectangular = 1093, kIdNone = 1095,
    kIdPitSump = 1096, kIdFamily = 1223, kIdSize = 1224, kIdHed = 287, kIdCrestLevel = 109, kIdCrestLength = 107,
    kIdGrateAtFloor = 1584, kIdGrateAtLevel = 1585, kIdGrateLevel = 108, kIdNotes = 141, kIdConduits = 102,
    kIdSize103 = 103, kIdSizeLabel = 1113, kIdLength = 104, kIdEntryLoss = 105, kIdRoughness = 140,
    kIdRoughnessLabel = 1114, kIdInvert = 142, kIdSlope = 144, kIdHeight = 106, kIdHeightLabel = 1115,
    kIdGrateGroup = 1586, kIdFamilyLabel = 1587, kIdSizeListLabel = 1588, kIdCrestLevelLabel = 1589,
    kIdCrestLengthLabel = 1590, kIdEntryLossLabel = 1591, kIdConduitsLabel = 1592, kIdLengthLabel = 1593,
    kIdInvertLabel = 1594, kIdSlopeLabel = 1595,
    kIdColumn1 = 203, kIdColumn2 = 215, kIdScroll = 1065, kIdRowNumber = 1066,
    kIdModeProgram = 1546, kIdModeUser = 240, kIdMinor = 1547, kIdMajor = 106, kIdMinorLabel = 1548,
    kIdMajorLabel = 1549,
    kIdFloorImpermeable = 1492, kIdFloorPermeable = 1493, kIdWallsImpermeable = 1494, kIdWallsPermeable = 1495,
    kIdConductivity = 1490,
};

// The position in this list is the outlet type used throughout: 0 orifice, 1 circular, 2
// rectangular, 3 none, 4 pit. The ids do not run in that order, so the list must not be sorted.
constexpr std::initializer_list<int> kOutletIds = {kIdOrifice, kIdCircular, kIdRectangular, kIdNone, kIdPitSump};

const char* const kHelpPage = HelpPage::kDetentionBasin;

// A control that is missing or is not a button counts as unchecked.
bool IsChecked(QWidget* page, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(page, id));
    return button && button->isChecked();
}

double Number(const std::string& text) { return TextToDouble(text); }

// The rows of a table up to the first one without a level.
int FilledRows(const std::vector<std::string>& levels) { return CountRowsBeforeEmptyCell(levels); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data page

CDetentionBasinDlg::CDetentionBasinDlg(CDetentionBasinSheetData& data, QWidget* parent)
    : QWidget(parent), m_Data(data), m_Table(kPitTableVisibleRows, 2, kIdColumn1, kIdColumn2)
{
    setObjectName(data.m_OlderForm ? "10004" : "10034");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right);

    auto* fields = new QGridLayout;
    left->addLayout(fields);
    AddLabelledEdit(fields, 0, "Name", kIdName);
    qobject_cast<QLineEdit*>(DialogItem(this, kIdName))->setMaxLength(40);
    AddLabelledEdit(fields, 1, "Initial storage (cu.m)", kIdInitialStorage);

    // The storage table.
    const QString storageHeader = data.m_OlderForm ? "Storage (cu.m)"
                                  : data.m_StorageByArea ? "Surf. Area\n(sq. m)" : "Volume\n(cu. m)";
    left->addLayout(BuildPitTable(this, "  Elev.   (m)", storageHeader, kIdColumn1, kIdColumn2, kIdRowNumber, kIdScroll,
                                  kIdLevelHeader, kIdStorageHeader));
    left->addWidget(NewLabel(this, "Storage is computed with the prismoidal formula between the levels of the table.",
                             kIdPrismoidalNote));
    QPushButton* paste = NewButton(this, "Paste Table", kIdPaste);
    left->addWidget(paste);
    connect(paste, &QPushButton::clicked, this, [this] { OnPasteTable(); });

    // The low-level outlet.
    QGroupBox* outlet = NewGroup(this, "Low Level Outlet Type (connecting to a pipe)");
    auto* outletLayout = new QVBoxLayout(outlet);
    QButtonGroup* types = NewRadioGroup(outlet, {{"Orifice", kIdOrifice}, {"Circular culvert", kIdCircular},
                                                 {"Rectangular culvert", kIdRectangular}, {"None", kIdNone},
                                                 {"Pit/Sump", kIdPitSump}},
                                        outletLayout);
    // The radio indices follow the outlet types: 0 orifice, 1 circular, 2 rectangular, 3 none, 4 pit.
    connect(types, &QButtonGroup::idClicked, this, [this](int type) { OnOutletType(type); });
    right->addWidget(outlet);

    auto* conduit = new QGridLayout;
    right->addLayout(conduit);
    AddLabelledEdit(conduit, 0, "No. of conduits", kIdConduits, kIdConduitsLabel);
    AddLabelledEdit(conduit, 1, "Dia. (mm)", kIdSize103, kIdSizeLabel);
    AddLabelledEdit(conduit, 2, "Height (m)", kIdHeight, kIdHeightLabel);
    AddLabelledEdit(conduit, 3, "Length (m)", kIdLength, kIdLengthLabel);
    AddLabelledEdit(conduit, 4, "Kentry + Kbends", kIdEntryLoss, kIdEntryLossLabel);
    AddLabelledEdit(conduit, 5, "Roughness (mm)", kIdRoughness, kIdRoughnessLabel);
    AddLabelledEdit(conduit, 6, "Invert Elev", kIdInvert, kIdInvertLabel);
    AddLabelledEdit(conduit, 7, "Slope (%)", kIdSlope, kIdSlopeLabel);
    conduit->addWidget(NewLabel(this, "Pit family", kIdFamilyLabel), 8, 0);
    QComboBox* families = NewDropList(this, kIdFamily);
    conduit->addWidget(families, 8, 1);
    conduit->addWidget(NewLabel(this, "Pit size", kIdSizeListLabel), 9, 0);
    conduit->addWidget(NewDropList(this, kIdSize), 9, 1);
    // Families are added in the order of the data, so the selected index serves directly as
    // m_PitFamily and as the index into m_SizeNames.
    for (const std::string& name : data.m_FamilyNames) families->addItem(QString::fromStdString(name));
    // activated is sent only when the user picks an entry. OnInitDialog, which sets the index by
    // code, therefore has to call OnFamilyChosen itself.
    connect(families, &QComboBox::activated, this, [this] {
        OnFamilyChosen();
        MarkModified();
    });
    connect(qobject_cast<QComboBox*>(DialogItem(this, kIdSize)), &QComboBox::activated, this, [this] { MarkModified(); });
    const char* roughnessLabels[] = {"Roughness (mm)", "Manning n", "Chezy C"};
    SetItemText(this, kIdRoughnessLabel, roughnessLabels[std::clamp(data.m_FrictionFormula, 0, 2)]);

    QGroupBox* grate = NewGroup(this, "Pit/Sump grate level is", kIdGrateGroup);
    auto* grateLayout = new QGridLayout(grate);
    // No layout is passed, so the two buttons are placed by hand below; that lets the level box
    // stand beside the second one.
    QButtonGroup* grateChoice =
        NewRadioGroup(grate, {{"at basin's minimum elevation", kIdGrateAtFloor}, {"at elevation", kIdGrateAtLevel}});
    grateLayout->addWidget(RadioOf(grateChoice, 0), 0, 0, 1, 2);
    grateLayout->addWidget(RadioOf(grateChoice, 1), 1, 0);
    grateLayout->addWidget(NewEdit(grate, kIdGrateLevel), 1, 1);
    connect(grateChoice, &QButtonGroup::idClicked, this, [this](int index) {
        ShowItem(this, kIdGrateLevel, index == 1);
        MarkModified();
    });
    right->addWidget(grate);

    QCheckBox* hed = NewCheck(this, "High Early Discharge", kIdHed);
    right->addWidget(hed);
    connect(hed, &QCheckBox::clicked, this, [this] { OnHighEarlyDischarge(); });
    auto* weir = new QGridLayout;
    right->addLayout(weir);
    AddLabelledEdit(weir, 0, "Weir Crest Level (RL)", kIdCrestLevel, kIdCrestLevelLabel);
    AddLabelledEdit(weir, 1, "Weir Crest Length (m)", kIdCrestLength, kIdCrestLengthLabel);
    QPushButton* wizard = NewButton(this, "Orifice Sizing Wizard", kIdWizard);
    right->addWidget(wizard);
    connect(wizard, &QPushButton::clicked, this, [this] { OnSizingWizard(); });
    right->addWidget(NewLabel(this, "Notes"));
    QPlainTextEdit* notes = NewMultiEdit(this, kIdNotes);
    right->addWidget(notes);
    connect(notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_Initialised) MarkModified();
    });
    right->addStretch();
    // OnSizingWizard runs the wizard through this function instead of calling exec itself. True
    // means that the wizard was accepted and its result may be used.
    m_RunWizard = [](COrificeWizard& w) { return w.exec() == QDialog::Accepted; };

    // Older form: the conduit fields; current form: what the outlet type needs.
    if (!data.m_OlderForm) {
        // The fields are hidden, not left out, because Exchange and the signal connections below
        // look them up by id in both forms.
        for (int id : {kIdConduits, kIdConduitsLabel, kIdLength, kIdLengthLabel, kIdRoughness, kIdRoughnessLabel,
                       kIdInvert, kIdInvertLabel, kIdSlope, kIdSlopeLabel})
            ShowItem(this, id, false);
    }
    // The prismoidal note applies to tables of surface area in the current form; a volume table
    // needs no such computation.
    if (data.m_OlderForm || data.m_StorageByArea == 0) ShowItem(this, kIdPrismoidalNote, false);
    // The grate level belongs to the current form only.
    if (data.m_OlderForm) ShowItem(this, kIdGrateGroup, false);
    // The table works directly on the level and storage columns of the data, so there is no
    // copying step: once ExchangeVisibleRows(true) has run, the data are up to date.
    SetUpPitTable(m_Table, this, kIdRowNumber, kIdScroll, m_Data.m_Levels, m_Data.m_Storage);
    // Changed cells mark the page modified before the table scrolls.
    auto* bar = DialogItem(this, kIdScroll);
    // actionTriggered comes before the bar's value changes, while the cells still belong to the
    // old rows. Reading them at that moment tells whether anything was edited before the new rows
    // replace them.
    connect(qobject_cast<QAbstractSlider*>(bar), &QAbstractSlider::actionTriggered, this,
            [this] { if (m_Table.ExchangeVisibleRows(true)) MarkModified(); });
    for (int i = 0; i < kPitTableVisibleRows; ++i)
        for (int id : {kIdColumn1 + i, kIdColumn2 + i})
            connect(qobject_cast<QLineEdit*>(DialogItem(this, id)), &QLineEdit::textEdited, this,
                    [this] { MarkModified(); });
    for (int id : {kIdName, kIdInitialStorage, kIdConduits, kIdSize103, kIdHeight, kIdLength, kIdEntryLoss,
                   kIdRoughness, kIdInvert, kIdSlope, kIdCrestLevel, kIdCrestLength, kIdGrateLevel})
        connect(qobject_cast<QLineEdit*>(DialogItem(this, id)), &QLineEdit::textEdited, this,
                [this] { MarkModified(); });
}

// Moves the page in either direction. The size box needs special care, because it feeds one of two
// members: the orifice diameter, or the general outlet size.
void CDetentionBasinDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdName, m_Data.m_Name);
    ExchangeText(&dx, kIdNotes, m_Data.m_Notes);
    ExchangeText(&dx, kIdInitialStorage, m_Data.m_InitialStorage);
    // Computed from the type held before the radio buttons are read, so it is used for showing
    // only. When saving, the choice is made again further down.
    const bool orificeByDiameter = m_Data.m_OutletType == 0 && m_Data.m_OrificeByDiameter;
    if (!save) {
        ExchangeText(&dx, kIdSize103, orificeByDiameter ? m_Data.m_OrificeDiameter : m_Data.m_OutletSize);
    }
    ExchangeText(&dx, kIdHeight, m_Data.m_Height);
    ExchangeText(&dx, kIdLength, m_Data.m_Length);
    ExchangeText(&dx, kIdEntryLoss, m_Data.m_EntryLoss);
    ExchangeText(&dx, kIdRoughness, m_Data.m_Roughness);
    ExchangeText(&dx, kIdInvert, m_Data.m_OutletInvert);
    ExchangeText(&dx, kIdSlope, m_Data.m_Slope);
    ExchangeText(&dx, kIdCrestLevel, m_Data.m_CrestLevel);
    ExchangeText(&dx, kIdCrestLength, m_Data.m_CrestLength);
    ExchangeText(&dx, kIdGrateLevel, m_Data.m_GrateLevel);
    std::string conduits = std::to_string(m_Data.m_ConduitCount);
    ExchangeText(&dx, kIdConduits, conduits);
    ExchangeRadio(&dx, kOutletIds, m_Data.m_OutletType);
    ExchangeCheck(&dx, kIdHed, m_Data.m_HighEarlyDischarge);
    ExchangeRadio(&dx, {kIdGrateAtFloor, kIdGrateAtLevel}, m_Data.m_GrateMode);
    if (save) {
        // A blank or unreadable count gives 0 from atoi and is raised to 1, so at least one
        // conduit is stored; "3" stays 3.
        m_Data.m_ConduitCount = std::max(1, std::atoi(conduits.c_str()));
        const std::string size = GetItemText(this, kIdSize103);
        // By now ExchangeRadio has stored the type chosen on the page. If a circular culvert was
        // switched to an orifice, the size has to go to the member of the new type, not the old
        // one.
        if (m_Data.m_OutletType == 0 && m_Data.m_OrificeByDiameter)
            m_Data.m_OrificeDiameter = size;
        else
            m_Data.m_OutletSize = size;
        auto* family = qobject_cast<QComboBox*>(DialogItem(this, kIdFamily));
        auto* sizes = qobject_cast<QComboBox*>(DialogItem(this, kIdSize));
        // The index is -1 while nothing is selected; OnKillActive refuses that for a pit.
        m_Data.m_PitFamily = family->currentIndex();
        m_Data.m_PitSize = sizes->currentIndex();
    }
}

void CDetentionBasinDlg::OnInitDialog()
{
    Exchange(false);
    auto* family = qobject_cast<QComboBox*>(DialogItem(this, kIdFamily));
    // A stored index beyond the end of the list selects nothing instead of an unrelated family.
    family->setCurrentIndex(m_Data.m_PitFamily < family->count() ? m_Data.m_PitFamily : -1);
    // Refills the size list for the family and clears its selection, so the stored size can be
    // selected only after this call.
    OnFamilyChosen();
    auto* sizes = qobject_cast<QComboBox*>(DialogItem(this, kIdSize));
    sizes->setCurrentIndex(m_Data.m_PitSize < sizes->count() ? m_Data.m_PitSize : -1);
    ShowItem(this, kIdGrateLevel, m_Data.m_GrateMode == 1);
    ShowForType(m_Data.m_OutletType);
    // The page starts as unchanged. The flag is cleared only after the controls have been filled,
    // and m_Initialised then lets changes of the notes count.
    m_Data.m_DataModified = 0;
    m_Initialised = true;
}

// Sets up the controls for a type given by the caller. On a click the data still hold the previous
// type, so m_OutletType cannot be used here.
void CDetentionBasinDlg::ShowForType(int type)
{
    const bool older = m_Data.m_OlderForm != 0;
    const bool orifice = type == 0, culvert = type == 1 || type == 2, pit = type == 4;
    // In the current form only an orifice has a size box; a culvert there shows just its loss
    // coefficient. The older form shows the box for culverts as well.
    ShowItem(this, kIdSize103, orifice || (older && culvert));
    ShowItem(this, kIdSizeLabel, orifice || (older && culvert));
    SetItemText(this, kIdSizeLabel, type == 2 ? "Width (m)" : "Dia. (mm)");
    ShowItem(this, kIdHeight, orifice || (older && type == 2));
    ShowItem(this, kIdHeightLabel, orifice || (older && type == 2));
    // The height box has two meanings: the level of the orifice centre, or the height of a
    // rectangular culvert.
    SetItemText(this, kIdHeightLabel, orifice ? (older ? "Centre elev. (m)" : "Centre Elev. (m)") : "Height (m)");
    ShowItem(this, kIdEntryLoss, culvert || older);
    ShowItem(this, kIdEntryLossLabel, culvert || older);
    ShowItem(this, kIdWizard, orifice);
    for (int id : {kIdFamily, kIdFamilyLabel, kIdSize, kIdSizeListLabel}) ShowItem(this, id, pit);
    if (!older) ShowItem(this, kIdGrateGroup, pit);
    ShowItem(this, kIdHed, type != 3 && type != 4);
    // High early discharge is not offered with a pit. The box is unticked as well as hidden, so
    // that a tick left from another type is not saved.
    if (type == 4) {
        auto* hed = qobject_cast<QCheckBox*>(DialogItem(this, kIdHed));
        hed->setChecked(false);
    }
    // Read after the possible untick above, so that the crest fields are disabled for a pit too.
    const bool hed = IsChecked(this, kIdHed);
    for (int id : {kIdCrestLevel, kIdCrestLength, kIdCrestLevelLabel, kIdCrestLengthLabel}) EnableItem(this, id, hed);
}

void CDetentionBasinDlg::OnOutletType(int type)
{
    // In the older form the size and height boxes stay in use under new labels and units, so the
    // old numbers are removed. A circular culvert has no height, so only its size is emptied.
    if (m_Data.m_OlderForm) {
        if (type == 0 || type == 2) {
            SetItemText(this, kIdSize103, "");
            SetItemText(this, kIdHeight, "");
        } else if (type == 1) {
            SetItemText(this, kIdSize103, "");
        }
    }
    ShowForType(type);
    MarkModified();
}

void CDetentionBasinDlg::OnHighEarlyDischarge()
{
    const bool hed = IsChecked(this, kIdHed);
    for (int id : {kIdCrestLevel, kIdCrestLength, kIdCrestLevelLabel, kIdCrestLengthLabel}) EnableItem(this, id, hed);
    MarkModified();
}

// Refills the size list for the selected family. The list is cleared first, so with no family, or
// one without size names, it stays empty.
void CDetentionBasinDlg::OnFamilyChosen()
{
    auto* family = qobject_cast<QComboBox*>(DialogItem(this, kIdFamily));
    auto* sizes = qobject_cast<QComboBox*>(DialogItem(this, kIdSize));
    sizes->clear();
    const int index = family->currentIndex();
    // The negative index has to be caught before the cast, which would turn -1 into a huge
    // position.
    if (index < 0 || index >= static_cast<int>(m_Data.m_SizeNames.size())) return;
    for (const std::string& name : m_Data.m_SizeNames[static_cast<std::size_t>(index)])
        sizes->addItem(QString::fromStdString(name));
    // A combo box selects the first entry added to an empty list by itself. Undoing that forces a
    // deliberate choice and lets OnKillActive notice a missing size.
    sizes->setCurrentIndex(-1);
}

// Splits the clipboard text into lines, checks each pair of cells and copies them into the data
// from the first row on. Nothing is touched when the clipboard holds no text.
void CDetentionBasinDlg::OnPasteTable()
{
    const std::optional<std::string> clipboard = ClipboardService().GetText();
    if (!clipboard) {
        AfxMessageBox(std::string("The clipboard is empty.  Please copy data to the clipboard from Excel.") +
                          "  The data should be 2 columns wide, by at least 3 rows long.",
                      MB_OK, "Error");
        return;
    }
    // Saves what is typed in the visible cells first, since the redraw at the end would otherwise
    // replace it with older texts.
    m_Table.ExchangeVisibleRows(true);
    std::vector<std::string> lines;
    // The view points into the clipboard string, which stays alive for the whole method.
    std::string_view rest = *clipboard;
    while (!rest.empty() && static_cast<int>(lines.size()) < CDetentionBasinSheetData::kTableRows) {
        // The last line may lack a line end: find then returns npos, substr takes the remainder
        // and the loop stops. If the text does end with one, rest becomes empty, so no blank line
        // is added.
        const std::size_t end = rest.find("\r\n");
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    int row = 0;
    for (const std::string& line : lines) {
        std::array<std::string, 2> cells;
        SplitClipboardRow(line, cells);
        // A heading such as "Level" is not a number, although its leading number would read as 0.
        if (!IsNumberText(cells[0]) || !IsNumberText(cells[1]) ||
            !CheckNumberTextInRange(cells[0], nullptr, "0", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "0", "999999999", false, false)) {
            AfxMessageBox("The data format on the clipboard is not recognised.  Please copy the data again.", MB_OK,
                          "Error");
            // Copying stops at the first bad line. Rows accepted before it remain in the table and
            // are shown by the redraw below.
            break;
        }
        m_Data.m_Levels[static_cast<std::size_t>(row)] = cells[0];
        m_Data.m_Storage[static_cast<std::size_t>(row)] = cells[1];
        ++row;
        MarkModified();
    }
    // Returns to the first row, so that the pasted values are in view and the cells match the data
    // again.
    m_Table.m_TopRow = 0;
    m_Table.InitScrollBar();
    m_Table.ExchangeVisibleRows(false);
}

// Passes the centre elevation to the wizard, and on acceptance takes over both the diameter and
// the wizard's first text as the new centre elevation.
void CDetentionBasinDlg::OnSizingWizard()
{
    COrificeWizard wizard(0, GetItemText(this, kIdHeight), this);
    if (!m_RunWizard(wizard)) return;
    // The question is asked only when a size would be overwritten; an empty box is filled at once.
    // Any answer but Yes leaves both boxes as they were.
    if (!GetItemText(this, kIdSize103).empty() &&
        AfxMessageBox(Format("A %g mm orifice is required.  Do you want to change the orifice size to this?",
                             wizard.m_Diameter),
                      MB_YESNO) != IDYES)
        return;
    SetItemText(this, kIdSize103, Format("%g", wizard.m_Diameter));
    SetItemText(this, kIdHeight, wizard.m_FirstText);
    MarkModified();
}

// Stores the page and then checks it step by step, false at the first failure. The order matters:
// the range tests need the type just stored, the invert is worked out before the area tests that
// use it, and the grate relies on the levels having been found to rise. The data keep the new
// entries even when the page is refused.
bool CDetentionBasinDlg::OnKillActive()
{
    if (m_Table.ExchangeVisibleRows(true)) MarkModified();
    Exchange(true);
    const int type = m_Data.m_OutletType;
    // Boxes that take a number or nothing.
    for (int id : {kIdInitialStorage, kIdHeight, kIdLength, kIdRoughness, kIdInvert, kIdGrateLevel})
        if (IsItemVisible(this, id) && !CheckItemIsNumber(this, id)) return false;
    // 1. The outlet's own entries.
    if (type == 0 && !CheckItemInRange(this, kIdSize103, "0", "5000", true)) return false;
    if ((type == 1 || type == 2) && !CheckItemInRange(this, kIdEntryLoss, "0", "10", true)) return false;
    // 2. The high-early-discharge weir.
    if (m_Data.m_HighEarlyDischarge) {
        if (!CheckItemInRange(this, kIdCrestLevel, "-999.0", "20000")) return false;
        if (!CheckItemInRange(this, kIdCrestLength, "0.5", "500")) return false;
        // High early discharge works together with an outlet, so type 3, "None", is refused.
        if (type == 3) {
            AfxMessageBox("ERROR: You must have a low level outlet from a high early discharge basin.");
            return false;
        }
    }
    // 3. The rows of the table.
    const auto& levels = m_Data.m_Levels;
    const auto& storage = m_Data.m_Storage;
    // Counts up to the first row without a level; whatever stands below that gap takes no part in
    // the checks.
    const int rows = FilledRows(levels);
    // A reference, not a copy: it shows the new text once step 5 rewrites the invert.
    const std::string& invertText = m_Data.m_OutletInvert;
    // Becomes true when some row lies no more than 1 mm above the invert or holds practically no
    // storage, which means that the table reaches the bottom of the basin. For an invert of 10.0,
    // a first row of 10.0 and 0 sets it; a table of 10.5 and 5 upwards does not.
    bool noted = false;
    for (int i = 0; i < rows; ++i) {
        const std::string& level = levels[static_cast<std::size_t>(i)];
        const std::string& value = storage[static_cast<std::size_t>(i)];
        if (value.empty()) {
            AfxMessageBox("At least one line in the table is incomplete.");
            return false;
        }
        if (!IsNumberText(level) || !IsNumberText(value)) {
            AfxMessageBox("Values in the table are not acceptable");
            return false;
        }
        if ((!invertText.empty() && Number(level) <= Number(invertText) + 0.001) || Number(value) < 0.01) noted = true;
    }
    // 4. Volumes grow with the level.
    if (!m_Data.m_StorageByArea) {
        double previousGradient = 0.0;
        for (int i = 1; i < rows; ++i) {
            const double s0 = Number(storage[i - 1]), s1 = Number(storage[i]);
            const double l0 = Number(levels[i - 1]), l1 = Number(levels[i]);
            // Two empty rows in succession say nothing about the shape of the basin, and they
            // leave the previous gradient as it is.
            if (s1 < 0.001 && s0 < 0.001) continue;
            if ((l1 > l0 && s1 < s0) || (l1 < l0 && s1 > s0)) {
                AfxMessageBox(Format("Error: Storage at RL %s cannot be less than at RL %s", levels[i].c_str(),
                                     levels[i - 1].c_str()));
                return false;
            }
            // Equal levels would divide by zero, so the gradient is taken as 0 there; step 7
            // refuses such rows afterwards.
            const double gradient = l1 != l0 ? (s1 - s0) / (l1 - l0) : 0.0;
            // A basin normally widens upwards, so a clear drop in storage per metre is questioned.
            // Levels 10, 11, 12 with volumes 0, 100, 150 give gradients 100 and 50; 50 is below
            // 60, so the user is asked. From i = 2 on there is an earlier gradient to compare
            // with.
            if (i >= 2 && gradient < 0.6 * previousGradient &&
                AfxMessageBox(Format("Warning:  The storage at RL %s looks suspect compared with that at lower levels.  "
                                     "Is this correct?",
                                     levels[i].c_str()),
                              MB_YESNO) != IDYES)
                return false;
            previousGradient = gradient;
        }
    }
    // 5. and 6. The outlet invert and the bottom of the table.
    if (m_Data.m_StorageByArea || noted || invertText.empty()) {
        // 99999 stands for "no level known yet" and is kept when the outgoing invert is -9998 or
        // lower, the mark for one that is not set.
        double lowest = m_Data.m_OutgoingInvert > -9998.0 ? std::min(m_Data.m_OutgoingInvert, 99999.0) : 99999.0;
        // The lower edge of an orifice is its centre less half the diameter, and dividing by 2000
        // also turns millimetres into metres. A centre at 10.5 with 300 mm gives 10.35, which
        // replaces an outgoing invert of 10.2 because it is higher.
        if (type == 0 && m_Data.m_OutgoingInvert > -9998.0)
            lowest = std::max(lowest, Number(m_Data.m_Height) - Number(m_Data.m_OrificeDiameter) / 2000.0);
        // An overflow route that starts lower takes over: with 10.1 here, the 10.35 of the example
        // becomes 10.1.
        lowest = std::min(lowest, m_Data.m_RoutesLowestLevel);
        // The invert is rewritten only when a real level was found. Otherwise the starting value
        // of 99999 fails this test and the text stays as it was.
        if (lowest < 9999.0) {
            m_Data.m_OutletInvert = Format("%.3lf", lowest);
            SetItemText(this, kIdInvert, m_Data.m_OutletInvert);
        }
        // The family is asked for before the size, because the size list is empty until a family
        // is selected.
        if (type == 4 && m_Data.m_PitFamily < 0) {
            AfxMessageBox("Please select a pit family and size");
            return false;
        }
        if (type == 4 && m_Data.m_PitSize < 0) {
            AfxMessageBox("Please select a pit size");
            return false;
        }
        if (m_Data.m_StorageByArea && !m_Data.m_OutletInvert.empty()) {
            // An area table has to begin at the invert, with 1 mm of tolerance: for an invert of
            // 10.100 a first level of 10.5 is refused. A pit is exempt.
            if (type != 4 && rows > 0 && Number(levels[0]) > Number(m_Data.m_OutletInvert) + 0.001) {
                AfxMessageBox(Format("Please specify values in the table starting at Elev %s.",
                                     m_Data.m_OutletInvert.c_str()));
                return false;
            }
            // The smallest area allowed is twice the outgoing flow area, so 0.5 sq.m gives 1.0.
            // For a pit it is raised to four times the estimated pit area if that is larger,
            // provided the data supply a function for it.
            double minimum = 2.0 * m_Data.m_OutgoingFlowArea;
            if (type == 4 && m_Data.m_EstimatePitArea)
                minimum = std::max(minimum, 4.0 * m_Data.m_EstimatePitArea(m_Data.m_PitFamily, m_Data.m_PitSize));
            // A pit must have the full area from the first row. For the other types the first row
            // is left out, so a basin may start from a point.
            for (int i = type == 4 ? 0 : 1; i < rows; ++i) {
                if (Number(storage[i]) < minimum) {
                    // Adding 0.49 makes the rounding in "%.0lf" go up, so that a minimum of 3.2 is
                    // shown as 4.
                    AfxMessageBox(Format("Please enter surface areas of at least %.0lf sq.m (see Line %d of the table)",
                                         minimum + 0.49, i + 1));
                    return false;
                }
            }
        }
    } else {
        // Reached for a volume table with a known invert when no row came near the invert or zero
        // storage, so the volume at the bottom is unknown.
        AfxMessageBox(Format("Please specify the storage at Elev. %s.  Normally this would be 0.", invertText.c_str()));
        return false;
    }
    // 7. Levels rise down the table.
    for (int i = 1; i < rows; ++i) {
        // Each level must be at least half a millimetre above the one before: 10.0004 after 10.000
        // is refused.
        if (Number(levels[i]) < Number(levels[i - 1]) + 0.0005) {
            AfxMessageBox(Format("Elevation in line %d of the table must be greater than in line %d.", i + 1, i));
            return false;
        }
    }
    // 8. The orifice by diameter.
    if (type == 0 && m_Data.m_OrificeByDiameter) {
        if (m_Data.m_OrificeDiameter.empty()) {
            FocusItem(this, kIdSize103);
            AfxMessageBox("Please specify an orifice diameter");
            return false;
        }
        // A blank centre is tolerated only while the flag is set. Once a centre has been entered
        // the flag is cleared, and emptying the box again is refused.
        if (!m_Data.m_Height.empty()) m_Data.m_OrificeCentreNotGiven = 0;
        if (m_Data.m_Height.empty() && !m_Data.m_OrificeCentreNotGiven) {
            FocusItem(this, kIdHeight);
            AfxMessageBox("Please specify an orifice centre elevation.");
            return false;
        }
    }
    // 9. The grate of a pit/sump.
    if (type == 4 && !m_Data.m_OlderForm && rows > 0) {
        if (m_Data.m_GrateMode == 1) {
            if (!CheckItemInRange(this, kIdGrateLevel, levels[0], "5000")) return false;
        } else {
            m_Data.m_GrateLevel = levels[0];
            SetItemText(this, kIdGrateLevel, m_Data.m_GrateLevel);
        }
    }
    // 10. A name of its own.
    if (m_Data.m_Name.find_first_not_of(" \t") == std::string::npos) {
        FocusItem(this, kIdName);
        AfxMessageBox("Please specify a name for this basin");
        return false;
    }
    // The test for duplicates is optional and is skipped when the data supply no function for it.
    if (m_Data.m_IsNameUnique && !m_Data.m_IsNameUnique(m_Data.m_Name)) {
        AfxMessageBox(m_Data.m_Name + " is already used.  Please specify a different basin name.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Initial water level page

CDetnBasinInitWLDlg::CDetnBasinInitWLDlg(CDetentionBasinSheetData& data, QWidget* parent) : QWidget(parent), m_Data(data)
{
    setObjectName("385");
    auto* layout = new QVBoxLayout(this);
    QGroupBox* group = NewGroup(this, "Initial Water Level will be");
    auto* groupLayout = new QVBoxLayout(group);
    QButtonGroup* mode = NewRadioGroup(group, {{"Set by PLUVIX", kIdModeProgram}, {"You specify", kIdModeUser}}, groupLayout);
    layout->addWidget(group);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddLabelledEdit(grid, 0, "Elev (m) for minor storms", kIdMinor, kIdMinorLabel);
    AddLabelledEdit(grid, 1, "Elev (m) for major storms", kIdMajor, kIdMajorLabel);
    layout->addStretch();
    // Reacts to clicks only, so OnInitDialog sets the same visibility itself when the page opens.
    connect(mode, &QButtonGroup::idClicked, this, [this](int index) {
        for (int id : {kIdMinor, kIdMajor, kIdMinorLabel, kIdMajorLabel}) ShowItem(this, id, index == 1);
    });
}

void CDetnBasinInitWLDlg::OnInitDialog()
{
    // Keeps the values at opening; OnKillActive compares with them to decide whether the page
    // counts as modified.
    m_OpenMode = m_Data.m_InitialLevelMode;
    m_OpenMinor = m_Data.m_MinorLevel;
    m_OpenMajor = m_Data.m_MajorLevel;
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {kIdModeProgram, kIdModeUser}, m_Data.m_InitialLevelMode);
    ExchangeText(&dx, kIdMinor, m_Data.m_MinorLevel);
    ExchangeText(&dx, kIdMajor, m_Data.m_MajorLevel);
    for (int id : {kIdMinor, kIdMajor, kIdMinorLabel, kIdMajorLabel}) ShowItem(this, id, m_Data.m_InitialLevelMode == 1);
    m_Data.m_InitialLevelModified = 0;
}

bool CDetnBasinInitWLDlg::OnKillActive()
{
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, {kIdModeProgram, kIdModeUser}, m_Data.m_InitialLevelMode);
    ExchangeText(&dx, kIdMinor, m_Data.m_MinorLevel);
    ExchangeText(&dx, kIdMajor, m_Data.m_MajorLevel);
    // The two levels matter only when the user specifies them. They are stored in either mode, but
    // are not checked while hidden.
    if (m_Data.m_InitialLevelMode == 1) {
        if (!CheckItemInRange(this, kIdMinor, "-999.0", "20000")) return false;
        if (!CheckItemInRange(this, kIdMajor, "-999.0", "20000")) return false;
    }
    // Raised when mode or level texts differ from those at opening. It is not lowered here if a
    // later visit restores them.
    if (m_Data.m_InitialLevelMode != m_OpenMode || m_Data.m_MinorLevel != m_OpenMinor ||
        m_Data.m_MajorLevel != m_OpenMajor)
        m_Data.m_InitialLevelModified = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Infiltration pages

CInfiltrationPage::CInfiltrationPage(CDetentionBasinSheetData& data, QWidget* parent)
    : QWidget(parent), m_Data(data), m_Table(kPitTableVisibleRows, 2, kIdColumn1, kIdColumn2)
{
    setObjectName("10048");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    QGroupBox* floor = NewGroup(this, "Floor is:");
    auto* floorLayout = new QVBoxLayout(floor);
    QButtonGroup* floorChoice =
        NewRadioGroup(floor, {{"Impermeable", kIdFloorImpermeable}, {"Permeable", kIdFloorPermeable}}, floorLayout);
    QGroupBox* walls = NewGroup(this, "Walls are:");
    auto* wallsLayout = new QVBoxLayout(walls);
    QButtonGroup* wallsChoice =
        NewRadioGroup(walls, {{"Impermeable", kIdWallsImpermeable}, {"Permeable", kIdWallsPermeable}}, wallsLayout);
    left->addWidget(floor);
    left->addWidget(walls);
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    AddLabelledEdit(grid, 0, "Hydraulic Conductivity (m/sec)", kIdConductivity);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(BuildPitTable(this, "  Elev.   (m)", "Perimeter\n(m)", kIdColumn1, kIdColumn2, kIdRowNumber,
                                   kIdScroll));
    QPushButton* paste = NewButton(this, "Paste Table", kIdPaste);
    right->addWidget(paste);
    layout->addLayout(right);
    connect(paste, &QPushButton::clicked, this, [this] {
        // Typed cells are saved before the paste, and the table is redrawn from its first row
        // afterwards, whether or not anything was pasted.
        m_Table.ExchangeVisibleRows(true);
        if (m_Table.PasteTwoColumns()) m_Data.m_InfiltrationModified = 1;
        m_Table.m_TopRow = 0;
        m_Table.InitScrollBar();
        m_Table.ExchangeVisibleRows(false);
    });
    // Both groups share one handler, since floor and walls together decide which controls are
    // enabled.
    for (QButtonGroup* group : {floorChoice, wallsChoice})
        connect(group, &QButtonGroup::idClicked, this, [this] { ApplyPermeability(); });
    SetUpPitTable(m_Table, this, kIdRowNumber, kIdScroll, m_Data.m_PerimeterLevels, m_Data.m_Perimeters);
}

void CInfiltrationPage::OnInitDialog()
{
    m_OpenFloor = m_Data.m_FloorPermeable;
    m_OpenWalls = m_Data.m_WallsPermeable;
    m_OpenConductivity = m_Data.m_Conductivity;
    // The whole columns are copied, so changes in rows that are scrolled out of view are found as
    // well.
    m_OpenLevels = m_Data.m_PerimeterLevels;
    m_OpenPerimeters = m_Data.m_Perimeters;
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {kIdFloorImpermeable, kIdFloorPermeable}, m_Data.m_FloorPermeable);
    ExchangeRadio(&dx, {kIdWallsImpermeable, kIdWallsPermeable}, m_Data.m_WallsPermeable);
    ExchangeFloat(&dx, kIdConductivity, m_Data.m_Conductivity);
    m_Table.m_TopRow = 0;
    m_Table.ExchangeVisibleRows(false);
    ApplyPermeability();
    // Cleared last, when the page shows the data as they were opened.
    m_Data.m_InfiltrationModified = 0;
}

// Reads the buttons, not the data, because a click reaches the data only when the page is left.
// One permeable surface is enough to enable the conductivity and the table.
void CInfiltrationPage::ApplyPermeability()
{
    const bool permeable = IsChecked(this, kIdFloorPermeable) || IsChecked(this, kIdWallsPermeable);
    EnableItem(this, kIdConductivity, permeable);
    EnableItem(this, kIdPaste, permeable);
    EnableItem(this, kIdScroll, permeable);
    for (int i = 0; i < kPitTableVisibleRows; ++i) {
        EnableItem(this, kIdColumn1 + i, permeable);
        EnableItem(this, kIdColumn2 + i, permeable);
    }
}

// Stores and checks the page. An unreadable conductivity, or one outside 0 to 1, ends it before
// the table is judged.
bool CInfiltrationPage::OnKillActive()
{
    m_Table.ExchangeVisibleRows(true);
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, {kIdFloorImpermeable, kIdFloorPermeable}, m_Data.m_FloorPermeable);
    ExchangeRadio(&dx, {kIdWallsImpermeable, kIdWallsPermeable}, m_Data.m_WallsPermeable);
    if (!ExchangeFloat(&dx, kIdConductivity, m_Data.m_Conductivity)) return false;
    if (!CheckFloatRange(&dx, kIdConductivity, m_Data.m_Conductivity, 0.0f, 1.0f)) return false;
    if (!m_Table.CheckCellsAreNumbers()) return false;
    // Rows count up to the first one without a level. Any permeable surface needs at least one
    // row; permeable walls need two, so a single row passes only with a permeable floor and
    // impermeable walls.
    const int rows = CountRowsBeforeEmptyCell(m_Data.m_PerimeterLevels);
    if (rows == 0 && (m_Data.m_FloorPermeable == 1 || m_Data.m_WallsPermeable == 1)) {
        AfxMessageBox("Error:  Please enter some data in the table or mark the floor and walls as impermeable.");
        return false;
    }
    if (rows == 1 && m_Data.m_WallsPermeable == 1) {
        AfxMessageBox("Error:  Please enter at least 2 lines of data in the table or mark the walls as impermeable.");
        return false;
    }
    if (m_Data.m_FloorPermeable != m_OpenFloor || m_Data.m_WallsPermeable != m_OpenWalls ||
        m_Data.m_Conductivity != m_OpenConductivity || m_Data.m_PerimeterLevels != m_OpenLevels ||
        m_Data.m_Perimeters != m_OpenPerimeters)
        m_Data.m_InfiltrationModified = 1;
    return true;
}

// Takes the place of the infiltration page when storage is entered by volume. It holds two
// explanatory texts and no data, so the sheet keeps no pointer to it and LeavePage lets it go
// unchecked.
CInfiltrationPageNA::CInfiltrationPageNA(QWidget* parent) : QWidget(parent)
{
    setObjectName("10079");
    auto* layout = new QVBoxLayout(this);
    QLabel* first = NewLabel(this, "Infiltration calculations are not available because you have selected Volume vs "
                                   "Elevation for detention basins. ");
    QLabel* second = NewLabel(this, "If you want to allow for infiltration please delete all detention basins, then go "
                                    "to Project / Options and select Surface Area vs Elevation for detention basins.  "
                                    "Then redraw all basins.");
    for (QLabel* label : {first, second}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
}

// ---------------------------------------------------------------------------------------------
// The sheet

CDetentionBasinSheet::CDetentionBasinSheet(CDetentionBasinSheetData& data, QWidget* parent)
    : CPageSheet("Detention Basin", [] { HelpService().OpenHelpPage(kHelpPage); }, parent)
{
    setObjectName("CDetentionBasinSheet");
    m_DataPage = new CDetentionBasinDlg(data, this);
    Tabs()->addTab(m_DataPage, data.m_OlderForm ? "Detention Basin" : "Data");
    // The older form gets no water level page, so m_InitPage stays null and every use of it has to
    // allow for that.
    if (!data.m_OlderForm) {
        m_InitPage = new CDetnBasinInitWLDlg(data, this);
        Tabs()->addTab(m_InitPage, "Initial Water Level");
    }
    if (data.m_StorageByArea) {
        m_Infiltration = new CInfiltrationPage(data, this);
        Tabs()->addTab(m_Infiltration, "Infiltration Data");
    } else {
        Tabs()->addTab(new CInfiltrationPageNA(this), "Infiltration Data");
    }
    ArrangeDialog(this);
}

int CDetentionBasinSheet::DoModal()
{
    // Pages are filled here, not in their constructors, so this must run before exec.
    m_DataPage->OnInitDialog();
    if (m_InitPage) m_InitPage->OnInitDialog();
    if (m_Infiltration) m_Infiltration->OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDetentionBasinSheet::LeavePage(QWidget* page)
{
    if (page == m_DataPage) return m_DataPage->OnKillActive();
    // Without the test of page, a null page would equal a pointer to an absent page, and the call
    // would go through null.
    if (page && page == m_InitPage) return m_InitPage->OnKillActive();
    if (page && page == m_Infiltration) return m_Infiltration->OnKillActive();
    return true;
}

// Records which pages were shown, for accept. The data page needs no entry, as accept counts it as
// visited.
void CDetentionBasinSheet::OnPageShown(QWidget* page)
{
    if (page == m_InitPage) m_Visited[1] = true;
    if (page == m_Infiltration) m_Visited[2] = true;
}

// Checks the shown page and then again each other visited one, since a later edit elsewhere may
// have changed data that an earlier check relied on. Pages that were never opened are left out.
void CDetentionBasinSheet::accept()
{
    // The page shown first, then every other page that was shown.
    QWidget* current = CurrentPage() ? CurrentPage() : m_DataPage;
    if (!LeavePage(current)) return;
    const std::pair<QWidget*, bool> pages[] = {
        {m_DataPage, true}, {m_InitPage, m_Visited[1]}, {m_Infiltration, m_Visited[2]}};
    for (const auto& [page, visited] : pages) {
        if (!page || !visited || page == current) continue;
        if (!LeavePage(page)) {
            // Brings the failing page to the front without running the leave check of the current
            // one, and the dialog stays open.
            ShowPageUnchecked(page);
            return;
        }
    }
    QDialog::accept();
}

void RegisterDetentionBasinSheet()
{
    // The sheet exists for this one call, and the data must be a CDetentionBasinSheetData, since
    // the cast is unchecked.
    DialogService().RegisterDialog("CDetentionBasinSheet", [](CDialogData& data) {
        CDetentionBasinSheet sheet(static_cast<CDetentionBasinSheetData&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
}
