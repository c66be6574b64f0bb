/*
 * Edits the global list g_PipeTypeList in place: the main dialog lists the types and the sizes of
 * the chosen type, and its buttons run the type and size dialogs through the dialog service.
 * Values go to those dialogs as texts in mm and percent, and are converted to the stored units
 * only after IDOK. The first change sets m_Changed and hides Cancel, because no copy is kept to go
 * back to. The type and size dialogs finish their checks before they write to the record, so a
 * refused value leaves it untouched.
 */
#include "conveyance/ui/PipeDataBaseDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/ui/DialogParts.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// "%g" prints six significant digits without trailing zeros, which hides the rounding of float
// fields: 0.012 held as a float still shows as "0.012".
std::string G(double value) { return Format("%g", value); }

// The slots are named through QDialog, but accept is virtual, so OK runs the checks in the derived
// dialog's own accept.
QHBoxLayout* OkCancelRow(QDialog* dialog, QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    layout->addLayout(row);
    auto* ok = AddButton(row, "OK", 1, dialog);
    ok->setDefault(true);
    auto* cancel = AddButton(row, "Cancel", 2, dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// Step 4 of the size dialogs' checks: a trench width far wider than the pipe is questioned, a narrow
// one refused. size is the nominal diameter or the width in mm.
bool CheckTrenchWidth(QWidget* dialog, double size)
{
    if (!CheckItemIsNumber(dialog, 149)) return false;
    const std::string trench = GetItemText(dialog, 149);
    // For a size of 375 a trench above 2375 mm is questioned. Yes returns false and keeps the size
    // dialog open; No accepts the width as typed and skips the range check below.
    if (TextToDouble(trench) > size + 2000.0) {
        return AfxMessageBox("This trench width looks very large.  Do you want to change it?", MB_YESNO) == IDNO;
    }
    // Widths above the upper limit were dealt with in the question above, so what this adds is the
    // lower limit: a size of 375 needs a trench of 475 mm.
    return CheckItemInRange(dialog, 149, G(size + 100.0), G(size + 2000.0), true);
}

// The typed values of a size dialog into the size record, in the record's units (m for a box's width
// and height, a fraction for the slope). A box keeps its design flag: its dialog has none.
void StoreSizeValues(CPipeSize& size, const CPipeDataDlgData& values, bool rectangular)
{
    if (rectangular) {
        // A typed 600 mm is stored as 0.6 m.
        size.m_Width = static_cast<float>(TextToDouble(values.m_Width) / 1000.0);
        size.m_Height = static_cast<float>(TextToDouble(values.m_Height) / 1000.0);
    } else {
        size.m_NominalSize = values.m_NominalSize;
        // The internal diameter of a circular pipe stays in mm, unlike the width and height of a
        // box. OnSizeProperties has to make the same distinction when it fills the dialog.
        size.m_InternalDiameter = static_cast<float>(TextToDouble(values.m_InternalDiameter));
        size.m_ExcludedFromDesign = values.m_NotForDesign;
    }
    size.m_WallThickness = static_cast<float>(TextToDouble(values.m_WallThickness));
    // A typed 0.5 % is stored as 0.005.
    size.m_MinSlope = static_cast<float>(TextToDouble(values.m_MinSlope) / 100.0);
    // The trench width is carried over as it was typed, without a conversion.
    size.m_TrenchWidth = values.m_TrenchWidth;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CPipeDataBaseDlg

CPipeDataBaseDlg::CPipeDataBaseDlg(CPipeDataBaseDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPipeDataBaseDlg");
    setWindowTitle("Pipe Data Base");
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* typeColumn = new QVBoxLayout;
    columns->addLayout(typeColumn);
    typeColumn->addWidget(new QLabel("Pipe Type", this));
    m_Types = new QListWidget(this);
    m_Types->setObjectName("288");
    typeColumn->addWidget(m_Types);
    auto* typeButtons = new QHBoxLayout;
    typeColumn->addLayout(typeButtons);
    auto* addType = AddButton(typeButtons, "Add", 286, this);
    auto* removeType = AddButton(typeButtons, "Remove", 287, this);
    auto* typeProperties = AddButton(typeButtons, "Properties", 290, this);

    auto* sizeColumn = new QVBoxLayout;
    columns->addLayout(sizeColumn);
    m_SizeLabel = new QLabel("Nom. Diameter (mm)", this);
    m_SizeLabel->setObjectName("1328");
    sizeColumn->addWidget(m_SizeLabel);
    m_Sizes = new QListWidget(this);
    m_Sizes->setObjectName("289");
    sizeColumn->addWidget(m_Sizes);
    auto* sizeButtons = new QHBoxLayout;
    sizeColumn->addLayout(sizeButtons);
    auto* addSize = AddButton(sizeButtons, "Add", 291, this);
    auto* removeSize = AddButton(sizeButtons, "Remove", 292, this);
    auto* sizeProperties = AddButton(sizeButtons, "Properties", 293, this);

    auto* row = new QHBoxLayout;
    row->addStretch();
    layout->addLayout(row);
    auto* ok = AddButton(row, "OK", 1, this);
    ok->setDefault(true);
    m_Cancel = AddButton(row, "Cancel", 2, this);
    auto* help = AddButton(row, "&Help", 9, this);

    // OK has nothing left to store, since the handlers have already written their changes to
    // g_PipeTypeList.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel only while nothing has changed; the close box afterwards keeps the changes, which the
    // command treats as after OK.
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnHelp);
    connect(addType, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnAddType);
    connect(removeType, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnRemoveType);
    connect(typeProperties, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnTypeProperties);
    connect(addSize, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnAddSize);
    connect(removeSize, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnRemoveSize);
    connect(sizeProperties, &QPushButton::clicked, this, &CPipeDataBaseDlg::OnSizeProperties);
    // The row that the signal carries is not used, because RefreshSizeList asks the list itself
    // and so can also be called directly.
    connect(m_Types, &QListWidget::currentRowChanged, this, [this](int) { RefreshSizeList(); });

    m_Data.m_Changed = 0;
    FillLists();
    ArrangeDialog(this);
}

void CPipeDataBaseDlg::FillLists()
{
    {
        // Without the block, clearing the list would run RefreshSizeList with no current row, and
        // m_SelectedType would be lost before the selection is restored below.
        const QSignalBlocker block(m_Types);
        m_Types->clear();
        for (const auto& type : g_PipeTypeList.m_Types) m_Types->addItem(QString::fromStdString(type->m_Name));
        // An index past the end, such as 0 after the last remaining type was removed, leaves no
        // type selected.
        m_Types->setCurrentRow(m_SelectedType < m_Types->count() ? m_SelectedType : -1);
    }
    // Called directly because the block above held back the signal that would normally lead here.
    RefreshSizeList();
}

void CPipeDataBaseDlg::RefreshSizeList()
{
    m_Sizes->clear();
    // Must come before CurrentType, which looks only at m_SelectedType and not at the list
    // control.
    m_SelectedType = m_Types->currentRow();
    const CPipeType* type = CurrentType();
    if (!type) {
        m_SizeLabel->setText("Nom. Diameter (in)");
        return;
    }
    // Shape 1 is rectangular. Its sizes are stored in m and listed in mm, so 0.6 and 0.3 appear as
    // "600 x 300". In both shapes the rows follow the order of m_Sizes, and the size handlers pass
    // the row on to GetSize.
    if (type->m_Shape == 1) {
        m_SizeLabel->setText("Width x Height (mm)");
        for (const auto& size : type->m_Sizes)
            m_Sizes->addItem(QString::fromStdString(Format("%g x %g", size->m_Width * 1000.0, size->m_Height * 1000.0)));
    } else {
        m_SizeLabel->setText("Nom. Diameter (mm)");
        for (const auto& size : type->m_Sizes) m_Sizes->addItem(QString::fromStdString(size->m_NominalSize));
    }
}

CPipeType* CPipeDataBaseDlg::CurrentType() const
{
    // This covers -1 for no selected row as well as an index beyond the list, so callers need only
    // test for null. The list keeps ownership of the type that is returned.
    if (m_SelectedType < 0 || m_SelectedType >= g_PipeTypeList.GetTypeCount()) return nullptr;
    return g_PipeTypeList.m_Types[static_cast<std::size_t>(m_SelectedType)].get();
}

// Nothing shows Cancel again while the dialog lives. The record's flag is what tells the caller of
// the change.
void CPipeDataBaseDlg::MarkChanged()
{
    m_Data.m_Changed = 1;
    m_Cancel->setVisible(false);
}

void CPipeDataBaseDlg::OnAddType()
{
    CPipeTypeDlgData values;
    // Both roughness values start with a default, so a person who works with one friction equation
    // can leave the other's value alone.
    values.m_k = "0.3";
    values.m_n = "0.012";
    // Nothing has been altered up to here, so leaving the type dialog without OK keeps the main
    // dialog's Cancel available.
    if (DialogService().RunDialog("CPipeTypeDlg", values) != IDOK) return;
    MarkChanged();
    auto type = std::make_unique<CPipeType>();
    type->m_Name = values.m_Name;
    type->m_k = static_cast<float>(TextToDouble(values.m_k));
    // The cover is typed in mm and stored in m: 600 becomes 0.6.
    type->m_MinCover = static_cast<float>(TextToDouble(values.m_MinCover) / 1000.0);
    type->m_n = static_cast<float>(TextToDouble(values.m_n));
    type->m_Shape = values.m_Shape;
    g_PipeTypeList.AppendType(std::move(type));
    // Selects the last type, so that the list opens on the one just appended.
    m_SelectedType = g_PipeTypeList.GetTypeCount() - 1;
    FillLists();
}

void CPipeDataBaseDlg::OnTypeProperties()
{
    CPipeType* type = CurrentType();
    if (!type) return;
    CPipeTypeDlgData values;
    values.m_Name = type->m_Name;
    values.m_n = G(type->m_n);
    // The reverse of the conversion on storing: 0.45 m is shown as 450.
    values.m_MinCover = G(type->m_MinCover * 1000.0);
    values.m_k = G(type->m_k);
    values.m_Shape = type->m_Shape;
    // With this flag set the type dialog greys both shape buttons. Boxes keep a width and a height
    // while circular sizes keep a nominal size and an internal diameter, so existing sizes would
    // lack the values that the other shape reads.
    values.m_HasSizes = type->GetSizeCount() > 0 ? 1 : 0;
    // OK without any difference in the texts counts as no change, which avoids a needless write
    // and keeps Cancel usable.
    if (DialogService().RunDialog("CPipeTypeDlg", values) != IDOK || !values.m_Changed) return;
    MarkChanged();
    type->m_Name = values.m_Name;
    type->m_n = static_cast<float>(TextToDouble(values.m_n));
    type->m_MinCover = static_cast<float>(TextToDouble(values.m_MinCover) / 1000.0);
    type->m_k = static_cast<float>(TextToDouble(values.m_k));
    type->m_Shape = values.m_Shape;
    FillLists();
}

void CPipeDataBaseDlg::OnRemoveType()
{
    CPipeType* type = CurrentType();
    if (!type) return;
    // Tested before the confirmation, so that the person is not asked about a removal that would
    // then be refused.
    if (m_Data.m_NetworkHasPipes) {
        AfxMessageBox("You can only remove pipe types from the data base if the current file contains no pipes.  You "
                      "cannot do so in this file.");
        return;
    }
    if (AfxMessageBox("Are you sure you want to delete this pipe type and all its pipes from the data base?",
                      MB_YESNO) == IDNO)
        return;
    MarkChanged();
    // The pointer must not be used after this call, since the list owned the type.
    g_PipeTypeList.RemoveType(type);
    // The first type is shown next. If the list is now empty, FillLists turns this 0 into no
    // selection.
    m_SelectedType = 0;
    FillLists();
}

void CPipeDataBaseDlg::OnAddSize()
{
    CPipeType* type = CurrentType();
    if (!type) return;
    const bool rectangular = type->m_Shape == 1;
    CPipeDataDlgData values;
    // Both size dialogs share one record type. The shape decides which form runs and, in
    // StoreSizeValues, which fields are read back.
    if (DialogService().RunDialog(rectangular ? "CRectPipeDataDlg" : "CPipeDataDlg", values) != IDOK) return;
    MarkChanged();
    auto size = std::make_unique<CPipeSize>();
    StoreSizeValues(*size, values, rectangular);
    // The pointer is passed by reference rather than moved, so whatever it still holds after a
    // refusal is freed when this function returns.
    if (!type->AppendSize(size)) {
        AfxMessageBox(Format("The data base already contains a %s pipe.  You cannot add another.",
                             values.m_NominalSize.c_str()));
        return;
    }
    RefreshSizeList();
    // The refill dropped the selection in the size list, so the last row is made current again.
    m_Sizes->setCurrentRow(m_Sizes->count() - 1);
}

void CPipeDataBaseDlg::OnSizeProperties()
{
    CPipeType* type = CurrentType();
    if (!type) return;
    const bool rectangular = type->m_Shape == 1;
    // With no size selected the row is -1, and the code counts on a null result to lead to the
    // message below.
    CPipeSize* size = type->GetSize(m_Sizes->currentRow());
    if (!size) {
        AfxMessageBox(rectangular ? "You need to select a pipe Width x Height (click on it) before you can examine its "
                                    "properties."
                                  : "You need to select a pipe nominal diameter (click on it) before you can examine "
                                    "its properties.");
        return;
    }
    CPipeDataDlgData values;
    // Only the fields of the type's own shape are filled; the others keep the record's defaults,
    // and the dialog for this shape does not show them.
    if (rectangular) {
        values.m_Width = G(size->m_Width * 1000.0);
        values.m_Height = G(size->m_Height * 1000.0);
    } else {
        values.m_NominalSize = size->m_NominalSize;
        values.m_InternalDiameter = G(size->m_InternalDiameter);
    }
    values.m_WallThickness = G(size->m_WallThickness);
    // Shown in percent, the reverse of StoreSizeValues: 0.005 appears as 0.5.
    values.m_MinSlope = G(size->m_MinSlope * 100.0);
    values.m_TrenchWidth = size->m_TrenchWidth;
    values.m_NotForDesign = size->m_ExcludedFromDesign;
    if (DialogService().RunDialog(rectangular ? "CRectPipeDataDlg" : "CPipeDataDlg", values) != IDOK ||
        !values.m_Changed)
        return;
    MarkChanged();
    StoreSizeValues(*size, values, rectangular);
}

void CPipeDataBaseDlg::OnRemoveSize()
{
    CPipeType* type = CurrentType();
    if (!type) return;
    if (m_Data.m_NetworkHasPipes) {
        AfxMessageBox("You can only remove pipes from the data base if the current file contains no pipes.  You cannot "
                      "do so in this file.");
        return;
    }
    CPipeSize* size = type->GetSize(m_Sizes->currentRow());
    if (!size) {
        AfxMessageBox("You need to select a pipe nominal diameter (click on it) before you can remove it.");
        return;
    }
    // A size goes without a confirmation, unlike a type. The pointer must not be used after this
    // call.
    type->RemoveSize(size);
    RefreshSizeList();
    MarkChanged();
}

void CPipeDataBaseDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kPipeDataBase); }

