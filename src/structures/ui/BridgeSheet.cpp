/*
 * Builds the tabbed dialog in which a bridge is edited, and checks the entries before a page may
 * be left or the dialog accepted. The two pages refer to the same data; the first also reads and
 * rewrites the working cross section held in it. DoModal fills both pages, and LeavePage then
 * passes the page in question to its OnKillActive, where false keeps it open. Station and pier
 * cells live as texts in the page's own columns, shown through two scrolling tables, so the tables
 * must be read back before those columns are used.
 */
#include "structures/ui/BridgeSheet.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/CrossSection.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/ui/PitTables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Length of the three text columns and the cap on the points and piers loaded into them, so that
// every row index below 99 is valid whatever the section holds.
constexpr int kTableRows = 99;
const char* const kHelpPage = HelpPage::kBridge;

double Number(const std::string& text) { return TextToDouble(text); }

// A failed check of the bridge page: its message in a box titled "ERROR".
bool Refuse(const std::string& text)
{
    // The result is always false, so a check can show its message and fail in one statement, as in
    // "return Refuse(...)".
    AfxMessageBox(text, MB_OK, "ERROR");
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bridge page

CBridgeDlg::CBridgeDlg(CBridgeDlgData& data, QWidget* parent)
    : QWidget(parent), m_Data(data), m_Stations(kPitTableVisibleRows, 2, kIdStationX, kIdStationRL),
      m_PierTable(kPitTableVisibleRows, 1, kIdPierX)
{
    setObjectName("10005");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(middle);
    layout->addLayout(right);

    auto* deck = new QGridLayout;
    left->addLayout(deck);
    AddLabelledEdit(deck, 0, "Name", kIdName);
    qobject_cast<QLineEdit*>(DialogItem(this, kIdName))->setMaxLength(40);
    AddLabelledEdit(deck, 1, "Deck top level (m)", kIdDeckTop);
    AddLabelledEdit(deck, 2, "Weir coefficient", kIdWeirCoefficient);
    AddLabelledEdit(deck, 3, "Deck soffit level (m)", kIdSoffit);
    AddLabelledEdit(deck, 4, "Width of one pier", kIdPierWidth);

    QGroupBox* piers = NewGroup(this, "Pier Type");
    auto* pierLayout = new QVBoxLayout(piers);
    NewRadioGroup(piers,
                  {{"H H H H H", kIdPierType0}, {"Five square", kIdPierType0 + 1}, {"Five circular", kIdPierType0 + 2},
                   {"Two square", kIdPierType0 + 3}, {"Two circular", kIdPierType0 + 4},
                   {"Square end dumbell", kIdPierType0 + 5}, {"Round end dumbell", kIdPierType0 + 6},
                   {"Round end rectangular", kIdPierType0 + 7}, {"Single circular", kIdPierType0 + 8}},
                  pierLayout);
    left->addWidget(piers);

    QGroupBox* abutments = NewGroup(this, "Abutment Type");
    auto* abutmentLayout = new QVBoxLayout(abutments);
    QButtonGroup* abutmentChoice = NewRadioGroup(
        abutments, {{"None", kIdAbutment0}, {"90 degree wingwall", kIdAbutment0 + 1},
                    {"45 degree wingwall", kIdAbutment0 + 2}, {"30 degree wingwall", kIdAbutment0 + 3},
                    {"Spillthrough", kIdAbutment0 + 4}},
        abutmentLayout);
    // The click passes the button's index, not its control id, so 0 is "None" and OnAbutment can
    // compare it directly.
    connect(abutmentChoice, &QButtonGroup::idClicked, this, [this](int type) { OnAbutment(type); });
    left->addWidget(abutments);
    left->addStretch();

    // Location of piers: one column of X.
    QGroupBox* pierGroup = NewGroup(this, "Location of piers");
    auto* pierGrid = new QGridLayout(pierGroup);
    pierGrid->addWidget(NewLabel(pierGroup, "X (m)"), 0, 1);
    // Grid row 0 holds the heading, so visible row i sits in grid row i + 1. The ids run on from
    // their base by the same i, which is how the table finds the cells of a row; a gap in the
    // numbering would break that.
    for (int i = 0; i < kPitTableVisibleRows; ++i) {
        pierGrid->addWidget(NewLabel(pierGroup, QString(), kIdPierRow + i), i + 1, 0);
        pierGrid->addWidget(NewEdit(pierGroup, kIdPierX + i), i + 1, 1);
    }
    auto* pierBar = new QScrollBar(Qt::Vertical, pierGroup);
    pierBar->setObjectName(QString::number(kIdPierScroll));
    pierGrid->addWidget(pierBar, 1, 2, kPitTableVisibleRows, 1);
    middle->addWidget(pierGroup);
    QLabel* note = NewLabel(this, "Note:  Pier location X is the distance from left side of channel to the centre of pier.",
                            kIdPierNote);
    note->setWordWrap(true);
    middle->addWidget(note);
    middle->addStretch();

    QGroupBox* stations = NewGroup(this, "Cross Section Coordinates", kIdStationGroup);
    auto* stationLayout = new QVBoxLayout(stations);
    stationLayout->addLayout(
        BuildPitTable(stations, "X", "Elevation", kIdStationX, kIdStationRL, kIdStationRow, kIdStationScroll));
    right->addWidget(stations);

    QGroupBox* manning = NewGroup(this, "Mannings n Values", kIdNGroup);
    auto* nGrid = new QGridLayout(manning);
    nGrid->addWidget(NewLabel(manning, "LOB"), 0, 0);
    nGrid->addWidget(NewLabel(manning, "Channel"), 0, 1);
    nGrid->addWidget(NewLabel(manning, "ROB"), 0, 2);
    nGrid->addWidget(NewEdit(manning, kIdLOBn), 1, 0);
    nGrid->addWidget(NewEdit(manning, kIdMainN), 1, 1);
    nGrid->addWidget(NewEdit(manning, kIdROBn), 1, 2);
    right->addWidget(manning);

    QGroupBox* banks = NewGroup(this, "Main Channel", kIdBankGroup);
    auto* bankGrid = new QGridLayout(banks);
    AddLabelledEdit(bankGrid, 0, "Left Bank X coordinate (m)", kIdLeftBankX, kIdLeftBankLabel);
    AddLabelledEdit(bankGrid, 1, "Right Bank X coordinate (m)", kIdRightBankX, kIdRightBankLabel);
    right->addWidget(banks);
    right->addWidget(NewLabel(this, "Comments"));
    right->addWidget(NewMultiEdit(this, kIdComments));

    // The texts behind the tables.
    m_X.assign(kTableRows, std::string());
    m_RL.assign(kTableRows, std::string());
    m_Piers.assign(kTableRows, std::string());
}

// One list serves both directions: false shows the data in the controls, true reads the controls
// back. The station and pier cells are not part of it, as they go through ExchangeVisibleRows of
// their tables.
void CBridgeDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdName, m_Data.m_Name);
    ExchangeText(&dx, kIdDeckTop, m_Data.m_DeckTopLevel);
    ExchangeText(&dx, kIdWeirCoefficient, m_Data.m_WeirCoefficient);
    ExchangeText(&dx, kIdSoffit, m_Data.m_DeckSoffitLevel);
    ExchangeText(&dx, kIdPierWidth, m_Data.m_PierWidth);
    ExchangeText(&dx, kIdComments, m_Data.m_Comments);
    ExchangeText(&dx, kIdLOBn, m_Data.m_LOBn);
    ExchangeText(&dx, kIdMainN, m_Data.m_MainN);
    ExchangeText(&dx, kIdROBn, m_Data.m_ROBn);
    ExchangeText(&dx, kIdLeftBankX, m_Data.m_LeftBankX);
    ExchangeText(&dx, kIdRightBankX, m_Data.m_RightBankX);
    // The stored value is the position in this list, so the order of the ids must stay as it is:
    // the button with id 1163 is the fourth entry and stands for pier type 3.
    ExchangeRadio(&dx, {kIdPierType0, kIdPierType0 + 1, kIdPierType0 + 2, kIdPierType0 + 3, kIdPierType0 + 4,
                        kIdPierType0 + 5, kIdPierType0 + 6, kIdPierType0 + 7, kIdPierType0 + 8},
                  m_Data.m_PierType);
    ExchangeRadio(&dx, {kIdAbutment0, kIdAbutment0 + 1, kIdAbutment0 + 2, kIdAbutment0 + 3, kIdAbutment0 + 4},
                  m_Data.m_AbutmentType);
}

