/*
 * Edits a channel described by cross sections: its name, length and invert levels, and a list of
 * sections of which one is on screen at a time beside a plot of its ground line. Section data has
 * three stages: the controls, the text columns m_X and m_RL behind the scrolling point table, and
 * the CCrossSection in m_Data. ReadFields takes the visible table rows into the columns,
 * StoreSection converts columns and fields into the displayed section, and LoadSection goes the
 * other way. Scrolling, adding and closing call ReadFields, StoreSection and ValidateSection in
 * that order before moving on. Fields of the whole channel reach m_Data only in accept, after the
 * checks.
 */
#include "conveyance/ui/RiverDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "app/TextRoutines.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/Globals.h"
#include "conveyance/ui/DialogParts.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Capacity of the point table. The constructor sizes m_X and m_RL to it and they keep that size,
// so unused rows are empty texts, not missing elements.
constexpr int kRows = 99;
constexpr int kVisibleRows = 8;

// An empty text counts as blank too, because the search then finds nothing. Only spaces and tabs
// are looked past.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

double Number(const std::string& text) { return TextToDouble(text); }

// The n texts of the roughness set that the cross-section friction mode chooses; null for another
// mode.
std::array<std::string*, 3> RoughnessSet(CCrossSection& section)
{
    // The order left overbank, main channel, right overbank matches controls 1133 to 1135. The
    // pointers lead into the section itself, so they must not outlive it. Either all three are set
    // or all are null, which is why callers test only the first.
    switch (g_CrossSectionFrictionMode) {
    case 0: return {&section.m_LOBn0, &section.m_MainN0, &section.m_ROBn0};
    case 1: return {&section.m_LOBn, &section.m_MainN, &section.m_ROBn};
    case 2: return {&section.m_LOBn2, &section.m_MainN2, &section.m_ROBn2};
    default: return {nullptr, nullptr, nullptr};
    }
}

// The plot of the shown section (control 103).
class CSectionPlot : public QWidget {
public:
    explicit CSectionPlot(CRiverDlg* dialog) : QWidget(dialog), m_Dialog(dialog)
    {
        setObjectName("103");
        setMinimumSize(260, 200);
    }

protected:
    // Draws from the dialog's texts and not from the stored section, so a section that
    // StoreSection refuses is still plotted as typed. Points are taken up to the first blank RL;
    // with fewer than three of them only the white background appears.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        std::vector<float> x, rl;
        const auto& xs = m_Dialog->XTexts();
        const auto& rls = m_Dialog->RLTexts();
        for (std::size_t i = 0; i < rls.size() && !Blank(rls[i]); ++i) {
            x.push_back(static_cast<float>(Number(xs[i])));
            rl.push_back(static_cast<float>(Number(rls[i])));
        }
        if (x.size() <= 2) return;
        // A logical window of 1310 × 1350 units, the origin at (250, 1100) from the top left, y upwards.
        const double sx = width() / 1310.0, sy = height() / 1350.0;
        // Inside the frame u and v run from 0 to 1000. The corner at(1000, 1000) lies 1250 of 1310
        // units from the left and 100 of 1350 from the top; the margins to the left and below hold
        // the axis texts.
        const auto at = [&](double u, double v) { return QPointF((250.0 + u) * sx, (1100.0 - v) * sy); };
        float xMax = 0, xMin = 0, xStep = 0, yMax = 0, yMin = 0, yStep = 0;
        // Doubles the step to halve the number of labels, then extends the axis if it no longer
        // ends on a label. For 0 to 5 with step 1 the step becomes 2, which gives 2.5 intervals,
        // so max grows by 1 to 6 and three whole intervals result. The added 0.01 keeps a count
        // such as 2.9999 from being taken for a fraction of 0.9999.
        const auto scale = [](float& max, float& min, float& step, const std::vector<float>& values) {
            ComputeAxisScale(max, min, step, values.data(), static_cast<int>(values.size()), -999999.0f, 999999.0f);
            step *= 2.0f;
            const double intervals = (max - min) / step + 0.01;
            if (intervals - std::floor(intervals) > 0.4) max += step / 2.0f;
        };
        scale(xMax, xMin, xStep, x);
        scale(yMax, yMin, yStep, rl);
        // The conversions below divide by these ranges, and a step of zero would keep the label
        // loops from ending.
        if (xMax - xMin <= 0.0f || yMax - yMin <= 0.0f || xStep <= 0.0f || yStep <= 0.0f) return;
        const auto u = [&](double value) { return (value - xMin) / (xMax - xMin) * 1000.0; };
        const auto v = [&](double value) { return (value - yMin) / (yMax - yMin) * 1000.0; };
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRectF(at(0, 1000), at(1000, 0)));
        QFont font("Arial");
        // Text scales with the height of the widget but stays readable when it is small: at 270
        // pixels sy is 0.2 and the labels are 16 pixels high, and below 6 pixels the size is held.
        font.setPixelSize(std::max(6, static_cast<int>(80 * sy)));
        painter.setFont(font);
        // The hundredth of a step added to the limit keeps the last label when repeated float
        // additions overshoot xMax slightly.
        for (float t = xMin; t <= xMax + xStep * 0.01f; t += xStep)
            painter.drawText(at(u(t) - 40, -90), QString::fromStdString(Format("%G", t)));
        for (float t = yMin; t <= yMax + yStep * 0.01f; t += yStep)
            painter.drawText(at(-230, v(t) - 30), QString::fromStdString(Format("%G", t)));
        font.setPixelSize(std::max(7, static_cast<int>(100 * sy)));
        painter.setFont(font);
        painter.drawText(at(440, -180), "X ( m)");
        painter.save();
        painter.translate(at(-200, 400));
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), "RL ( m)");
        painter.restore();
        painter.setPen(QPen(Qt::black, std::max(1.0, 8 * sx)));
        for (std::size_t i = 1; i < x.size(); ++i)
            painter.drawLine(at(u(x[i - 1]), v(rl[i - 1])), at(u(x[i]), v(rl[i])));
        painter.setPen(QPen(Qt::black, std::max(1.0, 4 * sx), Qt::DotLine));
        // The bank positions come straight from their fields, so a dotted line follows the typed
        // value without the section being stored first.
        for (int id : {1137, 1138}) {
            const std::string bank = GetItemText(m_Dialog, id);
            if (Blank(bank)) continue;
            const double b = Number(bank);
            for (std::size_t i = 1; i < x.size(); ++i) {
                // A positive product means that the bank lies outside this segment, whichever way
                // X runs. Vertical segments are passed over because the interpolation would divide
                // by zero.
                if ((b - x[i - 1]) * (b - x[i]) > 0.0 || x[i] == x[i - 1]) continue;
                // Ground level at the bank by linear interpolation. Between (0, 10) and (4, 8) a
                // bank at X = 1 gives 10 - 2 * 1 / 4 = 9.5, and the line rises from there to the
                // top of the frame. Only the first segment that contains the bank is used.
                const double ground = rl[i - 1] + (rl[i] - rl[i - 1]) * (b - x[i - 1]) / (x[i] - x[i - 1]);
                painter.drawLine(at(u(b), v(ground)), at(u(b), 1000));
                break;
            }
        }
    }

