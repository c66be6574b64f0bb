/*
 * Edits a list of cross sections in a dialog: points in a scrolling X and Y table, Manning n
 * values and dividing lines in boxes, and safe limits given as depths or widths. LoadSection
 * copies the chosen section into members and boxes, WriteControls shows the members, ReadControls
 * takes back what was typed, and StoreSection checks it and writes it into the section. Choosing
 * or adding another section, or pressing OK, stores the current one first and goes no further if a
 * check refuses it. The list belongs to the caller and is changed in place, so closing the dialog
 * does not undo stored edits.
 */
#include "overflow/ui/OverflowXSDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "app/ProjectData.h"
#include "app/TextRoutines.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/CrossSection.h"
#include "conveyance/ui/DialogParts.h"
#include "model/Globals.h"
#include "overflow/ui/SectionGraph.h"
#include "platform/Text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// m_X and m_Y are created with this many texts and the row loops index up to it, so unused rows
// are blanked here and the vectors keep their size.
constexpr int kRows = 99;
// Control ids count up from 203 for X and from 215 for Y, so at most 12 rows can be visible: a
// 13th X box would get 203 + 12 = 215, the id of the first Y box.
constexpr int kVisibleRows = 8;

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Rounds by way of text, so the result is the number a two-decimal label would show.
double Rounded2(double value)
{
    std::string text;
    FormatFixedDecimals(value, 2, text);
    return TextToDouble(text);
}

// Counts only complete CR LF pairs, so a last row without a line end is not counted: three rows
// with two line ends between them give 2.
int CountLineEnds(const std::string& text)
{
    int pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++pairs;
    return pairs;
}

} // namespace

