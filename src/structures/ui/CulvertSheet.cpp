/*
 * Builds the culvert's tabbed dialog, with one page for the conduits and one for the flow over the
 * road. The conduit page is filled in the sheet's constructor, while the overtopping page is
 * activated each time it is shown. Choosing a shape changes what the size box means, so its label,
 * its content and its limits all follow the shape. Leaving a page or pressing OK runs that page's
 * OnKillActive, and false keeps the dialog where it is. Edits raise a changed flag in the shared
 * data, but only once the page has finished loading.
 */
#include "structures/ui/CulvertSheet.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "overflow/ui/OverflowRouteSheet.h"
#include "platform/Services.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kHelpPage = HelpPage::kCulvert;

void OpenCulvertHelp() { HelpService().OpenHelpPage(kHelpPage); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// "Culvert Data"

CCulvertDlg::CCulvertDlg(CCulvertSheetData& data, QWidget* parent) : QWidget(parent), m_Data(data)
{
    setObjectName("10040");
    setWindowTitle("Culvert Data");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right);

    auto* names = new QGridLayout;
    left->addLayout(names);
    AddLabelledEdit(names, 0, "Name", kIdName)->setMaxLength(40);
    left->addWidget(NewLabel(this, "Notes"));
    QPlainTextEdit* notes = NewMultiEdit(this, kIdNotes);
    left->addWidget(notes);

    QGroupBox* shape = NewGroup(this, "Conduit Shape", kIdShapeGroup);
    auto* shapeLayout = new QVBoxLayout(shape);
    // The button indices are the shapes: 0 the older "Submerged pipe", 1 circular, 2 rectangular.
    QButtonGroup* shapes = NewRadioGroup(
        shape, {{"Submerged pipe", kIdSubmerged}, {"Circular", kIdCircular}, {"Rectangular", kIdRectangular}},
        shapeLayout);
    // The older form is no longer offered: its button stays off the page.
    RadioOf(shapes, 0)->hide();
    connect(shapes, &QButtonGroup::idClicked, this, [this](int index) { OnShape(index); });
    right->addWidget(shape);

    auto* fields = new QGridLayout;
    right->addLayout(fields);
    AddLabelledEdit(fields, 0, "No. of conduits", kIdConduits, kIdConduitsLabel);
    AddLabelledEdit(fields, 1, "Dia. (mm)", kIdSize, kIdSizeLabel);
    AddLabelledEdit(fields, 2, "Height (m)", kIdHeight, kIdHeightLabel);
    AddLabelledEdit(fields, 3, "Conduit length (m)", kIdLength, kIdLengthLabel);
    AddLabelledEdit(fields, 4, "Kentry + Kbends", kIdEntryLoss, kIdEntryLossLabel);
    AddLabelledEdit(fields, 5, "Roughness (mm)", kIdRoughness, kIdRoughnessLabel);
    AddLabelledEdit(fields, 6, "Threshold elev (m)", kIdInvert, kIdInvertLabel);
    AddLabelledEdit(fields, 7, "Slope (%)", kIdSlope, kIdSlopeLabel);
    const char* const roughnessLabels[] = {"Roughness (mm)", "Manning n", "Chezy C"};
    // The clamp keeps the index inside the three labels: a formula of 5 would show "Chezy C" and
    // -1 "Roughness (mm)".
    SetItemText(this, kIdRoughnessLabel, roughnessLabels[std::clamp(data.m_FrictionFormula, 0, 2)]);

    auto* buttons = new QHBoxLayout;
    right->addLayout(buttons);
    QPushButton* help = NewButton(this, "Help", kIdHelp);
    QPushButton* hint = NewButton(this, "Hint", kIdHint);
    buttons->addWidget(help);
    buttons->addWidget(hint);
    right->addStretch();
    connect(help, &QPushButton::clicked, this, OpenCulvertHelp);
    connect(hint, &QPushButton::clicked, this, OpenCulvertHelp);

    // textEdited is sent for typing but not for setText, so filling the boxes by code does not
    // count as a change.
    for (int id : {kIdName, kIdConduits, kIdSize, kIdHeight, kIdLength, kIdEntryLoss, kIdRoughness, kIdInvert, kIdSlope})
        connect(qobject_cast<QLineEdit*>(DialogItem(this, id)), &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    // textChanged, unlike textEdited, is also sent when code sets the notes, so the flag is tested
    // to ignore the loading in OnInitDialog.
    connect(notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_Initialised) MarkChanged();
    });
}