private:
    CRiverDlg* m_Dialog;
};

} // namespace

// Builds the controls, connects them, binds the point table to its columns and then shows the
// first section. The order matters at the end: LoadSection already uses the table, so the binding
// has to come before it. Controls carry their number as object name, and the numbers are how the
// rest of the dialog finds them.
CRiverDlg::CRiverDlg(CRiverDlgData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_X(kRows), m_RL(kRows), m_Points(kVisibleRows, 2, 203, 215)
{
    setObjectName("CRiverDlg");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* top = new QGridLayout;
    left->addLayout(top);
    FitFieldToLength(AddEditRow(top, 0, "Name", 145, this), kElementNameLength);
    AddEditRow(top, 1, "Total length (m) from upstream node to downstream node", 136, this);
    m_Roofed = NewCheck(this, "Channel is roofed", 1249);
    top->addWidget(m_Roofed, 2, 0, 1, 2);

    auto* navigation = new QHBoxLayout;
    left->addLayout(navigation);
    navigation->addWidget(NewLabel(this, "Data for Cross Section No.", 1468));
    auto* number = NewEdit(this, 137);
    number->setReadOnly(true);
    navigation->addWidget(number);
    navigation->addWidget(NewLabel(this, "of", 1469));
    auto* count = NewEdit(this, 138);
    count->setReadOnly(true);
    navigation->addWidget(count);
    m_Sections = new QScrollBar(Qt::Vertical, this);
    m_Sections->setObjectName("1089");
    m_Sections->setFixedHeight(40);
    navigation->addWidget(m_Sections);

    auto* values = new QGridLayout;
    left->addLayout(values);
    values->addWidget(NewLabel(this, "Mannings n Values"), 0, 1);
    values->addWidget(NewLabel(this, "Distance from Upstream Node (m)", 1545), 0, 2);
    const char* rows[3] = {"LOB", "Channel", "ROB"};
    // Each row takes the next number in both series: 1133 and 1074 for LOB, 1134 and 1075 for the
    // channel, 1135 and 1076 for ROB. ValidateSection, LoadSection and StoreSection depend on this
    // pairing.
    for (int i = 0; i < 3; ++i) {
        values->addWidget(NewLabel(this, rows[i]), i + 1, 0);
        values->addWidget(NewEdit(this, 1133 + i), i + 1, 1);
        values->addWidget(NewEdit(this, 1074 + i), i + 1, 2);
    }
    auto* bank = NewGroup(this, "Main Channel");
    auto* bankGrid = new QGridLayout(bank);
    AddEditRow(bankGrid, 0, "Left bank X coordinate", 1137, this);
    AddEditRow(bankGrid, 1, "Right bank X coordinate", 1138, this);
    left->addWidget(bank);
    auto* coefficients = new QGridLayout;
    left->addLayout(coefficients);
    AddEditRow(coefficients, 0, "Contraction coefficient", 1083, this);
    AddEditRow(coefficients, 1, "Expansion coefficient", 1084, this);

    auto* longSection = NewGroup(this, "Long Section Data");
    auto* longGrid = new QGridLayout(longSection);
    AddEditRow(longGrid, 0, "Upstream IL (m)", 1036, this);
    AddEditRow(longGrid, 1, "Downstream IL (m)", 1037, this);
    AddEditRow(longGrid, 2, "Most representative \ncross section is No.", 1038, this, 0, 1472);
    left->addWidget(longSection);
    left->addWidget(NewLabel(this,
                             "Note: A single representative cross section will be used in the Lite and Full Unsteady "
                             "hydraulic models.  It will be adjusted up or down to match the Upstream and Downstream "
                             "ILs specified here.",
                             1471));
    left->addWidget(NewLabel(this, "The total contraction and expansion coefficients for all cross sections will be used.",
                             1474));

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* pointsBox = NewGroup(this, "Cross-Section Coordinates");
    auto* pointsGrid = new QGridLayout(pointsBox);
    pointsGrid->addWidget(new QLabel("X (m)", pointsBox), 0, 1);
    pointsGrid->addWidget(new QLabel("RL (m)", pointsBox), 0, 2);
    // Row labels use 1066 to 1073, X fields 203 to 210 and RL fields 215 to 222. A ninth row would
    // give its label number 1074, which is already the LOB distance.
    for (int i = 0; i < kVisibleRows; ++i) {
        pointsGrid->addWidget(NewLabel(this, QString(), 1066 + i), i + 1, 0);
        pointsGrid->addWidget(NewEdit(this, 203 + i), i + 1, 1);
        pointsGrid->addWidget(NewEdit(this, 215 + i), i + 1, 2);
    }
    auto* pointBar = new QScrollBar(Qt::Vertical, this);
    pointBar->setObjectName("1065");
    pointsGrid->addWidget(pointBar, 1, 3, kVisibleRows, 1);
    right->addWidget(pointsBox);
    m_Plot = new CSectionPlot(this);
    right->addWidget(m_Plot, 1);

    auto* sectionButtons = new QHBoxLayout;
    right->addLayout(sectionButtons);
    auto* add = AddButton(sectionButtons, "Add XSection", 1086, this);
    m_CopyPoints = AddButton(sectionButtons, "Copy XSect xy", 1087, this);
    auto* remove = AddButton(sectionButtons, "Delete XSection", 1088, this);
    auto* paste = AddButton(sectionButtons, "Paste XSect", 1326, this);
    auto* buttons = new QHBoxLayout;
    right->addLayout(buttons);
    auto* scale = AddButton(buttons, "Scale off Length", 10, this);
    buttons->addStretch();
    auto* ok = AddButton(buttons, "Save and Close", 1, this);
    ok->setDefault(true);
    m_Cancel = AddButton(buttons, "Cancel", 2, this);
    auto* help = AddButton(buttons, "Help", 9, this);

    connect(ok, &QPushButton::clicked, this, &CRiverDlg::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &CRiverDlg::reject);
    connect(help, &QPushButton::clicked, this, &CRiverDlg::OnHelp);
    connect(scale, &QPushButton::clicked, this, &CRiverDlg::OnScaleOffLength);
    connect(add, &QPushButton::clicked, this, &CRiverDlg::OnAddSection);
    connect(m_CopyPoints, &QPushButton::clicked, this, &CRiverDlg::OnCopySectionPoints);
    connect(remove, &QPushButton::clicked, this, &CRiverDlg::OnDeleteSection);
    connect(paste, &QPushButton::clicked, this, &CRiverDlg::OnPasteSection);
    // Only the arrow steps change the section. OnSectionScroll may refuse the step, and ShowFields
    // then sets the bar back to the section that is really displayed.
    connect(m_Sections, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub) OnSectionScroll(-1);
        if (action == QAbstractSlider::SliderSingleStepAdd) OnSectionScroll(1);
    });
    // textEdited is emitted for typing but not when the program sets a text, so loading a section
    // does not count as a change. Code that sets these fields on the user's behalf has to raise
    // m_Changed itself.
    for (int id : {145, 136, 1074, 1133, 1075, 1134, 1076, 1135, 1083, 1084, 1137, 1138})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::textEdited, this, [this] { m_Data.m_Changed = 1; });
    for (int id : {1137, 1138})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::editingFinished, this, &CRiverDlg::OnKillFocusBank);
    for (int i = 0; i < kVisibleRows; ++i)
        for (int id : {203 + i, 215 + i})
            connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::editingFinished, this,
                    &CRiverDlg::OnKillFocusPoint);
    // The point table: before it scrolls, its rows are saved and the empty ones moved to the end.
    connect(pointBar, &QScrollBar::actionTriggered, this, [this](int) {
        // Saving has to come first: compacting or redrawing before it would lose what was just
        // typed in the visible rows.
        if (m_Points.ExchangeVisibleRows(true)) m_Data.m_Changed = 1;
        m_Points.RemoveEmptyRows();
        m_Points.ExchangeVisibleRows(false);
    });
    // The table works directly on m_X and m_RL. Code that writes to these vectors must call
    // ExchangeVisibleRows(false) afterwards, or the screen keeps the former texts.
    m_Points.m_pDialog = this;
    m_Points.m_TotalRows = kRows;
    m_Points.m_FirstRowNumberControl = 1066;
    m_Points.m_ScrollBar = 1065;
    m_Points.m_ColumnTexts[0] = &m_X;
    m_Points.m_ColumnTexts[1] = &m_RL;

    // Opening.
    if (m_Data.m_Sections.empty()) m_Data.m_Sections.push_back(std::make_unique<CCrossSection>());
    // Cleared before the fields are filled; from here on the flag is only ever raised.
    m_Data.m_Changed = 0;
    // The opening values serve the comparison in accept, which finds changes in fields that have
    // no edit signal connected.
    m_InitialRoofed = data.m_Roofed;
    m_InitialLength = data.m_Length;
    SetItemText(this, 145, data.m_Name);
    SetItemText(this, 136, data.m_Length);
    m_Roofed->setChecked(data.m_Roofed != 0);
    SetItemText(this, 1036, data.m_UpstreamInvert);
    SetItemText(this, 1037, data.m_DownstreamInvert);
    SetItemText(this, 1038, data.m_RepresentativeSection);
    LoadSection(0);
    m_Points.InitScrollBar();
    m_Points.Attach();
    // A roof can be taken off here but not put on.
    m_Roofed->setVisible(data.m_Roofed != 0);
    // Without this layout the user works on the first section alone: adding, deleting, stepping
    // and the distances disappear. ValidateSection leaves out the distance checks while those
    // fields are hidden.
    if (!data.m_BasicModelLayout) {
        for (int id : {1086, 1088, 1074, 1075, 1076, 1545, 1468, 1469, 137, 138, 1089}) ShowItem(this, id, false);
    }
    // With a single section there is no choice of a representative one. OnAddSection brings these
    // controls back, and accept enters 1 if the field is blank.
    if (data.m_Sections.size() <= 1)
        for (int id : {1472, 1038, 1474}) ShowItem(this, id, false);
    m_InitialUpstream = data.m_UpstreamInvert;
    m_InitialDownstream = data.m_DownstreamInvert;
    m_InitialRepresentative = data.m_RepresentativeSection;
    ShowFields();
    ArrangeDialog(this);
}