// Builds the controls, ties the table to m_X and m_Y, connects the signals and then loads the
// first section. The helpers find controls by their numeric id, so an id used here must match the
// one used in the methods below.
COverflowXS::COverflowXS(COverflowXSData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_List(*data.m_List), m_X(kRows), m_Y(kRows), m_Table(kVisibleRows, 2, 203, 215)
{
    setObjectName("COverflowXS");
    setWindowTitle("Overflow Cross Section Data Base");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* nameRow = new QHBoxLayout;
    left->addLayout(nameRow);
    nameRow->addWidget(NewLabel(this, "Name"));
    m_Names = NewDropList(this, 176);
    m_Names->setEditable(true);
    // Position i in this list stands for m_List[i]. Without NoInsert, pressing Enter on a typed
    // name could add an item and break that match.
    m_Names->setInsertPolicy(QComboBox::NoInsert);
    nameRow->addWidget(m_Names, 1);

    auto* grid = new QGridLayout;
    left->addLayout(grid);
    grid->addWidget(NewLabel(this, "X\n(m)", 200), 0, 1);
    grid->addWidget(NewLabel(this, "Y\n(m)", 201), 0, 2);
    for (int i = 0; i < kVisibleRows; ++i) {
        grid->addWidget(NewLabel(this, QString(), 1066 + i), i + 1, 0);
        grid->addWidget(NewEdit(this, 203 + i), i + 1, 1);
        grid->addWidget(NewEdit(this, 215 + i), i + 1, 2);
    }
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName("1065");
    grid->addWidget(bar, 1, 3, kVisibleRows, 1);
    auto* sectionButtons = new QHBoxLayout;
    left->addLayout(sectionButtons);
    auto* add = NewButton(this, "Add Cross Section", 103);
    auto* remove = NewButton(this, "Delete Cross Section", 104);
    auto* paste = NewButton(this, "Paste X Y data", 1326);
    sectionButtons->addWidget(add);
    sectionButtons->addWidget(remove);
    sectionButtons->addWidget(paste);
    left->addStretch();

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    // The graph asks for its data through this callback, which reads m_X and m_Y and not the table
    // boxes. Code that changes a box must therefore read it into the lists before calling update
    // on the graph.
    m_Graph = new CSectionGraphArea(this, [this](SectionGraphData& graph) {
        const int rows = FilledRows();
        if (rows < 2) return false;
        for (int i = 0; i < rows; ++i) {
            graph.m_X.push_back(static_cast<float>(TextToDouble(m_X[static_cast<std::size_t>(i)])));
            graph.m_Y.push_back(static_cast<float>(TextToDouble(m_Y[static_cast<std::size_t>(i)])));
        }
        graph.m_LeftOverbank = m_LeftOverbank != 0;
        graph.m_RightOverbank = m_RightOverbank != 0;
        graph.m_LeftDivide = TextToDouble(GetItemText(this, 1540));
        graph.m_RightDivide = TextToDouble(GetItemText(this, 152));
        graph.m_ShiftAllYLabels = true;
        return true;
    });
    right->addWidget(m_Graph, 1);
    auto* banks = NewGroup(this, "XSect has main channel plus");
    auto* bankLayout = new QHBoxLayout(banks);
    m_Left = NewCheck(this, "Left Over Bank (LOB)", 1536);
    m_Right = NewCheck(this, "Right Over Bank (ROB)", 288);
    bankLayout->addWidget(m_Left);
    bankLayout->addWidget(m_Right);
    right->addWidget(banks);
    auto* values = new QGridLayout;
    right->addLayout(values);
    AddLabelledEdit(values, 0, "Main Manning n", 1538, 1324);
    AddLabelledEdit(values, 1, "LOB Manning n", 1539, 1537);
    AddLabelledEdit(values, 2, "ROB Manning n", 151, 1327);
    AddLabelledEdit(values, 3, "X coordinate of\nLOB / Main dividing line", 1540, 1325);
    AddLabelledEdit(values, 4, "X coordinate of\nMain / ROB dividing line", 152, 1328);
    AddLabelledEdit(values, 5, "Flow Correction Factor", 102, 1593);
    auto* safe = NewGroup(this, "Specify safe");
    auto* safeGrid = new QGridLayout(safe);
    auto* modeRow = new QHBoxLayout;
    m_Mode = NewRadioGroup(this, {{"Depth", 1621}, {"Width", 132}}, modeRow);
    safeGrid->addLayout(modeRow, 0, 0, 1, 3);
    AddLabelledEdit(safeGrid, 1, "Safe depth for major storms (m)", 148, 1432);
    safeGrid->addWidget(NewLabel(this, QString(), 1434), 1, 2);
    AddLabelledEdit(safeGrid, 2, "Safe depth for minor storms (m)", 149, 1433);
    safeGrid->addWidget(NewLabel(this, QString(), 1435), 2, 2);
    AddLabelledEdit(safeGrid, 3, "Safe Depth x Velocity (sq.m/sec)", 150, 1431);
    right->addWidget(safe);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    auto* help = NewButton(this, "Help", 9);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    right->addLayout(buttons);

    m_Table.m_pDialog = this;
    m_Table.m_TotalRows = kRows;
    m_Table.m_FirstRowNumberControl = 1066;
    m_Table.m_ScrollBar = 1065;
    m_Table.m_ColumnTexts[0] = &m_X;
    m_Table.m_ColumnTexts[1] = &m_Y;
    // Qt sends actionTriggered before the bar's value changes, so the boxes are read while they
    // still stand for the rows they were typed in.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (m_Table.ExchangeVisibleRows(true)) {
            m_Data.m_Changed = 1;
            m_Table.RemoveEmptyRows();
        }
    });
    m_Table.Attach();

    connect(ok, &QPushButton::clicked, this, &COverflowXS::accept);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kOverflowRouteDataBase); });
    connect(add, &QPushButton::clicked, this, &COverflowXS::OnAddSection);
    connect(remove, &QPushButton::clicked, this, &COverflowXS::OnDeleteSection);
    connect(paste, &QPushButton::clicked, this, &COverflowXS::OnPaste);
    connect(m_Names, &QComboBox::activated, this, &COverflowXS::OnChooseSection);
    connect(m_Left, &QCheckBox::clicked, this, &COverflowXS::OnOverbank);
    connect(m_Right, &QCheckBox::clicked, this, &COverflowXS::OnOverbank);
    connect(m_Mode, &QButtonGroup::idClicked, this, &COverflowXS::OnSafeMode);
    // textEdited is sent for typing only, not when LoadSection fills these boxes, so the dividing
    // lines on the graph follow each keystroke without extra redraws during loading.
    for (int id : {1540, 152})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::textEdited, this, [this] { m_Graph->update(); });
    for (int id : {148, 149})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::editingFinished, this, [this] {
            if (ReadControls()) UpdateSafeLabels();
        });
    // Only the Y boxes do this, as Y is the second half of a point. Leaving one reads the visible
    // rows, closes up empty ones and writes the rows back, so that the boxes and the lists agree
    // before the graph is redrawn.
    for (int i = 0; i < kVisibleRows; ++i)
        connect(findChild<QLineEdit*>(QString::number(215 + i)), &QLineEdit::editingFinished, this, [this] {
            m_Table.ExchangeVisibleRows(true);
            m_Table.RemoveEmptyRows();
            m_Table.ExchangeVisibleRows(false);
            m_Graph->update();
        });

    // Opening.
    m_Index = m_List.empty() ? -1 : 0;
    LoadSection();
    WriteControls();
    m_Table.InitScrollBar();
    // Fills the safe labels for the first time. It starts by reading the boxes, so WriteControls
    // has to run first, or blank boxes would be read in place of the section's limits.
    OnSafeMode(m_SafeMode);
    ArrangeDialog(this);
}

