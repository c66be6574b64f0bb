/*
 * Shows and edits the values of a trapezoidal or a circular channel in two modal dialogs that work
 * alike. A dialog gets a reference to the caller's data object, fills its controls from it and
 * keeps the opening texts. Leaving an invert or the slope passes control to the shared level
 * completion. OK checks the fields, then copies the texts back and sets the changed flag by
 * comparing them with the opening texts; Cancel leaves the edited texts behind. The registration
 * at the end ties each dialog to the name under which the dialog service opens it, so it has to
 * run before either name is used.
 */
#include "conveyance/ui/ChannelDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "conveyance/Globals.h"
#include "conveyance/SlopeCompletion.h"
#include "conveyance/ui/DialogParts.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picture of the trapezoidal section (control 103): the base width W, the depth D and a side
// slope of 1 vertical to X1 horizontal on the left and 1 to X2 on the right.
class CTrapezoidPicture : public QWidget {
public:
    // Disabled because it is only a drawing: it takes no mouse or keyboard input. The object name
    // is the control's number, as for the other controls here.
    explicit CTrapezoidPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName("103");
        setMinimumSize(211, 90);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(Qt::black, 2));
        const int w = width(), h = height();
        // The corners are fractions of the widget's size, so the drawing stretches with it; at 200
        // by 100 the base runs from (70, 80) to (130, 80). The shape is fixed and does not follow
        // the entered dimensions.
        const QPointF topLeft(w * 0.08, h * 0.15), bottomLeft(w * 0.35, h * 0.8);
        const QPointF bottomRight(w * 0.65, h * 0.8), topRight(w * 0.92, h * 0.15);
        painter.drawLine(topLeft, bottomLeft);
        painter.drawLine(bottomLeft, bottomRight);
        painter.drawLine(bottomRight, topRight);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawLine(QPointF(w * 0.5, h * 0.15), QPointF(w * 0.5, h * 0.8));
        painter.drawText(QPointF(w * 0.52, h * 0.5), "D");
        painter.drawText(QPointF(w * 0.48, h * 0.95), "W");
        painter.drawText(QPointF(w * 0.1, h * 0.6), "1:X1");
        painter.drawText(QPointF(w * 0.78, h * 0.6), "1:X2");
    }
};

// The stretch goes in first, so buttons added to the returned row afterwards sit at its right-hand
// end.
QHBoxLayout* ButtonRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    layout->addLayout(row);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CChannelDlg