// Needs m_Displayed to be a valid index, which holds because the list never becomes empty: the
// constructor adds a section if there is none and OnDeleteSection clears the last one instead of
// removing it. The reference survives additions to the list, as the sections are held by pointer,
// but not the deletion of its section.
CCrossSection& CRiverDlg::Displayed() const { return *m_Data.m_Sections[static_cast<std::size_t>(m_Displayed)]; }

// Covers the point table only. The other fields have no intermediate copy; StoreSection reads them
// directly from the controls.
void CRiverDlg::ReadFields()
{
    if (m_Points.ExchangeVisibleRows(true)) m_Data.m_Changed = 1;
}

// Brings the counter, the copy button, the section bar, the table and the plot in line with
// m_Displayed and the columns. It does not reload the section's own fields; that is LoadSection's
// part.
void CRiverDlg::ShowFields()
{
    const int count = static_cast<int>(m_Data.m_Sections.size());
    SetItemText(this, 137, Format("%d", m_Displayed + 1));
    SetItemText(this, 138, Format("%d", count));
    // Copying is offered only on the last section, and only if another precedes it. The index of
    // the displayed section equals the number of its predecessor as the user counts: on the third
    // section m_Displayed is 2 and the button reads "Copy XSect 2".
    const bool copyShown = count >= 2 && m_Displayed == count - 1;
    m_CopyPoints->setVisible(copyShown);
    if (copyShown) m_CopyPoints->setText(QString::fromStdString(Format("Copy XSect %d", m_Displayed)));
    {
        const QSignalBlocker block(m_Sections);
        // The range keeps at least one step, so with a single section the bar still has travel. A
        // step there ends in OnSectionScroll's end-of-list branch, which puts the bar back to 0.
        m_Sections->setRange(0, std::max(count - 1, 1));
        m_Sections->setValue(m_Displayed);
    }
    m_Points.ExchangeVisibleRows(false);
    m_Plot->update();
}

