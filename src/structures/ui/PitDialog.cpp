/*
 * Maintains the pit data base, a global list of families with their sizes, and the dialogs for
 * editing one entry. CPitDialog changes that list directly and sets m_Changed, so its Cancel does
 * not undo what was added, renamed or removed. A size is edited through a CPitSizeSheetData:
 * filled from the size, edited in the tabbed sheet and applied only after OK. The sheet's pages
 * write into that data by reference, and a page must pass its OnKillActive before the user can
 * leave it or close the sheet with OK.
 */
#include "structures/ui/PitDialog.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/InletWizards.h"
#include "structures/ui/PitTables.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// =============================================================================================
// CPitDialog

CPitDialog::CPitDialog(CPitDialogData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitDialog");
    setWindowTitle("Pit Data Base");
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    layout->addLayout(lists);
    // Builds one list with its three buttons; families and sizes differ only in title and
    // identifiers. The returned list is kept because the handlers use its current row.
    auto column = [this, lists](const char* title, int listId, int addId, int removeId, int propertiesId) {
        auto* box = new QVBoxLayout;
        box->addWidget(NewLabel(this, title));
        auto* list = new QListWidget(this);
        list->setObjectName(QString::number(listId));
        box->addWidget(list);
        auto* buttons = new QHBoxLayout;
        for (auto [text, id] : {std::pair{"Add", addId}, std::pair{"Remove", removeId}, std::pair{"Properties", propertiesId}})
            buttons->addWidget(NewButton(this, text, id));
        box->addLayout(buttons);
        lists->addLayout(box);
        return list;
    };
    m_Families = column("Pit Family", kIdFamilies, kIdFamilyAdd, kIdFamilyRemove, kIdFamilyProperties);
    m_Sizes = column("Pit Size or Description", kIdSizes, kIdSizeAdd, kIdSizeRemove, kIdSizeProperties);
    layout->addWidget(NewLabel(this,
                               "The inlet capacity relationships supplied are based on published data, partly "
                               "extrapolated.  It is your responsibility to check their suitability for the pits you "
                               "model.",
                               kIdNote));
    layout->addLayout(NewOkCancelRow(this, kIdHelp, "Help", [] { HelpService().OpenHelpPage(HelpPage::kPitDataBase); }));
    // Row -1 means that no row is current, and the row already in m_Family needs no refill.
    connect(m_Families, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_Family) OnFamilySelected(row);
    });
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdFamilyAdd)), &QPushButton::clicked, this, &CPitDialog::OnFamilyAdd);
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdFamilyRemove)), &QPushButton::clicked, this,
            &CPitDialog::OnFamilyRemove);
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdFamilyProperties)), &QPushButton::clicked, this,
            &CPitDialog::OnFamilyProperties);
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdSizeAdd)), &QPushButton::clicked, this, &CPitDialog::OnSizeAdd);
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdSizeRemove)), &QPushButton::clicked, this,
            &CPitDialog::OnSizeRemove);
    connect(qobject_cast<QPushButton*>(DialogItem(this, kIdSizeProperties)), &QPushButton::clicked, this,
            &CPitDialog::OnSizeProperties);
    connect(m_Sizes, &QListWidget::itemDoubleClicked, this, [this] { OnSizeProperties(); });
    ArrangeDialog(this);
}

void CPitDialog::OnInitDialog()
{
    // The first family is shown at the start. Clearing m_DeleteConfirmed makes the question before
    // a deletion come up again in each run of the dialog.
    m_Family = g_PitFamilyList.empty() ? -1 : 0;
    m_DeleteConfirmed = 0;
    Refresh();
}

int CPitDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

CPitFamily* CPitDialog::Family() const
{
    // Null stands for no selection, and the handlers return on it. The pointer is good only until
    // the family is removed from the list.
    if (m_Family < 0 || m_Family >= static_cast<int>(g_PitFamilyList.size())) return nullptr;
    return g_PitFamilyList[static_cast<std::size_t>(m_Family)].get();
}