// Counts full points from the top and stops at the first row with a blank X or Y. With X of 0, 5,
// 10 and Y of 2, 0 and blank, the result is 2.
int COverflowXS::FilledRows() const
{
    int rows = 0;
    while (rows < kRows && !Blank(m_X[static_cast<std::size_t>(rows)]) && !Blank(m_Y[static_cast<std::size_t>(rows)]))
        ++rows;
    return rows;
}

// Switched off when there is no section to edit. The Add button (103) is left out of the ids on
// purpose of use: it stays enabled, so an empty list can still be given its first section.
void COverflowXS::EnableEditing(bool enable)
{
    for (int id : {104, 176, 1538, 1536, 288, 1539, 151, 1540, 152}) EnableItem(this, id, enable);
    for (int i = 0; i < kVisibleRows; ++i) {
        EnableItem(this, 203 + i, enable);
        EnableItem(this, 215 + i, enable);
    }
}

// Shows the section at m_Index, or blanks and disables the boxes when the index is outside the
// list. The table boxes still hold the old rows on return, so WriteControls must come before
// anything that reads them, or the old points would overwrite the new ones.
void COverflowXS::LoadSection()
{
    std::fill(m_X.begin(), m_X.end(), std::string());
    std::fill(m_Y.begin(), m_Y.end(), std::string());
    // The names are rebuilt on each load. Neither this nor setCurrentIndex sets off
    // OnChooseSection, because Qt sends activated only for a choice made by the user.
    m_Names->clear();
    m_Table.m_TopRow = m_Table.m_PreviousTopRow = 0;
    if (m_Index < 0 || m_Index >= static_cast<int>(m_List.size())) {
        m_Index = -1;
        m_Section = nullptr;
        for (int id : {176, 1538, 1539, 151, 1540, 152}) SetItemText(this, id, "");
        m_Names->setEditText("");
        EnableEditing(false);
        m_LeftOverbank = m_RightOverbank = 0;
        return;
    }
    EnableEditing(true);
    for (const auto& section : m_List) m_Names->addItem(QString::fromStdString(section->m_Name));
    m_Section = m_List[static_cast<std::size_t>(m_Index)].get();
    CCrossSection& s = *m_Section;
    m_Names->setCurrentIndex(m_Index);
    m_Names->setEditText(QString::fromStdString(s.m_Name));
    SetItemText(this, 1538, s.m_MainN);
    SetItemText(this, 1539, s.m_LOBn);
    SetItemText(this, 151, s.m_ROBn);
    SetItemText(this, 1540, s.m_LeftBankX);
    SetItemText(this, 152, s.m_RightBankX);
    // A section with more than 99 points shows its first 99. The %g format keeps six significant
    // digits, so 1234.567 appears as 1234.57; StoreSection leaves an unedited section alone so
    // that this rounding is not written back.
    const int points = std::min(s.GetPointCount(), kRows);
    for (int i = 0; i < points; ++i) {
        m_X[static_cast<std::size_t>(i)] = Format("%g", s.m_UserX[static_cast<std::size_t>(i)]);
        m_Y[static_cast<std::size_t>(i)] = Format("%g", s.m_UserRL[static_cast<std::size_t>(i)]);
    }
    m_LeftOverbank = s.m_LOBPresent;
    m_RightOverbank = s.m_ROBPresent;
    SetItemText(this, 102, s.m_FlowCorrectionFactor);
    m_SafeDepthMajor = s.m_SafeDepthMajor;
    m_SafeDepthMinor = s.m_SafeDepthMinor;
    m_SafeDepthVelocity = s.m_SafeDepthVelocity;
    m_SafeWidthMajor = s.m_SafeWidthMajor;
    m_SafeWidthMinor = s.m_SafeWidthMinor;
    m_SafeMode = s.m_SafeByWidth;
    // Taken last, once the boxes, the rows and the members it is built from all hold this
    // section's values.
    m_LoadedState = EditedState();
}