// Fills the fields and columns from a section but leaves m_Displayed alone. OnCopySectionPoints
// relies on this to show one section's values while another stays the target of StoreSection.
// Callers that move to a section set m_Displayed themselves.
void CRiverDlg::LoadSection(int index)
{
    CCrossSection& section = *m_Data.m_Sections[static_cast<std::size_t>(index)];
    // The flag gives the direction: false writes to the controls here, true reads from them in
    // StoreSection.
    CDataExchange show{false, this};
    ExchangeFloatText(&show, 1083, section.m_ContractionCoef);
    ExchangeFloatText(&show, 1084, section.m_ExpansionCoef);
    SetItemText(this, 1137, section.m_LeftBankX);
    SetItemText(this, 1138, section.m_RightBankX);
    SetItemText(this, 1074, section.m_LOBDistance);
    SetItemText(this, 1075, section.m_ChannelDistance);
    SetItemText(this, 1076, section.m_ROBDistance);
    const auto set = RoughnessSet(section);
    if (set[0]) {
        SetItemText(this, 1133, *set[0]);
        SetItemText(this, 1134, *set[1]);
        SetItemText(this, 1135, *set[2]);
    }
    const int points = std::min(section.GetPointCount(), kRows);
    // Runs over all rows, not just the filled ones, so that no points of the section shown before
    // remain below a shorter one. %g keeps six significant digits: 1234.567 appears as 1234.57.
    for (int i = 0; i < kRows; ++i) {
        m_X[static_cast<std::size_t>(i)] = i < points ? Format("%g", section.m_UserX[i]).substr(0, 18) : std::string();
        m_RL[static_cast<std::size_t>(i)] = i < points ? Format("%g", section.m_UserRL[i]).substr(0, 18) : std::string();
    }
    // The table goes back to its first row before it is drawn, as the former scroll position
    // belonged to another section.
    m_Points.m_TopRow = 0;
    m_Points.m_PreviousTopRow = 0;
    m_Points.m_FilledRows = points;
    m_Points.ExchangeVisibleRows(false);
    m_Points.InitScrollBar();
}