void CPitDialog::Refresh()
{
    // With the signals blocked, setCurrentRow does not fill the sizes, so FillSizes is called at
    // the end. m_Family must be set before Refresh, which takes the row to select from it.
    const QSignalBlocker block(m_Families);
    m_Families->clear();
    for (const auto& family : g_PitFamilyList)
        m_Families->addItem(QString::fromStdString(family ? family->m_Name : std::string()));
    if (g_PitFamilyList.empty()) m_Family = -1;
    m_Families->setCurrentRow(m_Family);
    FillSizes();
}

void CPitDialog::FillSizes()
{
    m_Sizes->clear();
    // A null size still gets a row, so the row number can be used as the index of the size.
    if (const CPitFamily* family = Family())
        for (const auto& size : family->m_Sizes) m_Sizes->addItem(QString::fromStdString(size ? size->m_Name : std::string()));
}

void CPitDialog::OnFamilySelected(int position)
{
    m_Family = position;
    FillSizes();
}

void CPitDialog::OnFamilyAdd()
{
    CPitTypeNameData name;
    // The name is asked for first, so Cancel leaves no unnamed family behind.
    if (DialogService().RunDialog("CPitTypeName", name) != IDOK) return;
    m_Data.m_Changed = 1;
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = name.m_Name;
    g_PitFamilyList.push_back(std::move(family));
    // The new family is the last one: with two families before, it gets index 2 and Refresh
    // selects it.
    m_Family = static_cast<int>(g_PitFamilyList.size()) - 1;
    Refresh();
}

void CPitDialog::OnFamilyProperties()
{
    CPitFamily* family = Family();
    if (!family) return;
    CPitTypeNameData name;
    name.m_Name = family->m_Name;
    if (DialogService().RunDialog("CPitTypeName", name) != IDOK) return;
    family->m_Name = name.m_Name;
    // OK counts as a change even if the name is the same.
    m_Data.m_Changed = 1;
    Refresh();
}

void CPitDialog::OnFamilyRemove()
{
    if (!Family()) return;
    // Tested before the question below, so the user is asked only when the deletion can go ahead.
    if (m_Data.m_NetworkHasPits) {
        AfxMessageBox("You can only remove pit types from the data base if the current file contains no pits.  You "
                      "cannot do so in this file.");
        return;
    }
    // One Yes holds until the dialog is opened again; further families are then removed without
    // asking.
    if (!m_DeleteConfirmed) {
        if (AfxMessageBox("Are you sure you want to delete this pit type and all its pits from the data base?",
                          MB_YESNO) != IDYES)
            return;
        m_DeleteConfirmed = 1;
    }
    // m_Family is a valid index here because Family() has returned an entry for it.
    g_PitFamilyList.erase(g_PitFamilyList.begin() + m_Family);
    m_Data.m_Changed = 1;
    // Falls back to the first family, or to -1 when the last one has gone, since the old index may
    // now lie past the end.
    m_Family = g_PitFamilyList.empty() ? -1 : 0;
    Refresh();
}

void CPitDialog::OnSizeAdd()
{
    CPitFamily* family = Family();
    if (!family) return;
    CPitSizeSheetData sheet;
    // The size is created only after OK, so a cancelled sheet adds nothing to the family.
    if (!RunPitSizeSheet(sheet)) return;
    auto size = std::make_unique<CPitSize>();
    ApplyPitSizeSheet(sheet, *size);
    // Ownership passes to the family and size is empty afterwards, so the sheet has to be applied
    // before this line.
    family->AppendSize(std::move(size));
    m_Data.m_Changed = 1;
    FillSizes();
    // The appended size is the last row, so with four sizes now in the family row 3 is selected.
    m_Sizes->setCurrentRow(family->GetSizeCount() - 1);
}