// Moves everything but the number of conduits. That goes through ExchangeInt in the callers,
// because it can fail on leaving the page and its result has to be tested.
void CCulvertDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdName, m_Data.m_Name);
    ExchangeText(&dx, kIdNotes, m_Data.m_Comments);
    ExchangeText(&dx, kIdSize, m_Data.m_Size);
    ExchangeText(&dx, kIdHeight, m_Data.m_Height);
    ExchangeText(&dx, kIdLength, m_Data.m_Length);
    ExchangeText(&dx, kIdEntryLoss, m_Data.m_EntryLoss);
    ExchangeText(&dx, kIdRoughness, m_Data.m_Roughness);
    ExchangeText(&dx, kIdInvert, m_Data.m_Invert);
    ExchangeText(&dx, kIdSlope, m_Data.m_Slope);
    // The position in the list is the stored shape, not the id order: circular (1094) comes before
    // rectangular (1093) and so gives 1.
    ExchangeRadio(&dx, {kIdSubmerged, kIdCircular, kIdRectangular}, m_Data.m_Shape);
}

void CCulvertDlg::OnInitDialog()
{
    // Lowered while the controls are filled, so that a second call on the same page does not mark
    // it changed either.
    m_Initialised = false;
    Exchange(false);
    CDataExchange dx{false, this};
    ExchangeInt(&dx, kIdConduits, m_Data.m_Barrels);
    ShowForShape(m_Data.m_Shape);
    m_Initialised = true;
}

// A box has a width and a height, a pipe only a diameter. The same size box serves for both, with
// its label switched between metres and millimetres.
void CCulvertDlg::ShowForShape(int shape)
{
    const bool box = shape == CDetentionBasin::kOutletRectangularCulvert;
    SetItemText(this, kIdSizeLabel, box ? "Width (m)" : "Dia. (mm)");
    ShowItem(this, kIdHeight, box);
    ShowItem(this, kIdHeightLabel, box);
}

void CCulvertDlg::OnShape(int shape)
{
    m_Data.m_Shape = shape;
    // The old number would be read in the wrong unit: a 900 mm diameter would turn into a width of
    // 900 m. The box is emptied so that a new value has to be typed.
    SetItemText(this, kIdSize, "");
    if (shape == CDetentionBasin::kOutletRectangularCulvert) SetItemText(this, kIdHeight, "");
    ShowForShape(shape);
    MarkChanged();
}

void CCulvertDlg::MarkChanged()
{
    if (m_Initialised) m_Data.m_CulvertPageChanged = 1;
}

// The data take the entries before they are checked. The size limits follow the unit in use, 100
// to 5000 for a diameter in millimetres and 0.1 to 10 for a width in metres, and both shapes then
// share the test of the loss coefficient.
bool CCulvertDlg::OnKillActive()
{
    CDataExchange dx{true, this};
    Exchange(true);
    if (!ExchangeInt(&dx, kIdConduits, m_Data.m_Barrels)) return false;
    if (m_Data.m_Shape == CDetentionBasin::kOutletCircularCulvert) {
        if (!CheckItemInRange(this, kIdSize, "100", "5000")) return false;
    } else if (m_Data.m_Shape == CDetentionBasin::kOutletRectangularCulvert) {
        if (!CheckItemInRange(this, kIdSize, "0.1", "10")) return false;
    } else {
        // The older submerged form is accepted without a test of size or entry loss.
        return true;
    }
    return CheckItemInRange(this, kIdEntryLoss, "0", "10");
}

// ---------------------------------------------------------------------------------------------
// The sheet

CCulvertSheet::CCulvertSheet(CCulvertSheetData& data, QWidget* parent)
    : CPageSheet("Culvert", OpenCulvertHelp, parent)
{
    setObjectName("CCulvertSheet");
    m_Culvert = new CCulvertDlg(data, this);
    m_Overtopping = new COflowDlgEx(data.m_Overtopping, nullptr, this);
    Tabs()->addTab(m_Culvert, "Culvert Data");
    Tabs()->addTab(m_Overtopping, "Overtopping Details");
    m_Culvert->OnInitDialog();
    // Opens on the page the data ask for: 1 is the overtopping page, any other value the conduit
    // page.
    ShowPageUnchecked(data.m_StartPage == 1 ? static_cast<QWidget*>(m_Overtopping) : m_Culvert);
    ArrangeDialog(this);
}

int CCulvertSheet::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

bool CCulvertSheet::LeavePage(QWidget* page)
{
    if (page == m_Culvert) return m_Culvert->OnKillActive();
    if (page == m_Overtopping) return m_Overtopping->OnKillActive();
    return true;
}

// The overtopping page is not set up in the constructor, so it is activated here when it comes to
// the front.
void CCulvertSheet::OnPageShown(QWidget* page)
{
    if (page == m_Overtopping) m_Overtopping->Activate();
}

void CCulvertSheet::accept()
{
    // The page shown only: another one was checked when it was left.
    if (!LeavePage(CurrentPage() ? CurrentPage() : m_Culvert)) return;
    QDialog::accept();
}

// The handler builds the sheet for a single call and returns IDOK or IDCANCEL. The caller must
// pass a CCulvertSheetData, as the cast is not checked.
void RegisterCulvertSheet()
{
    DialogService().RegisterDialog("CCulvertSheet", [](CDialogData& data) {
        CCulvertSheet sheet(static_cast<CCulvertSheetData&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
}
