#pragma once
// Pieces the conveyance dialogs are built from: labelled edit controls and buttons that carry their
// control identifiers as object names, and the checks of levels and slope they share.

#include "conveyance/SlopeCompletion.h"

#include <QString>

#include <string>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A label (identifier labelId, none for 0) in column `column` and an edit control in the next
// column of the grid's row.
QLineEdit* AddEditRow(QGridLayout* grid, int row, const QString& label, int id, QWidget* parent, int column = 0,
                      int labelId = 0);
// A push button with the identifier as object name, appended to the layout.
QPushButton* AddButton(QBoxLayout* layout, const QString& text, int id, QWidget* parent);

// The slope text that opening a dialog shows when it has none: "%.2f" of the levels' slope, when the
// length and both inverts are given; otherwise the text as it was.
std::string OpeningSlopeText(const std::string& slope, const std::string& length, const std::string& upstream,
                             const std::string& downstream);

// The slope box (144) takes a number, which may be followed by "%" and anything after it, or nothing;
// any other text is refused with "Please enter a number." and the focus moves to the box.
bool CheckSlopeIsNumber(QWidget* dialog);

// The slope test of the channel dialogs on OK: when the levels' slope differs from the typed one by
// more than 0.01 %, asks whether the slope may change. False when the person answers No.
bool AcceptSlopeAgainstLevels(const std::string& slope, const std::string& length, const std::string& upstream,
                              const std::string& downstream);

// The level fields of a pipe or channel dialog (upstream invert 137, downstream invert 138, slope
// 144, length 136) completed after the person left one of them; CompleteLevelsOrSlope's result.
bool CompleteLevelControls(QWidget* dialog, LevelField left);

// The rows of a pasted text: one more than its carriage-return line-feed pairs, a pair in the last
// two characters not counted (so a final line end starts no further row).
int ClipboardRowCount(const std::string& text);
// The lines of a pasted text, split at carriage returns and line feeds, empty lines left out.
std::vector<std::string> ClipboardTextLines(const std::string& text);
