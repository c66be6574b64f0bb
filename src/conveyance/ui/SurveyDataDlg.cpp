/*
 * Lets the user edit a pipe's two end chainages and two scrolling tables whose cells are texts in
 * the caller's data object. The constructor lays out the controls under numeric ids and binds each
 * table to its column vectors. From then on seven rows are on screen, and CEditBoxTable moves them
 * to and from the vectors, so handlers that use the texts first store the visible rows and show
 * them again afterwards. The texts change in place, while accept() hands back the end chainages
 * and row counts after its checks have passed.
 */
#include "conveyance/ui/SurveyDataDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/Messages.h"
#include "app/TextRoutines.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/ui/DialogParts.h"
#include "model/Node.h"
#include "platform/Text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Each column's controls take this many consecutive ids from its first one, so the surface levels
// are 215 to 221. The row labels start at 1066 and 1074, so more than 8 rows would make the ids of
// the two tables overlap.
constexpr int kVisibleRows = 7;
// Both the least number of rows a table is given and the most rows one paste takes, which keeps
// the paste's row index inside the vectors.
constexpr int kPasteRows = 99;

std::string NodeName(const Node* node) { return node ? node->m_Name : std::string("????"); }

// A table of edit controls: row-number labels from firstNumber, the columns' controls from their
// first ids, and the scroll bar, laid out under their headings in a group.
QGroupBox* BuildTable(QWidget* dialog, const QString& title, const std::vector<std::pair<QString, int>>& columns,
                      int firstNumber, int scrollBar)
{
    // The layout moves the controls into the group, but they stay descendants of the dialog, so a
    // recursive search from the dialog still finds them.
    auto* group = NewGroup(dialog, title);
    auto* grid = new QGridLayout(group);
    for (std::size_t c = 0; c < columns.size(); ++c)
        grid->addWidget(new QLabel(columns[c].first, group), 0, static_cast<int>(c) + 1);
    for (int i = 0; i < kVisibleRows; ++i) {
        // Grid row 0 holds the headings and grid column 0 the row numbers, hence the + 1 on both
        // indexes.
        grid->addWidget(NewLabel(dialog, QString(), firstNumber + i), i + 1, 0);
        for (std::size_t c = 0; c < columns.size(); ++c)
            grid->addWidget(NewEdit(dialog, columns[c].second + i), i + 1, static_cast<int>(c) + 1);
    }
    auto* bar = new QScrollBar(Qt::Vertical, dialog);
    bar->setObjectName(QString::number(scrollBar));
    // The bar stands right of the last column and spans the visible rows; with two columns it is
    // in grid column 3.
    grid->addWidget(bar, 1, static_cast<int>(columns.size()) + 1, kVisibleRows, 1);
    return group;
}

// Binds a table to its controls and texts. The columns must come in the order of the first ids
// given to the table's constructor: for the ground table chainages (203), then levels (215). The
// table keeps pointers to the vectors, so they must outlive it.
void SetUpTable(CEditBoxTable& table, QWidget* dialog, int rows, int firstNumber, int scrollBar,
                std::initializer_list<std::vector<std::string>*> columns)
{
    table.m_pDialog = dialog;
    table.m_TotalRows = rows;
    table.m_FirstRowNumberControl = firstNumber;
    table.m_ScrollBar = scrollBar;
    int c = 0;
    for (std::vector<std::string>* column : columns) {
        // Gives all columns the same length, padding short ones with empty texts, so one row index
        // is valid in each of them.
        column->resize(static_cast<std::size_t>(rows));
        table.m_ColumnTexts[c++] = column;
    }
    table.InitScrollBar();
    table.ExchangeVisibleRows(false);
    table.Attach();
}

} // namespace