// Loads the page in a fixed order: first the form is settled and the section's values are copied
// into the data, then the columns are filled, and only then are the controls written from both.
// DoModal calls it before the dialog is shown.
void CBridgeDlg::OnInitDialog()
{
    // 1. The form.
    if (m_Data.m_FullForm) {
        ShowItem(this, kIdPierNote, false);
    } else {
        // The reduced form has no roughness or bank entries and allows no abutment but "None".
        // Setting the type to 0 here, ahead of Exchange(false), makes the radio buttons agree and
        // keeps the station table hidden in step 4.
        for (int id : {kIdNGroup, kIdBankGroup}) ShowItem(this, id, false);
        for (int i = 1; i <= 4; ++i) EnableItem(this, kIdAbutment0 + i, false);
        m_Data.m_AbutmentType = 0;
    }
    // 2. The texts of the working section and the piers.
    const CCrossSection* section = m_Data.m_Section.get();
    int points = 0;
    // Without a section the data keep their own bank and n texts, points stays 0 and the loop
    // below blanks all 99 station rows.
    if (section) {
        // The section's values replace those in the data before Exchange(false) shows them, so the
        // section wins where the two differ.
        m_Data.m_LeftBankX = section->m_LeftBankX;
        m_Data.m_RightBankX = section->m_RightBankX;
        m_Data.m_MainN = section->m_MainN;
        m_Data.m_LOBn = section->m_LOBn;
        m_Data.m_ROBn = section->m_ROBn;
        points = std::min(section->GetPointCount(), kTableRows);
        for (int i = 0; i < points; ++i) {
            // "%g" gives at most six significant digits and drops trailing zeros. It also hides
            // the float's rounding: 0.1f is 0.100000001 as a double, but is shown as 0.1, while
            // 12.345678 becomes 12.3457.
            m_X[static_cast<std::size_t>(i)] = Format("%g", static_cast<double>(section->m_UserX[static_cast<std::size_t>(i)]));
            m_RL[static_cast<std::size_t>(i)] = Format("%g", static_cast<double>(section->m_UserRL[static_cast<std::size_t>(i)]));
        }
    }
    for (int i = points; i < kTableRows; ++i) {
        m_X[static_cast<std::size_t>(i)].clear();
        m_RL[static_cast<std::size_t>(i)].clear();
    }
    const int piers = std::min(static_cast<int>(m_Data.m_PierX.size()), kTableRows);
    for (int i = 0; i < kTableRows; ++i)
        m_Piers[static_cast<std::size_t>(i)] = i < piers ? m_Data.m_PierX[static_cast<std::size_t>(i)] : std::string();
    // 3. The tables, the controls and the scroll ranges.
    SetUpPitTable(m_Stations, this, kIdStationRow, kIdStationScroll, m_X, m_RL);
    // The number of loaded points is set by hand, and 0 is valid for an empty section.
    m_Stations.m_FilledRows = points;
    // The pier table has a single column, whereas SetUpPitTable takes two, so its fields are
    // filled one by one here. They come before InitScrollBar, ExchangeVisibleRows and Attach,
    // which work on them.
    m_PierTable.m_pDialog = this;
    m_PierTable.m_TotalRows = kTableRows;
    m_PierTable.m_FirstRowNumberControl = kIdPierRow;
    m_PierTable.m_ScrollBar = kIdPierScroll;
    // The table keeps a pointer to the column, not a copy. m_Piers must therefore live as long as
    // the table and keep its 99 rows while the table can scroll over them.
    m_PierTable.m_ColumnTexts[0] = &m_Piers;
    m_PierTable.m_FilledRows = piers;
    m_PierTable.InitScrollBar();
    m_PierTable.ExchangeVisibleRows(false);
    m_PierTable.Attach();
    Exchange(false);
    // 4. Without abutments the cross-section table is hidden.
    ShowItem(this, kIdStationGroup, m_Data.m_AbutmentType != 0);
}