// Counts by RL alone, so a row with a level but no X is included and ValidateSection reports it.
// Callers take that many rows from the top, which fits only while no empty row lies between filled
// ones.
int CRiverDlg::FilledRowCount() const
{
    return static_cast<int>(std::count_if(m_RL.begin(), m_RL.end(), [](const std::string& t) { return !Blank(t); }));
}

// Converts the columns and fields into the displayed section and returns false if they do not make
// one. With complain false, the cell check is left out and too few points are passed over
// silently, as suits calls made while the user is still typing; the first-point message appears in
// both modes. ReadFields must have run before, or the latest typing in the table is missed.
bool CRiverDlg::StoreSection(bool complain)
{
    if (complain && !m_Points.CheckCellsAreNumbers()) return false;
    const int filled = FilledRowCount();
    if (filled < 3) {
        // Cancel is hidden after a deletion, so the advice changes to the way out that remains.
        // isHidden tells whether the button itself was hidden, regardless of whether the dialog is
        // on screen yet.
        if (complain)
            AfxMessageBox(!m_Cancel->isHidden() ? "Please enter more cross section data, or click Cancel to exit."
                                                : "Please complete this cross section's data, or click Delete XSection.");
        return false;
    }
    // Written as a negation so that equal levels are refused as well: 10 followed by 10 fails, 10
    // followed by 9.9 passes.
    if (!(Number(m_RL[0]) > Number(m_RL[1]))) {
        AfxMessageBox("This cross section is not acceptable.  The first point must be higher than the second point.  "
                      "Please change it.");
        return false;
    }
    if (!CheckItemIsNumber(this, 1083) || !CheckItemIsNumber(this, 1084)) return false;
    // Nothing has been written up to here, so a refused section keeps its former values.
    CCrossSection& section = Displayed();
    CDataExchange save{true, this};
    ExchangeFloatText(&save, 1083, section.m_ContractionCoef);
    ExchangeFloatText(&save, 1084, section.m_ExpansionCoef);
    section.m_LeftBankX = GetItemText(this, 1137);
    section.m_RightBankX = GetItemText(this, 1138);
    section.m_LOBDistance = GetItemText(this, 1074);
    section.m_ChannelDistance = GetItemText(this, 1075);
    section.m_ROBDistance = GetItemText(this, 1076);
    const auto set = RoughnessSet(section);
    // In a friction mode without a roughness set the texts of the section stay as they are.
    if (set[0]) {
        *set[0] = GetItemText(this, 1133);
        *set[1] = GetItemText(this, 1134);
        *set[2] = GetItemText(this, 1135);
    }
    section.m_UserX.assign(static_cast<std::size_t>(filled), 0.0f);
    section.m_UserRL.assign(static_cast<std::size_t>(filled), 0.0f);
    for (int i = 0; i < filled; ++i) {
        section.m_UserX[static_cast<std::size_t>(i)] = static_cast<float>(Number(m_X[static_cast<std::size_t>(i)]));
        section.m_UserRL[static_cast<std::size_t>(i)] = static_cast<float>(Number(m_RL[static_cast<std::size_t>(i)]));
    }
    // The extremes start from the first point and are widened by the rest: levels 12, 9.5 and 11
    // give a bed level of 9.5 and a bank level of 12.
    section.m_BedLevel = section.m_BankLevel = section.m_UserRL[0];
    for (float level : section.m_UserRL) {
        section.m_BedLevel = std::min(section.m_BedLevel, level);
        section.m_BankLevel = std::max(section.m_BankLevel, level);
    }
    return true;
}