void CPitDialog::OnSizeProperties()
{
    CPitFamily* family = Family();
    if (!family) return;
    // currentRow is -1 while no size is selected; a null result is answered with the message.
    CPitSize* size = family->GetSize(m_Sizes->currentRow());
    if (!size) {
        AfxMessageBox("You need to select a pit size before you can examine its properties.");
        return;
    }
    CPitSizeSheetData sheet;
    FillPitSizeSheet(*size, sheet);
    // OK without an edit on one of the pages leaves both the size and m_Changed alone.
    if (!RunPitSizeSheet(sheet) || !sheet.AnyPageModified()) return;
    ApplyPitSizeSheet(sheet, *size);
    m_Data.m_Changed = 1;
    // Remembered before FillSizes, which empties the list and with it the selection.
    const int row = m_Sizes->currentRow();
    FillSizes();
    m_Sizes->setCurrentRow(row);
}

void CPitDialog::OnSizeRemove()
{
    CPitFamily* family = Family();
    if (!family) return;
    if (m_Data.m_NetworkHasPits) {
        AfxMessageBox("You can only remove pits from the data base if the current file contains no pits.  You cannot "
                      "do so in this file.");
        return;
    }
    CPitSize* size = family->GetSize(m_Sizes->currentRow());
    if (!size) {
        AfxMessageBox("You need to select a pit nominal diameter (click on it) before you can remove it.");
        return;
    }
    // The size may be gone after this call, so the pointer is not used again.
    family->RemoveSize(size);
    m_Data.m_Changed = 1;
    FillSizes();
}

// =============================================================================================
// CPitTypeName

CPitTypeName::CPitTypeName(CPitTypeNameData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitTypeName");
    setWindowTitle("Pit Type");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FitFieldToLength(AddLabelledEdit(grid, 0, "Name", kIdName), kElementNameLength);
    layout->addLayout(grid);
    layout->addLayout(NewOkCancelRow(this));
    ArrangeDialog(this);
}

int CPitTypeName::DoModal()
{
    SetItemText(this, kIdName, m_Data.m_Name);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPitTypeName::accept()
{
    // Stored on OK only; after Cancel the caller still has the name it passed in.
    m_Data.m_Name = GetItemText(this, kIdName);
    QDialog::accept();
}

// =============================================================================================
// The capacity pages

CCapacityPage::CCapacityPage(QWidget* parent, std::vector<std::string>& column1, std::vector<std::string>& column2,
                             int& rows, int& modified)
    : QWidget(parent), m_Column1(column1), m_Column2(column2), m_Rows(rows), m_Modified(modified),
      m_Table(kPitTableVisibleRows, 2, kIdColumn1, kIdColumn2)
{
}

// The columns hold the whole table as text, while the boxes hold only the rows in view. Code that
// reads the columns must therefore first store the boxes with ExchangeVisibleRows(true); calling
// it with false fills the boxes from the columns.
void CCapacityPage::OnInitDialog()
{
    SetUpPitTable(m_Table, this, kIdRowNumber, kIdScroll, m_Column1, m_Column2);
    // Scrolling stores the visible cells first: a change there is an edit of the table.
    QObject::connect(qobject_cast<QAbstractSlider*>(DialogItem(this, kIdScroll)), &QAbstractSlider::actionTriggered,
                     this, [this] {
                         if (m_Table.ExchangeVisibleRows(true)) m_Modified = 1;
                     });
}

void CCapacityPage::ReadTable()
{
    if (m_Table.ExchangeVisibleRows(true)) m_Modified = 1;
    // The first empty cell of column 1 ends the table: with 0, 0.1, empty, 0.3 the count is 2 and
    // the last entry does not belong to it. A different count marks the page as modified too.
    const int rows = CountRowsBeforeEmptyCell(m_Column1);
    if (rows != m_Rows) m_Modified = 1;
    m_Rows = rows;
}

void CCapacityPage::ShowTable()
{
    // Back to the top before the boxes are filled, because the top row decides which rows they
    // show.
    m_Table.m_TopRow = 0;
    m_Table.InitScrollBar();
    m_Table.ExchangeVisibleRows(false);
}

void CCapacityPage::OnPasteData()
{
    m_Table.ExchangeVisibleRows(true);
    // If nothing was pasted, the row count and the view stay as they are.
    if (m_Table.PasteTwoColumns()) {
        m_Modified = 1;
        m_Rows = CountRowsBeforeEmptyCell(m_Column1);
        ShowTable();
    }
}

void CCapacityPage::OnCopyData()
{
    // Brings the columns and m_Rows up to date, so cells just typed are copied as well.
    ReadTable();
    std::string text;
    for (int row = 0; row < m_Rows; ++row)
        text += m_Column1[static_cast<std::size_t>(row)] + "\t" + m_Column2[static_cast<std::size_t>(row)] + "\r\n";
    CopyTextToClipboard(text);
}

void CCapacityPage::SetRows(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // The columns keep their length: rows beyond it are dropped, and cells past the new data are
    // emptied so that no old rows remain below. Three new rows in a table of ten clear the other
    // seven.
    for (std::size_t i = 0; i < m_Column1.size(); ++i) {
        m_Column1[i] = i < rows.size() ? rows[i].first : std::string();
        m_Column2[i] = i < rows.size() ? rows[i].second : std::string();
    }
    m_Rows = CountRowsBeforeEmptyCell(m_Column1);
    m_Modified = 1;
    ShowTable();
}

bool CCapacityPage::FirstTwoRowsFilled()
{
    // The size is tested before the cells are read. Both cells of both rows must be filled; rows
    // further down are not looked at here.
    for (std::size_t i = 0; i < 2; ++i)
        if (m_Column1.size() <= i || m_Column1[i].empty() || m_Column2[i].empty()) {
            AfxMessageBox("Please enter values for at least the first 2 lines of inlet capacity data.");
            return false;
        }
    return true;
}

namespace {

QBoxLayout* CapacityPageLayout(CCapacityPage* page, const char* heading, const char* header1, const char* header2)
{
    // Returns the still empty button row, so each page adds its own buttons in its own order.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewLabel(page, heading));
    layout->addLayout(BuildPitTable(page, header1, header2, CCapacityPage::kIdColumn1, CCapacityPage::kIdColumn2,
                                    CCapacityPage::kIdRowNumber, CCapacityPage::kIdScroll));
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    return buttons;
}

std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<InletTableRow>& rows)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const InletTableRow& row : rows) pairs.emplace_back(row.x, row.y);
    return pairs;
}

} // namespace