// ---------------------------------------------------------------------------------------------
// CPipeTypeDlg

CPipeTypeDlg::CPipeTypeDlg(CPipeTypeDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data), m_Opening(data)
{
    setObjectName("CPipeTypeDlg");
    setWindowTitle("Pipe Type");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddEditRow(grid, 0, "Name", 176, this), kElementNameLength);
    AddEditRow(grid, 1, "Minimum Cover (mm)", 147, this);
    AddEditRow(grid, 2, "Colebrook White k (mm)", 242, this);
    AddEditRow(grid, 3, "Manning's n", 121, this);
    auto* shapeBox = new QGroupBox("Pipe Shape", this);
    auto* shapeLayout = new QHBoxLayout(shapeBox);
    m_Shape = new QButtonGroup(this);
    auto* circular = new QRadioButton("Circular", shapeBox);
    circular->setObjectName("1327");
    auto* rectangular = new QRadioButton("Rectangular", shapeBox);
    rectangular->setObjectName("132");
    // The ids are the values of m_Shape, 0 circular and 1 rectangular, which lets accept read the
    // shape from checkedId.
    m_Shape->addButton(circular, 0);
    m_Shape->addButton(rectangular, 1);
    shapeLayout->addWidget(circular);
    shapeLayout->addWidget(rectangular);
    layout->addWidget(shapeBox);
    auto* hint = new QLabel("Hint:  If you are using the Colebrook White equation simply accept the default value for "
                            "Manning's n and vice versa.",
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    OkCancelRow(this, layout);

    SetItemText(this, 176, data.m_Name);
    SetItemText(this, 147, data.m_MinCover);
    SetItemText(this, 242, data.m_k);
    SetItemText(this, 121, data.m_n);
    (data.m_Shape == 1 ? rectangular : circular)->setChecked(true);
    // A greyed button keeps its check mark, so accept still reads the right shape for a type whose
    // shape is fixed by its sizes.
    circular->setEnabled(!data.m_HasSizes);
    rectangular->setEnabled(!data.m_HasSizes);
    ArrangeDialog(this);
}

