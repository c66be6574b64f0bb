#pragma once
// Parts shared by the pit windows: the two-column scrolling tables (pond table, capacity tables) of
// 8 visible rows with row numbers and a scroll bar over 99 rows of texts, and the blocking factor
// group.

#include "app/ui/EditBoxTable.h"

#include <QString>

#include <string>
#include <vector>

class QGridLayout;
class QGroupBox;
class QWidget;

inline constexpr int kPitTableVisibleRows = 8;
inline constexpr int kPitTableRows = 99;

// Lays out the headers, the row-number labels (from numberId), the two columns' line edits (from
// firstId1 and firstId2) and the scroll bar (scrollId) on the page; returns the grid, whose widgets
// the page may hide together.
QGridLayout* BuildPitTable(QWidget* page, const QString& header1, const QString& header2, int firstId1, int firstId2,
                           int numberId, int scrollId, int headerId1 = 0, int headerId2 = 0);
// Sets the table up over the two arrays (grown to 99 texts) and shows the top rows.
void SetUpPitTable(CEditBoxTable& table, QWidget* page, int numberId, int scrollId, std::vector<std::string>& column1,
                   std::vector<std::string>& column2);
// Rows whose first cell is not empty, counted from the top until the first empty one.
int CountRowsBeforeEmptyCell(const std::vector<std::string>& column1);

// "Blocking Factor (0 to 1.0)" of the pit windows: the default choice (its label set by the
// window), "You specify" and the value box, which shows only while "You specify" is chosen.
QGroupBox* NewBlockingGroup(QWidget* window, int groupId, int defaultId, int ownId, int boxId);