CChannelDlg::CChannelDlg(CChannelDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CChannelDlg");
    auto* layout = new QVBoxLayout(this);
    auto* picture = new CTrapezoidPicture(this);
    layout->addWidget(picture);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    AddEditRow(grid, 0, "X1 ", 181, this, 0);
    AddEditRow(grid, 0, "X2", 182, this, 2);
    AddEditRow(grid, 1, "D (m)", 180, this, 0);
    AddEditRow(grid, 1, "W (m)", 179, this, 2);
    m_Roofed = new QCheckBox("Channel is roofed", this);
    m_Roofed->setObjectName("1249");
    grid->addWidget(m_Roofed, 2, 0, 1, 4);
    FitFieldToLength(AddEditRow(grid, 3, "Name", 143, this, 0), kElementNameLength);
    AddEditRow(grid, 4, "Length (m)", 136, this, 0);
    AddEditRow(grid, 5, "Upstream invert elev. (m)", 137, this, 0);
    AddEditRow(grid, 6, "Downstream invert elev. (m)", 138, this, 0);
    AddEditRow(grid, 7, "Slope (%)", 144, this, 0);
    AddEditRow(grid, 8, "Manning's n", 140, this, 0, 135);
    // The label carries the number given as the last argument of the row above, so it can be
    // looked up only once that row exists. It is kept because its text depends on the friction
    // mode.
    m_RoughnessLabel = findChild<QLabel*>("135");
    AddEditRow(grid, 9, "Notes", 141, this, 0);

    auto* buttons = ButtonRow(layout);
    auto* scale = AddButton(buttons, "Scale off Length", 10, this);
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, "Cancel", 2, this);
    auto* help = AddButton(buttons, "&Help", 9, this);
    connect(ok, &QPushButton::clicked, this, &CChannelDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CChannelDlg::reject);
    connect(help, &QPushButton::clicked, this, &CChannelDlg::OnHelp);
    connect(scale, &QPushButton::clicked, this, &CChannelDlg::OnScaleOffLength);
    // The fields are found by object name, so these connections must come after the rows are
    // built. Qt emits editingFinished when the user leaves the field or presses Enter, not when
    // code sets the text, so a completed value does not start another completion.
    connect(Edit(137), &QLineEdit::editingFinished, this, &CChannelDlg::OnKillFocusUpstreamLevel);
    connect(Edit(138), &QLineEdit::editingFinished, this, &CChannelDlg::OnKillFocusDownstreamLevel);
    connect(Edit(144), &QLineEdit::editingFinished, this, &CChannelDlg::OnKillFocusSlope);

    // The values as opened.
    const int ids[10] = {180, 181, 182, 179, 143, 136, 137, 138, 140, 141};
    // Entry i belongs to ids[i], and m_Opening uses the same index. The arrays in accept() must
    // keep this order too, or texts would be stored in the wrong member and compared with another
    // field's opening text.
    const std::string* texts[10] = {&data.m_Depth, &data.m_LeftSlope, &data.m_RightSlope, &data.m_BaseWidth,
                                    &data.m_Name,  &data.m_Length,    &data.m_UpstreamInvert,
                                    &data.m_DownstreamInvert, &data.m_Roughness, &data.m_Notes};
    for (int i = 0; i < 10; ++i) {
        SetItemText(this, ids[i], *texts[i]);
        m_Opening[i] = *texts[i];
    }
    m_Roofed->setChecked(data.m_Roofed != 0);
    // Kept apart from the texts so that accept() can tell whether the roof was taken off.
    m_OpeningRoofed = data.m_Roofed;
    std::string title = "Channel";
    if (data.m_Channel) data.m_Channel->AppendFromToText(title);
    setWindowTitle(QString::fromStdString(title));
    // Cleared on opening, so a cancelled dialog reports no change whatever the caller left here.
    data.m_Changed = 0;
    // Worked out from the texts as opened and also written back to the data. The slope has no
    // entry in m_Opening, so editing it alone does not mark the channel as changed; an invert
    // completed from it does.
    data.m_Slope = OpeningSlopeText(data.m_Slope, data.m_Length, data.m_UpstreamInvert, data.m_DownstreamInvert);
    SetItemText(this, 144, data.m_Slope);
    // Mode 0 takes a roughness height and mode 2 a Chezy coefficient; any other mode keeps the
    // "Manning's n" the row was created with.
    if (g_ChannelFrictionMode == 0)
        m_RoughnessLabel->setText("Roughness (mm)");
    else if (g_ChannelFrictionMode == 2)
        m_RoughnessLabel->setText("Chezy C");
    // A roof can be taken off here but not put on.
    m_Roofed->setVisible(data.m_Roofed != 0);
    ArrangeDialog(this);
}

// Gives null for a number that no line edit in this dialog carries, so callers must pass one of
// the rows created in the constructor.
QLineEdit* CChannelDlg::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

// The number is a LevelField value passed as an int; the three handlers below supply the only
// values used.
void CChannelDlg::Complete(int field) { CompleteLevelControls(this, static_cast<LevelField>(field)); }

void CChannelDlg::OnKillFocusUpstreamLevel() { Complete(static_cast<int>(LevelField::Upstream)); }
void CChannelDlg::OnKillFocusDownstreamLevel() { Complete(static_cast<int>(LevelField::Downstream)); }
void CChannelDlg::OnKillFocusSlope() { Complete(static_cast<int>(LevelField::Slope)); }

void CChannelDlg::OnScaleOffLength()
{
    if (!m_Data.m_Channel) return;
    // A negative result means there is no length to take over, and the field stays as it is.
    // Otherwise the length is written with one decimal, 123.46 as "123.5"; inverts and slope are
    // not recalculated here.
    const double length = m_Data.m_Channel->GetScaledLength();
    if (length >= 0.0) SetItemText(this, 136, Format("%.1lf", length));
}

void CChannelDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kPrismaticChannel); }

void CChannelDlg::accept()
{
    // The limits follow the same friction mode as the label: 0.01 to 0.15 in mode 1, 5 to 100 in
    // mode 2 and 0.001 to 500 otherwise.
    const std::string roughnessMin = g_ChannelFrictionMode == 1 ? "0.01" : g_ChannelFrictionMode == 2 ? "5" : "0.001";
    const std::string roughnessMax = g_ChannelFrictionMode == 1 ? "0.15" : g_ChannelFrictionMode == 2 ? "100" : "500";
    const struct {
        int id;
        const char* min;
        const char* max;
    } checks[] = {{181, "0", "99"},     {182, "0", "99"},      {180, "0.1", "99"},    {179, "0", "999"},
                  {140, nullptr, nullptr}, {137, "-100", "10000"}, {138, "-100", "10000"}};
    // A null limit stands for the roughness limits chosen above. The first field that fails ends
    // accept() with the dialog still open and m_Data not yet touched, which is why all the checks
    // come before the copying.
    for (const auto& check : checks) {
        const std::string min = check.min ? check.min : roughnessMin;
        const std::string max = check.max ? check.max : roughnessMax;
        if (!CheckItemInRange(this, check.id, min, max, false)) return;
    }
    if (!CheckItemIsNumber(this, 136) || !CheckSlopeIsNumber(this)) return;
    // Compares the slope with the length and inverts as they now stand in the controls; a refusal
    // also keeps the dialog open for correction.
    if (!AcceptSlopeAgainstLevels(GetItemText(this, 144), GetItemText(this, 136), GetItemText(this, 137),
                                  GetItemText(this, 138)))
        return;

    const int ids[10] = {180, 181, 182, 179, 143, 136, 137, 138, 140, 141};
    std::string* texts[10] = {&m_Data.m_Depth, &m_Data.m_LeftSlope, &m_Data.m_RightSlope, &m_Data.m_BaseWidth,
                              &m_Data.m_Name,  &m_Data.m_Length,    &m_Data.m_UpstreamInvert,
                              &m_Data.m_DownstreamInvert, &m_Data.m_Roughness, &m_Data.m_Notes};
    m_Data.m_Changed = 0;
    for (int i = 0; i < 10; ++i) {
        *texts[i] = GetItemText(this, ids[i]);
        // The comparison is of text, not of value: "2.0" changed to "2.00" counts as a change.
        if (*texts[i] != m_Opening[i]) m_Data.m_Changed = 1;
    }
    m_Data.m_Slope = GetItemText(this, 144);
    // For a channel that opened without a roof the box is hidden and unchecked, so this stores 0
    // again. Unticking a roofed channel turns 1 into 0 and marks the change below.
    m_Data.m_Roofed = m_Roofed->isChecked() ? 1 : 0;
    if (m_Data.m_Roofed != m_OpeningRoofed) m_Data.m_Changed = 1;
    // The base class closes the dialog and makes exec() return Accepted, so the data must be
    // complete by this point.
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// CCircChannelDlg

CCircChannelDlg::CCircChannelDlg(CCircChannelDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CCircChannelDlg");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddEditRow(grid, 0, "Name", 143, this), kElementNameLength);
    AddEditRow(grid, 1, "Length (m)", 136, this);
    AddEditRow(grid, 2, "Internal Diameter (mm)", 139, this);
    AddEditRow(grid, 3, "Manning's n", 140, this);
    AddEditRow(grid, 4, "Upstream invert elev. (m)", 137, this);
    AddEditRow(grid, 5, "Downstream invert elev. (m)", 138, this);
    AddEditRow(grid, 6, "Slope (%)", 144, this);
    AddEditRow(grid, 7, "Notes", 141, this);
    auto* buttons = ButtonRow(layout);
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, "Cancel", 2, this);
    AddButton(buttons, "&Help", 57670, this);   // no help page of its own
    connect(ok, &QPushButton::clicked, this, &CCircChannelDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCircChannelDlg::reject);
    connect(Edit(137), &QLineEdit::editingFinished, this, &CCircChannelDlg::OnKillFocusUpstreamLevel);
    connect(Edit(138), &QLineEdit::editingFinished, this, &CCircChannelDlg::OnKillFocusDownstreamLevel);
    connect(Edit(144), &QLineEdit::editingFinished, this, &CCircChannelDlg::OnKillFocusSlope);

    const int ids[7] = {139, 143, 136, 137, 138, 140, 141};
    // Same pairing as in the trapezoidal dialog: ids, texts and m_Opening share one index, and
    // accept() repeats the order.
    const std::string* texts[7] = {&data.m_Diameter, &data.m_Name, &data.m_Length, &data.m_UpstreamInvert,
                                   &data.m_DownstreamInvert, &data.m_ManningN, &data.m_Notes};
    for (int i = 0; i < 7; ++i) {
        SetItemText(this, ids[i], *texts[i]);
        m_Opening[i] = *texts[i];
    }
    std::string title = "Circular Channel";
    if (data.m_Channel) data.m_Channel->AppendFromToText(title);
    setWindowTitle(QString::fromStdString(title));
    data.m_Changed = 0;
    data.m_Slope = OpeningSlopeText(data.m_Slope, data.m_Length, data.m_UpstreamInvert, data.m_DownstreamInvert);
    SetItemText(this, 144, data.m_Slope);
    ArrangeDialog(this);
}