// Checks the fields on screen together with the section already stored, so StoreSection must have
// succeeded first. It changes no data and stops at the first failure, after which the callers stay
// on the section.
bool CRiverDlg::ValidateSection()
{
    // Returns false so that a check can report and leave in one statement. A focus of 0 leaves the
    // input focus where it is.
    const auto error = [this](const std::string& text, int focus = 0) {
        if (focus) FocusItem(this, focus);
        AfxMessageBox(text, MB_OK, "ERROR");
        return false;
    };
    const int filled = FilledRowCount();
    // 1.
    if (filled >= 2 && !(Number(m_RL[static_cast<std::size_t>(filled - 1)]) > Number(m_RL[static_cast<std::size_t>(filled - 2)]))) {
        AfxMessageBox("This cross section is not acceptable.  The last point must be higher than the second last "
                      "point.  Please change it.");
        return false;
    }
    // 2 to 4.
    if (!CheckItemInRange(this, 136, "1", "100000")) return false;
    // The distance counts only while its field is shown; a hidden field could not be corrected by
    // the user.
    if (IsItemVisible(this, 1075) && !CheckItemInRange(this, 1075, "0", "20000")) return false;
    if (!CheckItemInRange(this, 1134, "0.008", "0.5")) return false;
    // 5 and 6: the banks.
    const struct {
        int bank, n, distance;
        const char* message;
    } banks[2] = {{1137, 1133, 1074, "If you specify the left bank X coord, you must also specify the LOB Mannings n."},
                  {1138, 1135, 1076, "If you specify the right bank X coord, you must also specify the ROB Mannings n."}};
    for (const auto& b : banks) {
        // A bank is optional, and without it the overbank's roughness and distance are not checked
        // either. Once a bank is given, its n becomes compulsory.
        if (Blank(GetItemText(this, b.bank))) continue;
        if (!CheckItemInRange(this, b.bank, "-9999", "9999")) return false;
        if (Blank(GetItemText(this, b.n))) return error(b.message);
        if (IsItemVisible(this, b.distance) && !CheckItemInRange(this, b.distance, "0", "20000")) return false;
        if (!CheckItemInRange(this, b.n, "0.008", "0.5")) return false;
    }
    // 7.
    for (int id : {1083, 1084}) {
        const double value = Number(GetItemText(this, id));
        if (value < 0.0 || value > 10.0) return error("Entry is not acceptable.  Please enter a number between 0 and 10", id);
    }
    // 8 and 9: the points.
    const int points = Displayed().GetPointCount();
    if (points == 0) return error("Please specify cross section XY coordinates", 203);
    for (int i = 0; i < points && i < kRows; ++i) {
        const std::string& x = m_X[static_cast<std::size_t>(i)];
        const std::string& rl = m_RL[static_cast<std::size_t>(i)];
        // A blank X gets this far because FilledRowCount looks at RL only.
        if (Blank(x) || Blank(rl))
            return error(Format("Values are required for all stations 1 to %d.  Please specify them.", points));
        const double xv = Number(x), rv = Number(rl);
        if (xv < -9999.0 || xv > 9999.0 || rv < -1000.0 || rv > 20000.0)
            return error(Format("Values for station %d are not acceptable.  Please adjust them.", i + 1));
    }
    // 10.
    const std::string leftBank = GetItemText(this, 1137), rightBank = GetItemText(this, 1138);
    // Equal coordinates pass, and a single bank has nothing to be compared with.
    if (!Blank(leftBank) && !Blank(rightBank) && Number(leftBank) > Number(rightBank))
        return error("The convention used in PLUVIX requires that the left bank X coordinate is less than that of the "
                     "right bank.");
    // 11.
    for (std::size_t i = 1; i < m_Data.m_Sections.size(); ++i) {
        if (m_Data.m_Sections[i - 1]->m_ChannelDistance == m_Data.m_Sections[i]->m_ChannelDistance) {
            AfxMessageBox("ERROR: You cannot have 2 cross sections at distance " + GetItemText(this, 1075));
            return false;
        }
    }
    // 12 and 13.
    if (!CheckItemInRange(this, 1038, "1", Format("%d", static_cast<int>(m_Data.m_Sections.size())))) return false;
    if (!CheckItemInRange(this, 1036, "-999.0", "20000")) return false;
    if (!CheckItemInRange(this, 1037, "-999.0", "20000")) return false;
    return true;
}