// Ties the common page to the on-grade columns, row count and modified flag. They are held by
// reference, so the sheet data must outlive the page.
COnGradeCapacity::COnGradeCapacity(QWidget* parent, CPitSizeSheetData& data)
    : CCapacityPage(parent, data.m_OnGradeFlow, data.m_OnGradeCaptured, data.m_OnGradeRows, data.m_OnGradeModified)
{
    setObjectName("COnGradeCapacity");
    QBoxLayout* buttons = CapacityPageLayout(this, "Inlet Capacity Qin vs Approach Flow Qa", "Qa\n(cu.m/s)", "Qin\n(cu.m/s)");
    QPushButton* paste = NewButton(this, "Paste Data", kIdPaste);
    QPushButton* copy = NewButton(this, "Copy Data", kIdCopy);
    QPushButton* wizard = NewButton(this, "HEC22 Wizard", kIdWizard);
    for (QPushButton* button : {paste, copy, wizard}) buttons->addWidget(button);
    connect(paste, &QPushButton::clicked, this, &CCapacityPage::OnPasteData);
    connect(copy, &QPushButton::clicked, this, &CCapacityPage::OnCopyData);
    connect(wizard, &QPushButton::clicked, this, &COnGradeCapacity::OnHec22Wizard);
}

void COnGradeCapacity::OnHec22Wizard()
{
    m_Table.ExchangeVisibleRows(true);
    std::vector<InletTableRow> rows;
    // The wizard's rows replace the whole table; if it returns false, the present table stays.
    if (RunHec22Wizard(rows)) SetRows(Pairs(rows));
}

