#pragma once
// Building blocks of the data dialogs: controls made with their identifiers as objectNames, radio
// groups that exclude only each other, labelled edit rows and the OK / Cancel / Help row.

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

QLineEdit* NewEdit(QWidget* parent, int id);
// A multi-line edit in which Enter starts a new line.
QPlainTextEdit* NewMultiEdit(QWidget* parent, int id);
// A label; id 0 leaves it without an identifier.
QLabel* NewLabel(QWidget* parent, const QString& text, int id = 0);
QPushButton* NewButton(QWidget* parent, const QString& text, int id);
QCheckBox* NewCheck(QWidget* parent, const QString& text, int id);
QGroupBox* NewGroup(QWidget* parent, const QString& title, int id = 0);
QComboBox* NewDropList(QWidget* parent, int id);
// Radio buttons that exclude each other and no other buttons of the dialog, in the order given.
QButtonGroup* NewRadioGroup(QWidget* parent, std::initializer_list<std::pair<QString, int>> buttons,
                            QBoxLayout* layout = nullptr);
QRadioButton* RadioOf(QButtonGroup* group, int index);

// Adds "label  edit" as a row of the grid (the label in column 0, the edit in column 1).
QLineEdit* AddLabelledEdit(QGridLayout* grid, int row, const QString& label, int editId, int labelId = 0);

// The row of OK (1) and Cancel (2), with a Help button when helpId is not 0, connected to the
// dialog's accept, reject and the help function. Returns the row.
QBoxLayout* NewOkCancelRow(QDialog* dialog, int helpId = 0, const QString& helpText = "&Help",
                           std::function<void()> onHelp = {});

// ----- Fields as wide as what they hold, and the order in which Tab visits the controls.

// The widest number a number field shows, and the longest element name in characters.
QString WidestNumberText();
constexpr int kElementNameLength = 40;

// Makes a line edit or drop list at least wide enough to show the text whole (frame, margins and a
// drop list's arrow included). It never narrows a field, and the dialog's finishing step leaves a
// field sized here as it is.
void FitFieldToText(QWidget* field, const QString& text);
// The same for a typed text of that many characters (a name field: kElementNameLength).
void FitFieldToLength(QWidget* field, int characters);

// The finishing step of every dialog, once its controls are laid out:
// - each line edit not sized with FitFieldTo... shows what it holds: a line edit limited to n
//   characters n characters, any other the widest number;
// - each drop list is as wide as its longest item, also after its items change;
// - Tab visits the controls in the order the layout shows them: top to bottom, a column before the
//   column to its right, rows of a grid left to right, a tab's page after the tabs, and the row of
//   the OK and Cancel buttons last.
// Call it again after controls were added to or moved in the layout.
void ArrangeDialog(QWidget* dialog);

// The controls of the dialog in the order Tab visits them (hidden ones included).
QList<QWidget*> ControlsInLayoutOrder(QWidget* dialog);