// Joins what can be edited into one text, so that a single comparison tells whether anything was
// typed. It reads rows from m_X and m_Y, so the visible boxes must have been exchanged first.
std::string COverflowXS::EditedState() const
{
    std::string state = m_Names->currentText().toStdString();
    for (std::size_t i = 0; i < m_X.size(); ++i) state += "\t" + m_X[i] + "\t" + m_Y[i];
    for (int id : {1538, 1539, 151, 1540, 152, 102}) state += "\t" + GetItemText(const_cast<COverflowXS*>(this), id);
    // Only the pair of limits being typed counts. The other pair is worked out by UpdateSafeLabels
    // and may differ slightly from the stored values, which would make an untouched section look
    // edited.
    const bool depths = m_SafeMode == 0;
    state += Format("\t%d\t%d\t%d\t%.6g\t%.6g\t%.6g", m_LeftOverbank, m_RightOverbank, m_SafeMode,
                    static_cast<double>(depths ? m_SafeDepthMajor : m_SafeWidthMajor),
                    static_cast<double>(depths ? m_SafeDepthMinor : m_SafeWidthMinor),
                    static_cast<double>(m_SafeDepthVelocity));
    return state;
}

// Shows the members in the controls. Setting a check box or radio button here does not call
// OnOverbank or OnSafeMode, since Qt sends the clicked signals only for clicks.
void COverflowXS::WriteControls()
{
    m_Table.ExchangeVisibleRows(false);
    m_Left->setChecked(m_LeftOverbank != 0);
    m_Right->setChecked(m_RightOverbank != 0);
    for (int id : {1537, 1539, 1325, 1540}) ShowItem(this, id, m_LeftOverbank != 0);
    for (int id : {1327, 151, 1328, 152}) ShowItem(this, id, m_RightOverbank != 0);
    CDataExchange show{false, this};
    // Boxes 148 and 149 serve both modes: they show the depths when m_SafeMode is 0 and the widths
    // otherwise.
    float major = m_SafeMode == 0 ? m_SafeDepthMajor : m_SafeWidthMajor;
    float minor = m_SafeMode == 0 ? m_SafeDepthMinor : m_SafeWidthMinor;
    ExchangeFloatText(&show, 148, major);
    ExchangeFloatText(&show, 149, minor);
    ExchangeFloatText(&show, 150, m_SafeDepthVelocity);
    if (m_Mode->button(m_SafeMode)) m_Mode->button(m_SafeMode)->setChecked(true);
    m_Graph->update();
}