// False keeps the user on the page. The order matters: the table is read first, the cells are
// known to be numbers before they are converted, and two rows are known to be filled before the
// last row is looked up.
bool COnGradeCapacity::OnKillActive()
{
    ReadTable();
    if (!m_Table.CheckCellsAreNumbers()) return false;
    for (int row = 0; row < m_Rows; ++row) {
        const double qa = TextToDouble(m_Column1[static_cast<std::size_t>(row)]);
        const double qin = TextToDouble(m_Column2[static_cast<std::size_t>(row)]);
        // The small margin lets rounding differences through: for Qa = 0.1, a Qin of 0.100005
        // passes and 0.1001 is refused. The message counts lines from 1.
        if (qin > qa + 0.00001) {
            AfxMessageBox(Format("ERROR in line %d.  Inflow cannot exceed arriving flow.  Please adjust this value.", row + 1));
            return false;
        }
    }
    if (!FirstTwoRowsFilled()) return false;
    if (g_ProceduresVersion > 2012.13 || g_EnsembleMode != 0) {
        // At least two rows are filled at this point, so m_Rows - 1 is a valid index.
        const auto last = static_cast<std::size_t>(m_Rows - 1);
        // An inlet that still takes the whole flow in the last row counts as having no limit: 1.0
        // against 1.0 is refused, 1.0 against 0.8 passes. Under the other procedure settings such
        // a table is accepted.
        if (TextToDouble(m_Column2[last]) == TextToDouble(m_Column1[last])) {
            AfxMessageBox("Please do not use pits with infinite inlet capacity.  They can cause numerical instability.  "
                          "Please use the wizard to generate data for a pit with large, but realistic dimensions "
                          "instead.");
            return false;
        }
    }
    return true;
}

// Same arrangement as the on-grade page, tied to the sag columns and flags of the same sheet data.
CSagCapacity::CSagCapacity(QWidget* parent, CPitSizeSheetData& data)
    : CCapacityPage(parent, data.m_SagDepth, data.m_SagCapacity, data.m_SagRows, data.m_SagModified)
{
    setObjectName("CSagCapacity");
    QBoxLayout* buttons = CapacityPageLayout(this, "Inlet Capacity Qin vs Depth D", "D\n(m)", "Qin\n(cu.m/s)");
    QPushButton* wizard = NewButton(this, "Table Wizard", kIdWizard);
    QPushButton* paste = NewButton(this, "Paste Data", kIdPaste);
    QPushButton* copy = NewButton(this, "Copy Data", kIdCopy);
    for (QPushButton* button : {wizard, paste, copy}) buttons->addWidget(button);
    connect(paste, &QPushButton::clicked, this, &CCapacityPage::OnPasteData);
    connect(copy, &QPushButton::clicked, this, &CCapacityPage::OnCopyData);
    connect(wizard, &QPushButton::clicked, this, &CSagCapacity::OnTableWizard);
}

void CSagCapacity::OnTableWizard()
{
    m_Table.ExchangeVisibleRows(true);
    std::vector<InletTableRow> rows;
    if (RunSagTableWizard(rows)) SetRows(Pairs(rows));
}

bool CSagCapacity::OnKillActive()
{
    ReadTable();
    if (!m_Table.CheckCellsAreNumbers()) return false;
    if (!FirstTwoRowsFilled()) return false;
    // Index 1 is the second row, known to be filled after the check above. A capacity of 0.6 there
    // is refused whatever its depth; 0.5 is still accepted.
    if (TextToDouble(m_Column2[1]) > 0.5) {
        AfxMessageBox("This data is likely to cause numerical stability problems.  Please use the wizard to generate "
                      "reasonable data.");
        return false;
    }
    return true;
}

// =============================================================================================
// CPitProperties and the sheet

CPitProperties::CPitProperties(QWidget* parent, CPitSizeSheetData& data) : QWidget(parent), m_Data(data)
{
    setObjectName("CPitProperties");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FitFieldToLength(AddLabelledEdit(grid, 0, "Name", kIdName), kElementNameLength);
    layout->addLayout(grid);
    layout->addWidget(NewLabel(this, "Comments"));
    layout->addWidget(NewMultiEdit(this, kIdComments));
}