// Stores and checks the displayed section, then copies the channel's own fields and closes. Each
// failed check returns with the dialog still open. The section is already written when the later
// checks run, whereas name, length, roof and levels are copied only once all have passed.
void CRiverDlg::accept()
{
    // 1.
    ReadFields();
    // Defaults go in before the checks, because the fields concerned may be hidden from the user
    // and would still be range-checked or stored. A lone section is both the representative one
    // and at distance 0.
    if (Blank(GetItemText(this, 1038))) SetItemText(this, 1038, "1");
    if (m_Data.m_Sections.size() == 1)
        for (int id : {1074, 1075, 1076}) SetItemText(this, id, "0");
    // 2.
    if (!StoreSection(true)) return;
    // 3.
    if (Number(GetItemText(this, 1137)) > Number(GetItemText(this, 1138))) {
        AfxMessageBox("This cross section is not acceptable.  Left Bank X coordinate cannot be greater than Right Bank X "
                      "coordinate.  Please change it.");
        return;
    }
    // 4.
    CCrossSection& section = Displayed();
    // StoreSection accepts no fewer than three points, so n - 2 is a valid index.
    const std::size_t n = section.m_UserRL.size();
    // Compares the stored floats, unlike the test on the texts in ValidateSection. Entries of 10
    // and 10.00000001 become the same float and are refused here.
    if (!(section.m_UserRL[n - 2] < section.m_UserRL[n - 1])) {
        AfxMessageBox("This cross section is not acceptable.  The second last point must be lower than the last point.  "
                      "Please change it.");
        return;
    }
    // 5.
    section.BuildWorkingPoints();
    // Being higher is not enough; the step has to reach about a millimetre. Levels of 10.0005 and
    // 10 pass the test in StoreSection but differ by only 0.0005 and stop here.
    if (std::fabs(section.m_UserRL[0] - section.m_UserRL[1]) < 0.001f) {
        AfxMessageBox("Please specify different levels for the leftmost two coordinates.");
        return;
    }
    if (std::fabs(section.m_UserRL[n - 1] - section.m_UserRL[n - 2]) < 0.001f) {
        AfxMessageBox("Please specify different levels for the rightmost two coordinates.");
        return;
    }
    // 6.
    if (!ValidateSection()) return;
    // 7.
    m_Data.m_Name = GetItemText(this, 145);
    m_Data.m_Length = GetItemText(this, 136);
    m_Data.m_Roofed = m_Roofed->isChecked() ? 1 : 0;
    m_Data.m_UpstreamInvert = GetItemText(this, 1036);
    m_Data.m_DownstreamInvert = GetItemText(this, 1037);
    m_Data.m_RepresentativeSection = GetItemText(this, 1038);
    // The roof, the inverts and the representative section have no edit signal connected, so their
    // changes are found by comparison. A representative section that opened blank and was filled
    // with 1 above counts as a change.
    if (m_Data.m_Roofed != m_InitialRoofed || m_Data.m_Length != m_InitialLength ||
        m_Data.m_UpstreamInvert != m_InitialUpstream || m_Data.m_DownstreamInvert != m_InitialDownstream ||
        m_Data.m_RepresentativeSection != m_InitialRepresentative)
        m_Data.m_Changed = 1;
    QDialog::accept();
}

void CRiverDlg::reject()
{
    // After a deletion only "Save and Close" leaves the dialog (Esc and the close box included).
    if (m_Cancel->isHidden()) return;
    QDialog::reject();
}

// Moves one section back or on, with direction -1 or 1. The move takes place only if the current
// section can be stored and passes validation; ShowFields runs in each case and so returns the bar
// to the right place after a refusal.
void CRiverDlg::OnSectionScroll(int direction)
{
    const int count = static_cast<int>(m_Data.m_Sections.size());
    if ((direction < 0 && m_Displayed == 0) || (direction > 0 && m_Displayed == count - 1)) {
        ShowFields();
        return;
    }
    ReadFields();
    if (StoreSection(true) && ValidateSection()) {
        // The index may move only after StoreSection, which writes to the displayed section; moved
        // earlier, the fields would land in the neighbour.
        m_Displayed += direction;
        LoadSection(m_Displayed);
    }
    ShowFields();
}

// Appends an empty section at the end, whichever one is displayed, and moves to it. The current
// section has to pass all checks first; otherwise it stays on screen with the newly shown fields
// ready for completion.
void CRiverDlg::OnAddSection()
{
    // Comes before ValidateSection because that checks the channel distance only while its field
    // is visible.
    for (int id : {1074, 1075, 1076, 1545, 1472, 1038, 1474}) ShowItem(this, id, true);
    m_Data.m_Changed = 1;
    ReadFields();
    if (StoreSection(true) && ValidateSection()) {
        m_Data.m_Sections.push_back(std::make_unique<CCrossSection>());
        m_Displayed = static_cast<int>(m_Data.m_Sections.size()) - 1;
        LoadSection(m_Displayed);
    }
    ShowFields();
}

// Fills the displayed section with the values of the one before it, including banks, roughness and
// coefficients as well as the points.
void CRiverDlg::OnCopySectionPoints()
{
    if (m_Displayed < 1) return;
    ReadFields();
    // Asks only if there seems to be something to lose, judged by the channel distance, the
    // channel n and the first X. ReadFields has to come before, so that an X just typed is
    // noticed. No is the default answer, and it leaves the section untouched.
    if ((!Blank(GetItemText(this, 1075)) || !Blank(GetItemText(this, 1134)) || !Blank(m_X[0])) &&
        AfxMessageBox("Currently displayed values will be deleted.  Are you sure this is what you want?",
                      MB_YESNO | MB_DEFBUTTON2, "WARNING") != IDYES)
        return;
    // Loads the predecessor into the controls while m_Displayed stays put, so StoreSection below
    // writes the values into the current section. The distances are emptied in between because
    // each section needs its own.
    LoadSection(m_Displayed - 1);
    for (int id : {1074, 1075, 1076}) SetItemText(this, id, std::string());
    StoreSection(false);
    ShowFields();
    m_Data.m_Changed = 1;
}