// Reads the visible rows and the safe limits, and returns false if a limit is refused. The limits
// go into locals first, so a refusal leaves the stored ones as they were, though the table rows
// have already been taken.
bool COverflowXS::ReadControls()
{
    m_Table.ExchangeVisibleRows(true);
    m_Table.RemoveEmptyRows();
    CDataExchange read{true, this};
    // The same boxes hold metres of depth or of width, so the upper limit depends on the mode: 12
    // is refused as a depth but accepted as a width.
    const float limit = m_SafeMode == 0 ? 5.0f : 500.0f;
    float major = 0, minor = 0;
    if (!ExchangeFloatText(&read, 148, major)) return false;
    if (!CheckFloatRange(&read, 148, major, 0.0f, limit)) return false;
    if (!ExchangeFloatText(&read, 149, minor)) return false;
    if (!CheckFloatRange(&read, 149, minor, 0.0f, limit)) return false;
    float dv = 0;
    if (!ExchangeFloatText(&read, 150, dv)) return false;
    if (!CheckFloatRange(&read, 150, dv, 0.0f, 10.0f)) return false;
    (m_SafeMode == 0 ? m_SafeDepthMajor : m_SafeWidthMajor) = major;
    (m_SafeMode == 0 ? m_SafeDepthMinor : m_SafeWidthMinor) = minor;
    m_SafeDepthVelocity = dv;
    return true;
}

// Turns a safe depth into the top width at that depth, or a safe width into the depth that gives
// it, rounded to two decimals. It returns -1 when there is no section or fewer than two full rows.
double COverflowXS::Counterpart(double value) const
{
    if (!m_Section || FilledRows() < 2) return -1.0;
    if (m_SafeMode == 0) {
        double a = 0, b = 0, c = 0, p = 0, q = 0, r = 0, width = 0;
        // The geometry is asked for at a level, not a depth, so the bed level is added: a depth of
        // 0.3 over a bed at 10.2 is measured at 10.5. Only the width is used from the results.
        m_Section->ComputeSubsectionGeometry(m_Section->GetBedLevel() + value, a, b, c, p, q, r, width);
        return Rounded2(width);
    }
    return Rounded2(m_Section->FindDepthForTopWidth(value));
}

// Sets the captions for the current mode and works out the pair of limits that is not being typed.
// That pair is kept in its members as well as shown, because StoreSection saves both pairs and its
// depth check uses the major depth even in width mode.
void COverflowXS::UpdateSafeLabels()
{
    const bool depths = m_SafeMode == 0;
    SetItemText(this, 1432, depths ? "Safe depth for major storms (m)" : "Safe width for major storms (m)");
    SetItemText(this, 1433, depths ? "Safe depth for minor storms (m)" : "Safe width for minor storms (m)");
    const std::array<std::pair<int, float*>, 2> rows = {
        std::pair<int, float*>{1434, depths ? &m_SafeWidthMajor : &m_SafeDepthMajor},
        std::pair<int, float*>{1435, depths ? &m_SafeWidthMinor : &m_SafeDepthMinor}};
    const std::array<float, 2> given = {depths ? m_SafeDepthMajor : m_SafeWidthMajor,
                                        depths ? m_SafeDepthMinor : m_SafeWidthMinor};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double value = Counterpart(given[i]);
        *rows[i].second = static_cast<float>(value);
        // The exact comparison works because Counterpart returns its -1 marker without rounding
        // it.
        if (value == -1.0)
            SetItemText(this, rows[i].first, "");
        else
            SetItemText(this, rows[i].first,
                        Format(depths ? "Corresponding width = %.2f m" : "Corresponding depth = %.3f m", value));
    }
}