void CPitProperties::OnInitDialog()
{
    // Kept as the reference for later comparisons, because OnKillActive overwrites the texts in
    // m_Data.
    m_OpenName = m_Data.m_Name;
    m_OpenComment = m_Data.m_Comment;
    SetItemText(this, kIdName, m_Data.m_Name);
    SetItemText(this, kIdComments, m_Data.m_Comment);
}

bool CPitProperties::OnKillActive()
{
    m_Data.m_Name = GetItemText(this, kIdName);
    m_Data.m_Comment = GetItemText(this, kIdComments);
    // Compared with the texts at opening, not with those of the last visit. The flag is only set
    // here, so going back to the opening text does not clear it.
    if (m_Data.m_Name != m_OpenName || m_Data.m_Comment != m_OpenComment) m_Data.m_GeneralModified = 1;
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please enter a name for this pit");
        FocusItem(this, kIdName);
        return false;
    }
    return true;
}

CPitSizeSheet::CPitSizeSheet(CPitSizeSheetData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitSizeSheet");
    setWindowTitle("Pit Properties");
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    layout->addWidget(m_Tabs);
    // The pages share the sheet's data, so an edit is in it as soon as a page stores it, even
    // before OK. It reaches the real size only if the caller applies the sheet.
    m_General = new CPitProperties(this, data);
    m_OnGrade = new COnGradeCapacity(this, data);
    m_Sag = new CSagCapacity(this, data);
    // The order of the tabs fixes the page numbers 0, 1 and 2 used by LeavePage and m_Visited.
    m_Tabs->addTab(m_General, "General");
    m_Tabs->addTab(m_OnGrade, "On Grade Data");
    m_Tabs->addTab(m_Sag, "Sag Data");
    layout->addLayout(NewOkCancelRow(this));
    // The signal comes after the tab has changed, so the handler first puts the old tab back and
    // then lets SetActivePage check it and make the move. From tab 0, a click on tab 2 goes back
    // to 0, checks page 0 and only then shows 2. m_Switching keeps these moves from starting the
    // handler again.
    connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_Switching || index == m_Current) return;
        m_Switching = true;
        m_Tabs->setCurrentIndex(m_Current);
        m_Switching = false;
        SetActivePage(index);
    });
    ArrangeDialog(this);
}

int CPitSizeSheet::DoModal()
{
    // The three pages are filled before the sheet opens, including those the user does not go on
    // to show.
    m_General->OnInitDialog();
    m_OnGrade->OnInitDialog();
    m_Sag->OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPitSizeSheet::LeavePage(int index)
{
    // The cases follow the tab order; an index without a page is let through.
    switch (index) {
    case 0: return m_General->OnKillActive();
    case 1: return m_OnGrade->OnKillActive();
    case 2: return m_Sag->OnKillActive();
    default: return true;
    }
}

bool CPitSizeSheet::SetActivePage(int index)
{
    if (index == m_Current) return true;
    // When the page refuses, m_Current and the visible tab stay as they are.
    if (!LeavePage(m_Current)) return false;
    m_Switching = true;
    m_Tabs->setCurrentIndex(index);
    m_Switching = false;
    m_Current = index;
    // Marks the page for the check in accept.
    m_Visited[index] = true;
    return true;
}

void CPitSizeSheet::accept()
{
    // The page shown, then the others that were shown.
    if (!LeavePage(m_Current)) return;
    // Pages that were not shown are skipped, so a size can be saved with an empty sag table if
    // that tab was not opened. The ones shown are checked again, even though they passed when the
    // user left them.
    for (int page = 0; page < 3; ++page) {
        if (page == m_Current || !m_Visited[page]) continue;
        if (!LeavePage(page)) {
            // The failing page is brought to the front so the user sees what its message is about.
            // The tab is moved by hand, since SetActivePage would first check the page now shown
            // once more.
            m_Switching = true;
            m_Tabs->setCurrentIndex(page);
            m_Switching = false;
            m_Current = page;
            return;
        }
    }
    QDialog::accept();
}