// Hides or shows the station group only. The cell texts stay, so switching to "None" and back
// brings the coordinates back, and the data learn the new type at the next Exchange(true).
void CBridgeDlg::OnAbutment(int type) { ShowItem(this, kIdStationGroup, type != 0); }

// Reads the page back, stores it and only then validates it. When Validate fails, the data and the
// working section already hold the new entries; the page stays open and writes them again on the
// next attempt. A cell that is not a number stops the full form earlier, before the section is
// touched.
bool CBridgeDlg::OnKillActive()
{
    // 1. Data exchange.
    m_Stations.ExchangeVisibleRows(true);
    m_PierTable.ExchangeVisibleRows(true);
    Exchange(true);
    // Every station and pier offset is a number or nothing.
    if (m_Data.m_FullForm && (!m_Stations.CheckCellsAreNumbers() || !m_PierTable.CheckCellsAreNumbers())) return false;
    // 2. Write-back into the working section.
    m_Data.m_LeftOnce = 1;
    // Blank rows go first, because the filled-row counts used from here on are taken as an
    // unbroken run of rows from the top.
    m_Stations.RemoveEmptyRows();
    m_PierTable.RemoveEmptyRows();
    // The cells still show the rows as they were before the removal. Going back to the top and
    // redrawing them is needed, or the next read-back would write the old texts over the closed-up
    // rows.
    m_Stations.m_TopRow = 0;
    m_PierTable.m_TopRow = 0;
    m_Stations.ExchangeVisibleRows(false);
    m_PierTable.ExchangeVisibleRows(false);
    const int stations = m_Stations.m_FilledRows;
    // Only the filled rows are passed on, so the pier list is as long as the number of piers
    // entered and becomes empty when there are none.
    m_Data.m_PierX.assign(m_Piers.begin(), m_Piers.begin() + m_PierTable.m_FilledRows);
    // A null section is allowed: the bank and n values then stay in the data alone and the station
    // rows go nowhere.
    if (CCrossSection* section = m_Data.m_Section.get()) {
        section->m_LeftBankX = m_Data.m_LeftBankX;
        section->m_RightBankX = m_Data.m_RightBankX;
        section->m_MainN = m_Data.m_MainN;
        section->m_LOBn = m_Data.m_LOBn;
        section->m_ROBn = m_Data.m_ROBn;
        std::vector<float> x, rl;
        for (int i = 0; i < stations; ++i) {
            x.push_back(static_cast<float>(Number(m_X[static_cast<std::size_t>(i)])));
            rl.push_back(static_cast<float>(Number(m_RL[static_cast<std::size_t>(i)])));
        }
        section->m_UserX = x;
        section->m_UserRL = rl;
        const float first = static_cast<float>(Number(m_RL[0]));
        // The bed is the lowest elevation and the bank the highest: 12.5, 10.2, 10.8 and 13.1 give
        // 10.2 and 13.1. With no stations the vector has no element to dereference, so the value
        // of the first row's text is used instead.
        section->m_BedLevel = rl.empty() ? first : *std::min_element(rl.begin(), rl.end());
        section->m_BankLevel = rl.empty() ? first : *std::max_element(rl.begin(), rl.end());
        // Called last, when the points, bank positions, n values and levels of the section are all
        // in place.
        section->BuildWorkingPoints();
    }
    // 3. Validation, skipped in the reduced form.
    return !m_Data.m_FullForm || Validate();
}