void COverflowXS::OnSafeMode(int mode)
{
    // The boxes must be read before m_SafeMode changes, or a typed depth of 0.3 would be taken as
    // a width. On refusal the radio button is set back, since the click has already moved it.
    if (!ReadControls()) {
        if (m_Mode->button(m_SafeMode)) m_Mode->button(m_SafeMode)->setChecked(true);
        return;
    }
    m_SafeMode = mode;
    // The pair worked out earlier now becomes the given one, and the pair typed before is
    // recalculated from it. A depth can therefore come back slightly changed by the rounding to
    // two decimals.
    UpdateSafeLabels();
    WriteControls();
}

// Hiding a bank's boxes does not clear them, so ticking the bank again brings back its n value and
// dividing line. StoreSection neither checks nor saves the boxes of an unticked bank.
void COverflowXS::OnOverbank()
{
    m_LeftOverbank = m_Left->isChecked() ? 1 : 0;
    m_RightOverbank = m_Right->isChecked() ? 1 : 0;
    for (int id : {1537, 1539, 1325, 1540}) ShowItem(this, id, m_LeftOverbank != 0);
    for (int id : {1327, 151, 1328, 152}) ShowItem(this, id, m_RightOverbank != 0);
    m_Graph->update();
}

// Returns true when the section is stored, unchanged or absent, and false after a refusal. The
// checks come before the first write to the section, so a refused one is never left half updated.
bool COverflowXS::StoreSection()
{
    if (!m_Section) return true;
    if (!ReadControls()) return false;
    // Nothing typed differs from what the section showed: it keeps what it holds, to the last digit.
    if (m_Section->GetPointCount() >= 3 && EditedState() == m_LoadedState) return true;
    m_Data.m_Changed = 1;
    const std::string name = m_Names->currentText().toStdString();
    // Three full rows at the top also ensure that FilledRows gives at least 3, which keeps rows -
    // 1 a valid index below.
    for (std::size_t i = 0; i < 3; ++i)
        if (Blank(m_X[i]) || Blank(m_Y[i])) {
            AfxMessageBox("Please enter values for at least the first 3 lines of XY data.");
            return false;
        }
    if (!m_Table.CheckCellsAreNumbers()) return false;
    const int rows = FilledRows();
    const std::string firstX = m_X[0], lastX = m_X[static_cast<std::size_t>(rows - 1)];
    if (!CheckItemInRange(this, 1538, "0.008", "0.5")) return false;
    if (m_LeftOverbank) {
        if (!CheckItemInRange(this, 1539, "0.008", "0.5")) return false;
        if (!CheckItemInRange(this, 1540, firstX, lastX)) return false;
    }
    if (m_RightOverbank) {
        if (!CheckItemInRange(this, 151, "0.008", "0.5")) return false;
        if (!CheckItemInRange(this, 152, firstX, lastX)) return false;
        // Equal positions are refused as well as reversed ones, because the main channel would
        // then have no width: 4 and 4 fails, 4 and 4.5 passes.
        if (m_LeftOverbank && TextToDouble(GetItemText(this, 1540)) >= TextToDouble(GetItemText(this, 152))) {
            AfxMessageBox("Error:  Your X coordinates for Main/ROB dividing line and LOB/Main dividing line are "
                          "reversed.  Please change them and try again.");
            return false;
        }
    }
    if (!CheckItemInRange(this, 102, "0.8", "1")) return false;

    std::vector<float> xs, ys;
    for (int i = 0; i < rows; ++i) {
        xs.push_back(static_cast<float>(TextToDouble(m_X[static_cast<std::size_t>(i)])));
        ys.push_back(static_cast<float>(TextToDouble(m_Y[static_cast<std::size_t>(i)])));
    }
    // The depth check comes before the section is changed, so that a refused section keeps what it
    // held.
    const float bed = *std::min_element(ys.begin(), ys.end());
    // Water at the major safe depth must not rise above the lower end of the section. With Y of 2,
    // 0 and 1.5 the bed is 0 and the limit 1.5, so a depth of 1.6 is refused and the message asks
    // for a level of 1.61.
    if (m_SafeDepthMajor > std::min(ys.front(), ys.back()) - bed) {
        AfxMessageBox(Format("This cross section is not acceptable.  It needs to be defined up to a level of at least "
                             "%gm (corresponding to the Max Safe Depth for major storms)",
                             bed + m_SafeDepthMajor + 0.01));
        return false;
    }

    CCrossSection& s = *m_Section;
    s.m_Name = name;
    s.SetPoints(xs, ys);
    s.m_MainN = GetItemText(this, 1538);
    s.m_LOBPresent = m_LeftOverbank;
    s.m_ROBPresent = m_RightOverbank;
    // Without a left overbank the dividing line moves to the first X, so the main channel starts
    // at the section's edge; the right side does the same with the last X. The n value of an
    // absent bank is left as it was.
    if (m_LeftOverbank) {
        s.m_LeftBankX = GetItemText(this, 1540);
        s.m_LOBn = GetItemText(this, 1539);
    } else {
        s.m_LeftBankX = m_X[0];
    }
    if (m_RightOverbank) {
        s.m_RightBankX = GetItemText(this, 152);
        s.m_ROBn = GetItemText(this, 151);
    } else {
        s.m_RightBankX = lastX;
    }
    s.m_FlowCorrectionFactor = GetItemText(this, 102);
    // Called once the new points and dividing lines are in place.
    s.BuildWorkingPoints();
    s.m_SafeDepthMajor = m_SafeDepthMajor;
    s.m_SafeDepthMinor = m_SafeDepthMinor;
    s.m_SafeWidthMajor = m_SafeWidthMajor;
    s.m_SafeWidthMinor = m_SafeWidthMinor;
    s.m_SafeByWidth = m_SafeMode;
    s.m_SafeDepthVelocity = m_SafeDepthVelocity;
    s.ComputeBedLevel();
    if (m_Index >= 0 && m_Index < m_Names->count()) m_Names->setItemText(m_Index, QString::fromStdString(name));
    // What was just stored becomes the new reference, so storing again without typing returns
    // early.
    m_LoadedState = EditedState();
    return true;
}