void CPipeTypeDlg::accept()
{
    if (GetItemText(this, 176).empty()) {
        AfxMessageBox("Please specify a Name for this pipe type");
        return;
    }
    // The checks stop at the first refusal, before anything is written to m_Data. The limits are
    // in the dialog's units: a cover of 1 to 10000 mm is stored as 0.001 to 10 m.
    if (!CheckItemInRange(this, 147, "1", "10000", false)) return;
    if (!CheckItemInRange(this, 242, "0.03", "20", false)) return;
    if (!CheckItemInRange(this, 121, "0.005", "0.2", false)) return;
    m_Data.m_Name = GetItemText(this, 176);
    m_Data.m_MinCover = GetItemText(this, 147);
    m_Data.m_k = GetItemText(this, 242);
    m_Data.m_n = GetItemText(this, 121);
    m_Data.m_Shape = m_Shape->checkedId() == 1 ? 1 : 0;
    // The comparison is between texts, not numbers, so "0.30" typed over "0.3" counts as a change.
    m_Data.m_Changed = m_Data.m_Name != m_Opening.m_Name || m_Data.m_k != m_Opening.m_k || m_Data.m_n != m_Opening.m_n ||
                       m_Data.m_MinCover != m_Opening.m_MinCover || m_Data.m_Shape != m_Opening.m_Shape;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// CPipeDataDlg and CRectPipeDataDlg

CPipeDataDlg::CPipeDataDlg(CPipeDataDlgData& data, bool rectangular, QWidget* parent)
    : QDialog(parent), m_Data(data), m_Rectangular(rectangular)
{
    // One class serves two dialogs. The flag given at registration selects the fields here and
    // must select the same ones in accept, as the controls of the other shape do not exist.
    setObjectName(rectangular ? "CRectPipeDataDlg" : "CPipeDataDlg");
    if (rectangular) setWindowTitle("Pipe Data");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    if (rectangular) {
        AddEditRow(grid, row++, "Width (mm)", 179, this);
        AddEditRow(grid, row++, "Height (mm)", 106, this);
    } else {
        AddEditRow(grid, row++, "Nominal Diameter (mm)", 315, this);
        AddEditRow(grid, row++, "Internal Diameter (mm)", 146, this);
    }
    AddEditRow(grid, row++, "Wall Thickness (mm)", 147, this);
    AddEditRow(grid, row++, "Min Slope (%)", 148, this);
    AddEditRow(grid, row++, "Trench Width (mm)", 149, this);
    // The check box exists for circular pipes only, so m_NotForDesign may be used only where
    // m_Rectangular is false.
    if (!rectangular) {
        m_NotForDesign = new QCheckBox("Not available for selection in Design runs", this);
        m_NotForDesign->setObjectName("287");
        m_NotForDesign->setChecked(data.m_NotForDesign != 0);
        grid->addWidget(m_NotForDesign, row++, 0, 1, 2);
    }
    OkCancelRow(this, layout);

    if (rectangular) {
        SetItemText(this, 179, data.m_Width);
        SetItemText(this, 106, data.m_Height);
    } else {
        SetItemText(this, 315, data.m_NominalSize);
        SetItemText(this, 146, data.m_InternalDiameter);
    }
    SetItemText(this, 147, data.m_WallThickness);
    SetItemText(this, 148, data.m_MinSlope);
    SetItemText(this, 149, data.m_TrenchWidth);
    ArrangeDialog(this);
}

void CPipeDataDlg::accept()
{
    if (m_Rectangular) {
        if (!CheckItemInRange(this, 179, "10", "20000", false)) return;
        if (!CheckItemInRange(this, 106, "10", "20000", false)) return;
        if (!CheckItemInRange(this, 147, "5", "500", false)) return;
        // The trench limits are worked out from the width, so this comes after the width has
        // passed its own check. For a circular pipe the nominal diameter takes that part.
        if (!CheckTrenchWidth(this, TextToDouble(GetItemText(this, 179)))) return;
    } else {
        // This check takes a control object instead of an identifier, so the edit is looked up by
        // its object name and wrapped. The wrapper needs to last only for the call below.
        CWidgetControl nominal(findChild<QWidget*>("315"));
        if (!CheckIntegerInRange(GetItemText(this, 315), &nominal, "5", "5000", false, false)) return;
        if (!CheckItemInRange(this, 146, "5", "5000", false)) return;
        if (!CheckItemInRange(this, 147, "0", "400", true)) return;
        if (!CheckTrenchWidth(this, TextToDouble(GetItemText(this, 315)))) return;
    }
    // The last check, common to both shapes. The limits are in percent, so the stored slope lies
    // between 0.001 and 0.02.
    if (!CheckItemInRange(this, 148, "0.1", "2", true)) return;

    if (m_Rectangular) {
        m_Data.m_Width = GetItemText(this, 179);
        m_Data.m_Height = GetItemText(this, 106);
    } else {
        m_Data.m_NominalSize = GetItemText(this, 315);
        m_Data.m_InternalDiameter = GetItemText(this, 146);
        m_Data.m_NotForDesign = m_NotForDesign->isChecked() ? 1 : 0;
    }
    m_Data.m_WallThickness = GetItemText(this, 147);
    m_Data.m_MinSlope = GetItemText(this, 148);
    m_Data.m_TrenchWidth = GetItemText(this, 149);
    // Unlike in CPipeTypeDlg, OK reports a change even when no text differs, so OnSizeProperties
    // then marks the data base as changed.
    m_Data.m_Changed = 1;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

void RegisterPipeDataBaseDialogs()
{
    DialogService().RegisterDialog("CPipeDataBaseDlg", [](CDialogData& data) {
        CPipeDataBaseDlg dialog(static_cast<CPipeDataBaseDlgData&>(data), DialogParentWindow());
        // The close box gives IDCANCEL even after changes have been made, so a caller has to look
        // at m_Changed as well as at this result.
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CPipeTypeDlg", [](CDialogData& data) {
        CPipeTypeDlg dialog(static_cast<CPipeTypeDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    for (bool rectangular : {false, true}) {
        // The shape is captured by value because the function runs long after the loop variable
        // has gone. Each name thus keeps its own shape.
        DialogService().RegisterDialog(rectangular ? "CRectPipeDataDlg" : "CPipeDataDlg", [rectangular](CDialogData& data) {
            CPipeDataDlg dialog(static_cast<CPipeDataDlgData&>(data), rectangular, DialogParentWindow());
            return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
}
