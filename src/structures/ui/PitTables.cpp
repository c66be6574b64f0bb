/*
 * Builds and binds the two-column scrolling tables and the blocking factor group. A page first
 * creates its widgets with BuildPitTable; SetUpPitTable then points a CEditBoxTable at the page,
 * the ids and the two text arrays, so the ids given to both calls must agree.
 */
#include "structures/ui/PitTables.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QScrollBar>

QGridLayout* BuildPitTable(QWidget* page, const QString& header1, const QString& header2, int firstId1, int firstId2,
                           int numberId, int scrollId, int headerId1, int headerId2)
{
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(page, header1, headerId1), 0, 1);
    grid->addWidget(NewLabel(page, header2, headerId2), 0, 2);
    // Row i uses each base id plus i, so every base needs eight free ids in a row: a firstId1 of
    // 100 takes 100 to 107. Grid row 0 holds the headers, hence i + 1.
    for (int i = 0; i < kPitTableVisibleRows; ++i) {
        grid->addWidget(NewLabel(page, QString(), numberId + i), i + 1, 0);
        grid->addWidget(NewEdit(page, firstId1 + i), i + 1, 1);
        grid->addWidget(NewEdit(page, firstId2 + i), i + 1, 2);
    }
    auto* bar = new QScrollBar(Qt::Vertical, page);
    bar->setObjectName(QString::number(scrollId));
    grid->addWidget(bar, 1, 3, kPitTableVisibleRows, 1);
    return grid;
}

void SetUpPitTable(CEditBoxTable& table, QWidget* page, int numberId, int scrollId, std::vector<std::string>& column1,
                   std::vector<std::string>& column2)
{
    // The arrays only grow: with 120 texts in column1, column2 gets at least 120 and the table has
    // 120 rows.
    if (column1.size() < kPitTableRows) column1.resize(kPitTableRows);
    if (column2.size() < column1.size()) column2.resize(column1.size());
    table.m_pDialog = page;
    table.m_TotalRows = static_cast<int>(column1.size());
    table.m_FirstRowNumberControl = numberId;
    table.m_ScrollBar = scrollId;
    // The table keeps the addresses of the caller's arrays, so they must outlive its use.
    table.m_ColumnTexts[0] = &column1;
    table.m_ColumnTexts[1] = &column2;
    table.InitScrollBar();
    table.ExchangeVisibleRows(false);
    table.Attach();
}

int CountRowsBeforeEmptyCell(const std::vector<std::string>& column1)
{
    // The size test comes first, so a column without an empty cell stops at its end. Texts "1",
    // "2", "", "4" give 2.
    int rows = 0;
    while (rows < static_cast<int>(column1.size()) && !column1[static_cast<std::size_t>(rows)].empty()) ++rows;
    return rows;
}

QGroupBox* NewBlockingGroup(QWidget* window, int groupId, int defaultId, int ownId, int boxId)
{
    QGroupBox* group = NewGroup(window, "Blocking Factor (0 to 1.0)", groupId);
    auto* grid = new QGridLayout(group);
    QButtonGroup* choice = NewRadioGroup(group, {{"Use default value", defaultId}, {"You specify", ownId}});
    grid->addWidget(RadioOf(choice, 0), 0, 0, 1, 2);
    grid->addWidget(RadioOf(choice, 1), 1, 0);
    grid->addWidget(NewEdit(group, boxId), 1, 1);
    // idClicked comes only from a click, so code that sets the choice itself must also show or
    // hide the box.
    QObject::connect(choice, &QButtonGroup::idClicked, window,
                     [window, boxId](int index) { ShowItem(window, boxId, index == 1); });
    return group;
}