void COverflowXS::OnAddSection()
{
    m_Data.m_Changed = 1;
    EnableEditing(true);
    FocusItem(this, 176);
    // A refusal here leaves the current section shown and adds nothing.
    if (m_Section && !StoreSection()) return;
    // Takes the highest id plus one, not the list size, because routes refer to sections by id and
    // two must not share one. Ids 0, 1 and 4 give 5, and an empty list gives 0.
    int id = -1;
    for (const auto& section : m_List) id = std::max(id, section->m_Id);
    auto section = std::make_unique<CCrossSection>();
    section->m_Id = id + 1;
    m_List.push_back(std::move(section));
    m_Index = static_cast<int>(m_List.size()) - 1;
    LoadSection();
    WriteControls();
    UpdateSafeLabels();
    FocusItem(this, 176);
    update();
}

void COverflowXS::OnDeleteSection()
{
    if (!m_Section) return;
    // Deleting a section in use would leave a route with an id that matches nothing.
    if (IsCrossSectionUsedByRoute(m_Section->m_Id)) {
        AfxMessageBox("Can't delete this cross section because it is used by one or more overflow routes.");
        return;
    }
    m_Data.m_Changed = 1;
    // Erasing destroys the section, since the list owns it, so m_Section is cleared at once.
    // Unsaved edits to it go too, as nothing is stored first.
    m_List.erase(m_List.begin() + m_Index);
    m_Section = nullptr;
    m_Index = m_List.empty() ? -1 : 0;
    LoadSection();
    WriteControls();
    UpdateSafeLabels();
    update();
    RenumberCrossSectionIds(m_List, g_ShapeList);
}