CSurveyDataDlg::CSurveyDataDlg(CSurveyDataDlgData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_Ground(kVisibleRows, 2, 203, 215), m_Services(kVisibleRows, 3, 1401, 235, 1390)
{
    setObjectName("CSurveyDataDlg");
    auto* layout = new QVBoxLayout(this);
    auto* ends = new QGridLayout;
    layout->addLayout(ends);
    const std::string upstream = data.m_Pipe ? NodeName(data.m_Pipe->m_UpstreamNode) : "????";
    const std::string downstream = data.m_Pipe ? NodeName(data.m_Pipe->m_DownstreamNode) : "????";
    AddEditRow(ends, 0, QString::fromStdString("Chainage at " + upstream + " (m)"), 1034, this, 0, 1039);
    AddEditRow(ends, 1, QString::fromStdString("Chainage at " + downstream + " (m)"), 1033, this, 0, 1038);

    auto* tables = new QHBoxLayout;
    layout->addLayout(tables);
    tables->addWidget(BuildTable(this, "Ground Level Details", {{"Chg. (m)", 203}, {"Surface\nLevel (m)", 215}}, 1066,
                                 1065));
    tables->addWidget(BuildTable(this, "Services Crossing This Pipe",
                                 {{"Chg. (m)", 1401}, {"Bottom\nLevel (m)", 235}, {"Height\n(m)", 1390}}, 1074, 1088));

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* paste = AddButton(buttons, "Paste Data", 107, this);
    auto* copy = AddButton(buttons, "Copy", 108, this);
    buttons->addStretch();
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, "Cancel", 2, this);
    auto* help = AddButton(buttons, "Help", 9, this);
    connect(ok, &QPushButton::clicked, this, &CSurveyDataDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CSurveyDataDlg::OnHelp);
    connect(paste, &QPushButton::clicked, this, &CSurveyDataDlg::OnPasteData);
    connect(copy, &QPushButton::clicked, this, &CSurveyDataDlg::OnCopy);

    // Both tables hold at least 99 rows, and every row the pipe has.
    const int groundRows = std::max({kPasteRows, data.m_GroundCount, static_cast<int>(data.m_GroundChainages.size())});
    // With 3 services the table has 99 rows, with 120 it has 120.
    const int serviceRows =
        std::max({kPasteRows, data.m_ServiceCount, static_cast<int>(data.m_ServiceChainages.size())});
    SetUpTable(m_Ground, this, groundRows, 1066, 1065, {&data.m_GroundChainages, &data.m_GroundLevels});
    SetUpTable(m_Services, this, serviceRows, 1074, 1088,
               {&data.m_ServiceChainages, &data.m_ServiceLevels, &data.m_ServiceHeights});
    m_Ground.m_FilledRows = data.m_GroundCount;
    m_Services.m_FilledRows = data.m_ServiceCount;

    // false moves values into the fields; accept() uses true to read them back.
    CDataExchange show{false, this};
    ExchangeFloatText(&show, 1034, data.m_UpstreamChainage);
    ExchangeFloatText(&show, 1033, data.m_DownstreamChainage);
    // Qt sends textEdited for typing but not for texts set by code, so filling or scrolling the
    // tables does not count as a change.
    data.m_Changed = 0;
    setWindowTitle(QString::fromStdString("Survey Data for " + (data.m_Pipe ? data.m_Pipe->m_Name : std::string())));

    // Typing in either chainage or any cell of the tables is a change.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, [this] { m_Data.m_Changed = 1; });
    ArrangeDialog(this);
}

void CSurveyDataDlg::OnCopy()
{
    // The rows on screen may hold typing that is not yet in the vectors. Removing empty rows can
    // move the others up, so the screen is filled again before the text is built.
    m_Ground.ExchangeVisibleRows(true);
    m_Ground.RemoveEmptyRows();
    m_Ground.ExchangeVisibleRows(false);
    // Cells are parted by a tab and rows end in CR LF, the form spreadsheets paste as cells:
    // "12.5", tab, "101.2".
    std::string text;
    for (int row = 0; row < m_Ground.m_FilledRows; ++row)
        text += Format("%s\t%s\r\n", m_Data.m_GroundChainages[static_cast<std::size_t>(row)].c_str(),
                       m_Data.m_GroundLevels[static_cast<std::size_t>(row)].c_str());
    CopyTextToClipboard(text);
}