// Stops at the first failure, which shows its message and returns false. It reads the data and the
// closed-up station columns, so it relies on OnKillActive having run Exchange(true) and
// RemoveEmptyRows just before.
bool CBridgeDlg::Validate()
{
    if (!CheckItemInRange(this, kIdMainN, "0.01", "0.2")) return false;
    // A bank position is optional, but giving one makes the n value on that side compulsory. With
    // the position left blank, the overbank n is not looked at. The right bank follows the same
    // pattern.
    if (!m_Data.m_LeftBankX.empty()) {
        if (!CheckItemInRange(this, kIdLeftBankX, "-9999", "9999")) return false;
        if (m_Data.m_LOBn.empty()) {
            FocusItem(this, kIdLOBn);
            return Refuse("If you specify the left bank X coord, you must also specify the Left Over Bank (LOB) "
                          "Mannings n.");
        }
        if (!CheckItemInRange(this, kIdLOBn, "0.01", "0.2")) return false;
    }
    if (!m_Data.m_RightBankX.empty()) {
        if (!CheckItemInRange(this, kIdRightBankX, "-9999", "9999")) return false;
        if (m_Data.m_ROBn.empty()) {
            FocusItem(this, kIdROBn);
            return Refuse("If you specify the right bank X coord, you must also specify the Right Over Bank (ROB) "
                          "Mannings n.");
        }
        if (!CheckItemInRange(this, kIdROBn, "0.01", "0.2")) return false;
    }
    // With "None" the station table is hidden, so the page is accepted here and the remaining
    // tests apply only to a bridge with abutments.
    if (m_Data.m_AbutmentType == 0) return true;
    const int stations = m_Stations.m_FilledRows;
    if (stations == 0) {
        FocusItem(this, kIdStationX);
        return Refuse("Please specify cross section XY coordinates");
    }
    for (int i = 0; i < stations; ++i) {
        const std::string& x = m_X[static_cast<std::size_t>(i)];
        const std::string& rl = m_RL[static_cast<std::size_t>(i)];
        // A row with just one of its two cells filled is not blank and can still be in the table,
        // so both cells are tested. The message names the whole range of stations, not the row.
        if (x.empty() || rl.empty())
            return Refuse(Format("Values are required for all stations 1 to %d.  Please specify them.", stations));
        if (!CheckNumberTextInRange(x, nullptr, "-9999", "9999", false, false) ||
            !CheckNumberTextInRange(rl, nullptr, "-1000", "20000", false, false))
            return Refuse(Format("Values for station %d are not acceptable.  Please adjust them.", i + 1));
    }
    // The order can be judged only when both positions are given. A left bank at 12 with a right
    // bank at 8 is refused; one bank alone passes.
    if (!m_Data.m_LeftBankX.empty() && !m_Data.m_RightBankX.empty() &&
        Number(m_Data.m_LeftBankX) > Number(m_Data.m_RightBankX))
        return Refuse("The convention used in PLUVIX requires that the left bank X coordinate is less than that of "
                      "the right bank.");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Simplified flow properties page

CUnsteadyBridgePage::CUnsteadyBridgePage(CBridgeDlgData& data, QWidget* parent) : QWidget(parent), m_Data(data)
{
    setObjectName("378");
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"The Lite and Full Unsteady hydraulic models use simplified theory for bridges to speed up calculations.  "
          "They assume headloss is proportional to velocity squared.",
          "The values you provide here are used to develop rating equations that are used in the calculations.",
          "Hint: We recommend you do an analysis using the basic model to estimate the values below."}) {
        QLabel* label = NewLabel(this, text);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddLabelledEdit(grid, 0, "Expected maximum flow (cu.m/s)", kIdFlow);
    AddLabelledEdit(grid, 1, "Upstream water level (m) at this flow", kIdUpstream);
    AddLabelledEdit(grid, 2, "Downstream water level (m) at this flow", kIdDownstream);
    layout->addStretch();
}