// Removes the displayed section, or empties it if it is the only one, since the dialog needs a
// section to show. The question is asked only in the latter case.
void CRiverDlg::OnDeleteSection()
{
    if (m_Data.m_Sections.size() == 1) {
        if (AfxMessageBox("Are you sure you want to delete this cross section.  You will need to enter values before "
                          "leaving this property sheet.",
                          MB_YESNO) == IDYES) {
            CCrossSection& section = Displayed();
            section.m_ContractionCoef = section.m_ExpansionCoef = 0.0f;
            section.m_LeftBankX.clear();
            section.m_RightBankX.clear();
            section.m_LOBDistance.clear();
            section.m_ChannelDistance.clear();
            section.m_ROBDistance.clear();
            section.m_LOBn.clear();
            section.m_MainN.clear();
            section.m_ROBn.clear();
            section.m_UserX.clear();
            section.m_UserRL.clear();
        }
    } else {
        m_Data.m_Sections.erase(m_Data.m_Sections.begin() + m_Displayed);
        // Deleting the last of three leaves two sections and index 2 out of range, so the display
        // steps back to 1. Deleting an earlier one keeps the index, which now means the section
        // that followed.
        if (m_Displayed >= static_cast<int>(m_Data.m_Sections.size())) --m_Displayed;
    }
    // Has to run before StoreSection: the controls still hold the deleted section, and storing
    // them now would overwrite its neighbour.
    LoadSection(m_Displayed);
    StoreSection(false);
    ShowFields();
    m_Data.m_Changed = 1;
    // Hiding the button also makes reject do nothing and switches the wording of StoreSection's
    // message.
    m_Cancel->setVisible(false);
}

// Replaces the points of the displayed section with two clipboard columns, X and RL. The banks,
// roughness and other fields stay as they are.
void CRiverDlg::OnPasteSection()
{
    const std::optional<std::string> clipboard = ClipboardService().GetText();
    if (!clipboard) {
        AfxMessageBox(std::string("The clipboard is empty.  Please copy data to the clipboard from Excel.") +
                          "  The data should be 2 columns wide, by at least 3 rows long with X in the first " +
                          "column and RL in the second column.",
                      MB_OK, "Error");
        return;
    }
    const std::string& text = *clipboard;
    // One row per line: a line end at the very end of the text starts no further row.
    const int rows = ClipboardRowCount(text);
    if (text.size() < 3 || rows < 3) {
        AfxMessageBox("At least 3 points of data are required to define the cross section.", MB_OK, "Error");
        return;
    }
    // Rows beyond the table's 99 are not taken.
    const int taken = std::min(rows, kRows);
    const std::vector<std::string> lines = ClipboardTextLines(text);
    bool complete = true;
    for (int row = 0; row < taken && row < static_cast<int>(lines.size()); ++row) {
        std::array<std::string, 2> cells;
        SplitClipboardRow(lines[static_cast<std::size_t>(row)], cells);
        // These limits only recognise usable data and differ from those for a finished section: an
        // X of 20000 is taken here but refused later by ValidateSection, which allows up to 9999.
        if (!CheckNumberTextInRange(cells[0], nullptr, "-999", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "-100", "99999", false, false)) {
            complete = false;
            break;
        }
        m_X[static_cast<std::size_t>(row)] = cells[0];
        m_RL[static_cast<std::size_t>(row)] = cells[1];
    }
    // Rows read before the bad one are already in the columns, so the table is redrawn to agree
    // with them.
    if (!complete) {
        m_Points.ExchangeVisibleRows(false);
        AfxMessageBox("The data format on the clipboard is not recognised.  Please copy the data again.", MB_OK, "Error");
        return;
    }
    // Pasting 5 points over 12 must also clear rows 6 to 12, or the old points would be appended
    // to the new ones.
    for (int i = taken; i < kRows; ++i) {
        m_X[static_cast<std::size_t>(i)].clear();
        m_RL[static_cast<std::size_t>(i)].clear();
    }
    // The new texts must be on screen before ReadFields, which takes the visible rows back into
    // the columns. Without this step the eight old rows would overwrite the pasted ones.
    m_Points.ExchangeVisibleRows(false);
    ReadFields();
    StoreSection(false);
    ShowFields();
    m_Data.m_Changed = 1;
}

// Takes the length from the channel as drawn, to one decimal: 123.46 becomes 123.5. Without a
// channel, or with a negative result, the field keeps its text. The change is flagged by hand
// because setting a text emits no edit signal.
void CRiverDlg::OnScaleOffLength()
{
    if (!m_Data.m_Channel) return;
    const double length = m_Data.m_Channel->GetScaledLength();
    if (length < 0.0) return;
    SetItemText(this, 136, Format("%.1lf", length));
    m_Data.m_Changed = 1;
}

// Runs when a bank or point field is left, to keep the section up to date during typing. The
// result of StoreSection is ignored on purpose of the flow here: the plot reads the texts and is
// redrawn even if the section is not yet complete.
void CRiverDlg::OnKillFocusBank()
{
    ReadFields();
    StoreSection(false);
    m_Plot->update();
}

void CRiverDlg::OnKillFocusPoint() { OnKillFocusBank(); }

void CRiverDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kIrregularChannel); }

// Ties the dialog's name to a function that runs it modally. The cast is unchecked, so whoever
// opens "CRiverDlg" must pass a CRiverDlgData, which has to live until the call returns because
// the dialog keeps a reference to it.
void RegisterRiverDialog()
{
    DialogService().RegisterDialog("CRiverDlg", [](CDialogData& data) {
        CRiverDlg dialog(static_cast<CRiverDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