// Overwrites the ground table from its first row. Rows below the pasted ones keep their texts, and
// the services are not touched.
void CSurveyDataDlg::OnPasteData()
{
    const std::optional<std::string> clipboard = ClipboardService().GetText();
    if (!clipboard) {
        AfxMessageBox("The clipboard is empty.  Please copy data to the clipboard from Excel.  The data should be 2 "
                      "columns wide, by at least 2 rows long.",
                      MB_OK, "Error");
        return;
    }
    const std::string& text = *clipboard;
    // A clipboard of 150 rows is cut to the first 99.
    const int rows = std::min(ClipboardRowCount(text), kPasteRows);
    // Saves typing in visible rows below the pasted ones, which showing the table again would
    // otherwise overwrite.
    m_Ground.ExchangeVisibleRows(true);
    const std::vector<std::string> lines = ClipboardTextLines(text);
    for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row) {
        // Declared inside the loop so that no cell carries over from the row before.
        std::array<std::string, 2> cells;
        SplitClipboardRow(lines[static_cast<std::size_t>(row)], cells);
        m_Data.m_GroundChainages[static_cast<std::size_t>(row)] = cells[0];
        m_Data.m_GroundLevels[static_cast<std::size_t>(row)] = cells[1];
    }
    m_Ground.ExchangeVisibleRows(false);
    // The cells were set by code, which sends no textEdited, so the change is noted here.
    m_Data.m_Changed = 1;
}

void CSurveyDataDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kSurveyData); }

void CSurveyDataDlg::accept()
{
    // Both tables are checked before either is compacted, so a refusal here leaves the rows where
    // the user put them.
    for (CEditBoxTable* table : {&m_Ground, &m_Services})
        if (!table->CheckCellsAreNumbers()) return;
    for (CEditBoxTable* table : {&m_Ground, &m_Services}) {
        table->ExchangeVisibleRows(true);
        table->RemoveEmptyRows();
        table->ExchangeVisibleRows(false);
    }
    CDataExchange save{true, this};
    float upstream = 0.0f, downstream = 0.0f;
    // A chainage that cannot be read keeps the dialog open, with the caller's chainages and counts
    // as they were.
    if (!ExchangeFloatText(&save, 1034, upstream) || !ExchangeFloatText(&save, 1033, downstream)) return;
    const char* between = "ERROR: Chainages must be between the U/S and D/S node chainages";
    // Equal end chainages pass in either direction.
    if (g_ChainageDownstream) {
        if (downstream < upstream) {
            AfxMessageBox("ERROR: Chainage must increase as you move downstream (as set under Project/Options)");
            return;
        }
    } else if (downstream > upstream + 0.001f) {
        AfxMessageBox("ERROR: Chainage must decrease as you move downstream (as set under Project/Options)");
        return;
    }
    // The limits are widened by 0.001 m for rounding. With ends at 0 and 50, a ground point at
    // 50.0005 passes and one at 50.01 is refused.
    for (int row = 0; row < m_Ground.m_FilledRows; ++row) {
        const double chainage = TextToDouble(m_Data.m_GroundChainages[static_cast<std::size_t>(row)]);
        const bool outside = g_ChainageDownstream ? chainage < upstream - 0.001 || chainage > downstream + 0.001
                                                  : chainage > upstream + 0.001 || chainage < downstream - 0.001;
        if (outside) {
            AfxMessageBox(between);
            return;
        }
    }
    // Reached after the last check. The counts tell the caller how many leading rows are filled,
    // as the vectors keep their full length.
    m_Data.m_UpstreamChainage = upstream;
    m_Data.m_DownstreamChainage = downstream;
    m_Data.m_GroundCount = m_Ground.m_FilledRows;
    m_Data.m_ServiceCount = m_Services.m_FilledRows;
    QDialog::accept();
}

void RegisterSurveyDataDialog()
{
    // The cast is unchecked: whoever runs the dialog by this name must pass a CSurveyDataDlgData,
    // which the dialog edits directly by reference.
    DialogService().RegisterDialog("CSurveyDataDlg", [](CDialogData& data) {
        CSurveyDataDlg dialog(static_cast<CSurveyDataDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