QLineEdit* CCircChannelDlg::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

void CCircChannelDlg::Complete(int field) { CompleteLevelControls(this, static_cast<LevelField>(field)); }

void CCircChannelDlg::OnKillFocusUpstreamLevel() { Complete(static_cast<int>(LevelField::Upstream)); }
void CCircChannelDlg::OnKillFocusDownstreamLevel() { Complete(static_cast<int>(LevelField::Downstream)); }
void CCircChannelDlg::OnKillFocusSlope() { Complete(static_cast<int>(LevelField::Slope)); }

void CCircChannelDlg::accept()
{
    // The diameter limits are in mm, so 100 to 15000 is 0.1 m to 15 m.
    if (!CheckItemInRange(this, 139, "100", "15000", false)) return;
    // These limits are fixed: this dialog takes Manning's n whatever g_ChannelFrictionMode says.
    if (!CheckItemInRange(this, 140, "0.01", "0.15", false)) return;
    if (!AcceptSlopeAgainstLevels(GetItemText(this, 144), GetItemText(this, 136), GetItemText(this, 137),
                                  GetItemText(this, 138)))
        return;
    const int ids[7] = {139, 143, 136, 137, 138, 140, 141};
    std::string* texts[7] = {&m_Data.m_Diameter, &m_Data.m_Name, &m_Data.m_Length, &m_Data.m_UpstreamInvert,
                             &m_Data.m_DownstreamInvert, &m_Data.m_ManningN, &m_Data.m_Notes};
    // Starts from 0 so that only a text differing from its opening value sets the flag.
    m_Data.m_Changed = 0;
    for (int i = 0; i < 7; ++i) {
        *texts[i] = GetItemText(this, ids[i]);
        if (*texts[i] != m_Opening[i]) m_Data.m_Changed = 1;
    }
    m_Data.m_Slope = GetItemText(this, 144);
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

void RegisterChannelDialogs()
{
    // The cast is not checked at run time, so whoever opens "CChannelDlg" must pass a
    // CChannelDlgData. The dialog lives only for this call and writes straight into the caller's
    // object; exec() blocks until it closes, and anything but acceptance is reported as IDCANCEL.
    DialogService().RegisterDialog("CChannelDlg", [](CDialogData& data) {
        CChannelDlg dialog(static_cast<CChannelDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // Here the object passed must be a CCircChannelDlgData; the result is reported in the same
    // way.
    DialogService().RegisterDialog("CCircChannelDlg", [](CDialogData& data) {
        CCircChannelDlg dialog(static_cast<CCircChannelDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