void COverflowXS::OnChooseSection(int index)
{
    if (m_Section && !StoreSection()) {
        // The list has already moved to the new choice, so it is put back to the section that was
        // refused.
        const QSignalBlocker block(m_Names);
        m_Names->setCurrentIndex(m_Index);
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_List.size())) return;
    m_Index = index;
    LoadSection();
    UpdateSafeLabels();
    WriteControls();
    update();
}

// Replaces the whole table with two columns from the clipboard. The section itself changes only
// when StoreSection next accepts the rows.
void COverflowXS::OnPaste()
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) {
        AfxMessageBox("The clipboard is empty.  Please copy data to the clipboard from Excel.  The data should be 2 "
                      "columns wide, by at least 3 rows long with X in the first column and Y in the second column.",
                      MB_OK, "Error");
        return;
    }
    const int rows = CountLineEnds(*text);
    if (text->size() + 1 <= 2 || rows < 3) {
        AfxMessageBox("At least 3 points of data are required to define the cross section.", MB_OK, "Error");
        return;
    }
    const std::vector<std::string> lines = ClipboardTextLines(*text);
    // Takes only as many rows as have a line end, and no more than the table holds: 120 copied
    // rows give 99.
    const int taken = std::min({rows, kRows, static_cast<int>(lines.size())});
    for (int i = 0; i < taken; ++i) {
        std::array<std::string, 2> cells;
        SplitClipboardRow(lines[static_cast<std::size_t>(i)], cells);
        // A cell that is not a number at all (which the range check would read as 0) is refused too.
        if (!IsNumberText(cells[0]) || !IsNumberText(cells[1]) ||
            !CheckNumberTextInRange(cells[0], nullptr, "-999", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "-100", "9999", false, false)) {
            AfxMessageBox("The data format on the clipboard is not recognised.  Please copy the data again.", MB_OK,
                          "Error");
            return;
        }
        m_X[static_cast<std::size_t>(i)] = cells[0];
        m_Y[static_cast<std::size_t>(i)] = cells[1];
    }
    // Blanks the rows below the pasted ones, so that pasting 4 points over 10 does not leave the
    // last 6 of the old section attached.
    for (int i = taken; i < kRows; ++i) {
        m_X[static_cast<std::size_t>(i)].clear();
        m_Y[static_cast<std::size_t>(i)].clear();
    }
    // WriteControls fills the boxes from the top row, so the table goes back to the start before
    // it is called.
    m_Table.m_TopRow = m_Table.m_PreviousTopRow = 0;
    WriteControls();
    m_Data.m_Changed = 1;
    m_Graph->update();
}

void COverflowXS::accept()
{
    m_Table.ExchangeVisibleRows(true);
    m_Table.RemoveEmptyRows();
    m_Table.ExchangeVisibleRows(false);
    // Only the section shown needs storing here, as the others were stored before the dialog moved
    // away from them.
    if (m_Section && !StoreSection()) return;
    // By now the section has been stored. Answering Yes just keeps the dialog open for more
    // changes.
    if (m_Section && m_Section->IsSymmetric() &&
        AfxMessageBox("Warning:  At low flows the flow will be split equally between the left and right sides of this "
                      "cross section.  This may be unrealistic (e.g. a road with a kerb and gutter on each side where "
                      "the flow should be concentrated on one side).  If you think it is unrealistic you may wish to "
                      "provide separate overflow routes for each side, and change this cross section to represent "
                      "only half the width.  Do you want to change this cross section?",
                      MB_YESNO) == IDYES)
        return;
    QDialog::accept();
}

// Esc and closing the window act as OK.
void COverflowXS::reject() { accept(); }

// The data passed under this name must be a COverflowXSData, as the cast does not check it. The
// result is IDOK however the dialog was closed; m_Changed is what tells the caller of edits.
void RegisterOverflowXSDialog()
{
    DialogService().RegisterDialog("COverflowXS", [](CDialogData& data) {
        COverflowXS dialog(static_cast<COverflowXSData&>(data), DialogParentWindow());
        dialog.exec();
        return IDOK;
    });
}