// Shows the three values and keeps their texts in m_Open, the state that OnKillActive compares
// with to tell whether the page was changed.
void CUnsteadyBridgePage::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeText(&dx, kIdFlow, m_Data.m_ExpectedMaximumFlow);
    ExchangeText(&dx, kIdUpstream, m_Data.m_UpstreamLevel);
    ExchangeText(&dx, kIdDownstream, m_Data.m_DownstreamLevel);
    m_Data.m_FlowPageChanged = 0;
    m_Open[0] = m_Data.m_ExpectedMaximumFlow;
    m_Open[1] = m_Data.m_UpstreamLevel;
    m_Open[2] = m_Data.m_DownstreamLevel;
}

// Stores the entries first and checks them afterwards, so they are in the data even when the page
// is refused. The levels are compared only after each has passed its own range.
bool CUnsteadyBridgePage::OnKillActive()
{
    CDataExchange dx{true, this};
    ExchangeText(&dx, kIdFlow, m_Data.m_ExpectedMaximumFlow);
    ExchangeText(&dx, kIdUpstream, m_Data.m_UpstreamLevel);
    ExchangeText(&dx, kIdDownstream, m_Data.m_DownstreamLevel);
    if (!CheckItemInRange(this, kIdFlow, "1.0", "10000.0")) return false;
    if (!CheckItemInRange(this, kIdUpstream, "-999.0", "20000")) return false;
    if (!CheckItemInRange(this, kIdDownstream, "-999.0", "20000")) return false;
    const double upstream = Number(m_Data.m_UpstreamLevel);
    const double downstream = Number(m_Data.m_DownstreamLevel);
    // The upstream level must be higher by at least a millimetre: 10.0005 over 10.000 is refused.
    if (upstream < downstream + 0.001) {
        AfxMessageBox("ERROR: Upstream water level must be higher than downstream water level.");
        return false;
    }
    // Only a warning, after which the page is accepted. For 10.02 upstream and 10.00 downstream
    // the message names 9.99, while the data keep the 10.00 that was entered.
    if (upstream < downstream + 0.03)
        AfxMessageBox(Format("WARNING: Very small headloss across the bridge can make the calculations unstable.  A "
                             "downstream water level estimate of %.2f will be used in the calculations to aid "
                             "stability.",
                             upstream - 0.03));
    // The texts are compared, not the numbers, so "10" changed to "10.0" counts as a change. The
    // flag is only raised here; OnInitDialog is what clears it.
    if (m_Data.m_ExpectedMaximumFlow != m_Open[0] || m_Data.m_UpstreamLevel != m_Open[1] ||
        m_Data.m_DownstreamLevel != m_Open[2])
        m_Data.m_FlowPageChanged = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The sheet

CBridgeSheet::CBridgeSheet(CBridgeDlgData& data, QWidget* parent)
    : CPageSheet("Bridge", [] { HelpService().OpenHelpPage(kHelpPage); }, parent)
{
    setObjectName("CBridgeDlg");
    // Both pages are children of the sheet and are destroyed with it. They keep a reference to the
    // data, which must therefore outlive the sheet.
    m_Bridge = new CBridgeDlg(data, this);
    m_Flow = new CUnsteadyBridgePage(data, this);
    Tabs()->addTab(m_Bridge, "Bridge");
    Tabs()->addTab(m_Flow, "Simplified Flow Properties");
    ArrangeDialog(this);
}

// The constructor leaves the controls unfilled, so both pages must be initialised here before exec
// shows them.
int CBridgeSheet::DoModal()
{
    m_Bridge->OnInitDialog();
    m_Flow->OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CBridgeSheet::LeavePage(QWidget* page)
{
    if (page == m_Bridge) return m_Bridge->OnKillActive();
    if (page == m_Flow) return m_Flow->OnKillActive();
    return true;
}

// The dialog closes only through QDialog::accept, which is reached when the page has passed its
// checks. If no page is reported as current, the bridge page is checked.
void CBridgeSheet::accept()
{
    // The page shown only: the other one was checked when it was left.
    if (!LeavePage(CurrentPage() ? CurrentPage() : m_Bridge)) return;
    QDialog::accept();
}

void RegisterBridgeSheet()
{
    // The sheet lives on the stack for one call. The cast is not checked at run time, so whoever
    // opens "CBridgeDlg" must pass a CBridgeDlgData.
    DialogService().RegisterDialog("CBridgeDlg", [](CDialogData& data) {
        CBridgeSheet sheet(static_cast<CBridgeDlgData&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
}
