/*
 * Builds the tabbed sheet that edits an overflow route and the pages it is made of. The sheet
 * fills a page the first time it is shown and asks the current page's OnKillActive before another
 * tab or OK is accepted; a refusal keeps the user where he is. Pages work directly on the data
 * blocks handed to them and keep a copy from opening time, against which they decide whether to
 * raise the changed flag. Controls are known by numbers, and the same number may serve different
 * controls on different pages, so lookups start from the page.
 */
#include "overflow/ui/OverflowRouteSheet.h"
#include "platform/HelpPages.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "app/TextRoutines.h"
#include "exchange/gis/ImportRow.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/ui/DialogParts.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "overflow/ui/SectionGraph.h"
#include "platform/Text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

// Each count is used twice, for the edits NewTableGrid makes and for the page's CEditBoxTable, and
// the two must agree. The first column is numbered from 203 and the second from 215, so more than
// 12 visible rows would make the numbers collide.
constexpr int kVisibleSpillRows = 8;
constexpr int kVisibleWeirRows = 7;

std::string Text(QWidget* page, int id) { return GetItemText(page, id); }

// Gives -1 when no button of the group is checked; callers that can't store that value turn it
// into 0 with std::max or keep the old value.
int Checked(QButtonGroup* group) { return group->checkedId(); }

// Checks the button with this index, or clears the whole group when the index is negative or has
// no button. An exclusive Qt group does not let its checked button be unchecked, so exclusiveness
// is lifted while clearing and then put back.
void Check(QButtonGroup* group, int index)
{
    if (index >= 0 && group->button(index)) {
        group->button(index)->setChecked(true);
        return;
    }
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    group->setExclusive(exclusive);
}

// The page's name checks, shared by both basic data pages (steps 2 to 4).
bool CheckRouteName(QWidget* page, int nameId, const std::string& name, const COverflowRoute* route, bool& warned)
{
    if (name.empty()) {
        AfxMessageBox("Please enter a name for this overflow route.", MB_ICONERROR | MB_OK, "Error");
        FocusItem(page, nameId);
        return false;
    }
    // The date warning holds the user back once only: the flag belongs to the page, so a second
    // attempt with the same name, or another that looks like a date, goes on to the uniqueness
    // test.
    if (!warned && LooksLikeDate(name)) {
        FocusItem(page, nameId);
        AfxMessageBox("This name looks too much like a date.  This naming system is likely to cause problems when you "
                      "copy data to Exel.  We recommend you use a different naming convention (eg use a letter in the "
                      "name or use backslashes instead of forward slashes).");
        warned = true;
        return false;
    }
    // The route itself is passed along so that its own present name does not count as a clash.
    // Without a shape list the test is left out.
    if (g_ShapeList && !g_ShapeList->IsNameUnique(name, route)) {
        AfxMessageBox(name + " is already used.  Please specify a different name.");
        FocusItem(page, nameId);
        return false;
    }
    return true;
}

// An edit box table of two columns with its headers, row numbers and scroll bar.
QGridLayout* NewTableGrid(QWidget* page, int visibleRows, const QString& header1, const QString& header2)
{
    // Row i gets label 1066 + i and edits 203 + i and 215 + i, so the third row has 1068, 205 and
    // 217. SetUpTable and the CEditBoxTable constructors rely on the same bases; change them
    // together.
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(page, header1, 200), 0, 1);
    grid->addWidget(NewLabel(page, header2, 201), 0, 2);
    for (int i = 0; i < visibleRows; ++i) {
        grid->addWidget(NewLabel(page, QString(), 1066 + i), i + 1, 0);
        grid->addWidget(NewEdit(page, 203 + i), i + 1, 1);
        grid->addWidget(NewEdit(page, 215 + i), i + 1, 2);
    }
    auto* bar = new QScrollBar(Qt::Vertical, page);
    bar->setObjectName("1065");
    grid->addWidget(bar, 1, 3, visibleRows, 1);
    return grid;
}

// The table keeps pointers to the two column vectors and does not own them. They live in the
// page's data, which therefore has to outlast the page; assigning new contents to a vector is
// harmless, as its address stays the same.
void SetUpTable(CEditBoxTable& table, QWidget* page, std::vector<std::string>& column1, std::vector<std::string>& column2)
{
    table.m_pDialog = page;
    table.m_TotalRows = kRouteTableRows;
    table.m_FirstRowNumberControl = 1066;
    table.m_ScrollBar = 1065;
    table.m_ColumnTexts[0] = &column1;
    table.m_ColumnTexts[1] = &column2;
}

// Scrolling takes the visible edits first; a change sets the changed flag and compacts the table.
void ConnectTableScroll(CEditBoxTable& table, QWidget* page, int& changed, std::function<bool()> active = {})
{
    auto* bar = page->findChild<QScrollBar*>("1065");
    // Qt emits actionTriggered before the bar's value changes, so the edits are stored under the
    // rows they still belong to. With valueChanged the bar would already stand at the new
    // position. The table and the flag are held by reference and must live as long as the page.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, page, [&table, &changed, active](int) {
        if (active && !active()) return;
        if (table.ExchangeVisibleRows(true)) {
            changed = 1;
            table.RemoveEmptyRows();
        }
    });
    table.Attach();
}

// "Paste Table": each clipboard line's first two tab-separated cells become the next row, at most 99
// rows; the rows below keep their texts and nothing is range-tested.
bool PasteTableLines(std::vector<std::string>& column1, std::vector<std::string>& column2)
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) return false;
    const std::vector<std::string> lines = ClipboardTextLines(*text);
    if (lines.empty()) return false;
    // The columns are written by index and never grown, so they must already hold as many rows as
    // are pasted. With a limit of 99, 120 clipboard lines fill rows 0 to 98 and the rest is
    // dropped.
    const std::size_t rows = std::min<std::size_t>(lines.size(), kRouteTableRows);
    for (std::size_t i = 0; i < rows; ++i) {
        ImportRow cells;
        SplitTabFields(lines[i], cells);
        column1[i] = cells.Cell(0);
        column2[i] = cells.Cell(1);
    }
    return true;
}

void Help(const char* page) { HelpService().OpenHelpPage(page); }

// The rows both basic data pages begin with: name, notes, (for streams) the lag factor, and the reach
// length with "Scale off Length", which is returned.
QPushButton* AddNameAndLengthRows(QWidget* page, QVBoxLayout* layout, bool lagFactor)
{
    auto* top = new QGridLayout;
    layout->addLayout(top);
    int row = 0;
    AddLabelledEdit(top, row++, "Name", 143);
    top->addWidget(NewLabel(page, "Notes"), row, 0);
    top->addWidget(NewMultiEdit(page, 141), row++, 1);
    if (lagFactor) AddLabelledEdit(top, row++, "Stream Lag Factor", 157, 168);
    // The row is not advanced here, because the scale button goes beside the length in the third
    // column.
    AddLabelledEdit(top, row, "Reach Length (m)", 136, 1233);
    auto* scale = NewButton(page, "Scale off Length", 10);
    top->addWidget(scale, row, 2);
    return scale;
}

} // namespace

// Runs OnOpen the first time the page is shown and not again. Coming back to a tab thus keeps the
// texts in its controls, keeps the opening copy used for change detection, and does not add the
// names to a drop list a second time.
void CRoutePropertyPage::Activate()
{
    if (m_Opened) return;
    m_Opened = true;
    OnOpen();
}

// ---------------------------------------------------------------------------------------------
// COflowMainPage

COflowMainPage::COflowMainPage(RouteBasicPageData& data, COverflowRoute* route, QWidget* parent)
    : CRoutePropertyPage(parent), m_Data(data), m_Route(route)
{
    setObjectName("COflowMainPage");
    auto* layout = new QVBoxLayout(this);
    QPushButton* scale = AddNameAndLengthRows(this, layout, false);

    auto* routing = NewGroup(this, "Flow Routing in Lite Hydraulic Model", 1382);
    auto* routingLayout = new QVBoxLayout(routing);
    m_Routing = NewRadioGroup(this, {{"Simple Translation (no attenuation)", 1475}, {"Kinematic Wave", 1476}},
                              routingLayout);
    layout->addWidget(routing);

    auto* travel = NewGroup(this, "Travel Time (mins)", 1604);
    auto* travelLayout = new QHBoxLayout(travel);
    m_TravelMode = NewRadioGroup(this, {{"Set by PLUVIX", 1603}, {"You specify", 1478}}, travelLayout);
    travelLayout->addWidget(NewEdit(this, 137));
    layout->addWidget(travel);
    layout->addWidget(NewLabel(this, QString(), 1529));

    auto* levels = NewGroup(this, "Extra Data for Full Unsteady Hydraulic Model", 1473);
    auto* levelGrid = new QGridLayout(levels);
    AddLabelledEdit(levelGrid, 0, "Upstream IL (m)", 1036, 1423);
    AddLabelledEdit(levelGrid, 1, "Downstream IL (m)", 1037, 1425);
    layout->addWidget(levels);
    auto* help = NewButton(this, "Help", 9);
    layout->addWidget(help, 0, Qt::AlignRight);

    connect(help, &QPushButton::clicked, this, [] { Help(HelpPage::kOverflowRoute); });
    connect(scale, &QPushButton::clicked, this, &COflowMainPage::OnScaleOffLength);
    // The method is stored at once rather than on leaving, since ShowRouting decides from the
    // stored value what to show.
    connect(m_Routing, &QButtonGroup::idClicked, this, [this](int id) {
        m_Data.m_RoutingMethod = id;
        ShowRouting();
        if (id == 1) SetItemText(this, 1233, "Reach Length (m)");
    });
    connect(m_TravelMode, &QButtonGroup::idClicked, this, [this](int id) {
        m_Data.m_TravelTimeMode = id;
        // A travel time the program is to work out is not kept from an earlier entry, so going
        // back to this mode empties the box before it is disabled.
        if (id == 0) SetItemText(this, 137, "");
        EnableItem(this, 137, id == 1);
    });
    for (int id : {136, 1036, 1037})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::textChanged, this, [this] {
            // The length and both invert levels bear on the calculated travel time, so a change to
            // one of them drops the old result. A time the user gave himself is left alone. The
            // loading flag keeps OnOpen's own writes from counting as such edits.
            if (!m_Loading && Checked(m_TravelMode) == 0) SetItemText(this, 137, "");
        });
}

void COflowMainPage::OnOpen()
{
    m_Loading = true;
    SetItemText(this, 1529, "Note: Travel time is used with the Lite hydraulic model only.");
    // The copy is taken before the controls are filled, and OnKillActive compares with it.
    // Clearing the changed flag afterwards means the flag speaks for this editing session.
    m_Opening = m_Data;
    m_Data.m_Changed = 0;
    SetItemText(this, 143, m_Data.m_Name);
    SetItemText(this, 141, m_Data.m_Notes);
    SetItemText(this, 136, m_Data.m_ReachLength);
    SetItemText(this, 137, m_Data.m_TravelTime);
    SetItemText(this, 1036, m_Data.m_UpstreamInvert);
    SetItemText(this, 1037, m_Data.m_DownstreamInvert);
    // A method other than 0 or 1 has no button here, so neither is checked. OnKillActive then
    // finds -1 and leaves the stored method: a route that came with method 6 still has 6
    // afterwards.
    Check(m_Routing, m_Data.m_RoutingMethod == 0 || m_Data.m_RoutingMethod == 1 ? m_Data.m_RoutingMethod : -1);
    Check(m_TravelMode, m_Data.m_TravelTimeMode);
    ShowRouting();
    std::string title = "Overflow";
    if (m_Route) m_Route->AppendFromToText(title);
    setWindowTitle(QString::fromStdString(title));
    if (!m_Data.m_ShowRoutingGroup) {
        for (int id : {1475, 1476, 1382}) ShowItem(this, id, false);
    } else {
        SetItemText(this, 1382, g_BasicModelAvailable ? "Flow Routing in Basic and Lite Hydraulic Models"
                                                      : "Flow Routing in Lite Hydraulic Model");
    }
    EnableItem(this, 137, m_Data.m_TravelTimeMode != 0);
    m_Loading = false;
}

// Kinematic wave routing takes no travel time, so the whole group and its note disappear. They are
// hidden and not emptied, and come back with their contents when simple translation is chosen
// again.
void COflowMainPage::ShowRouting()
{
    const bool kinematic = m_Data.m_RoutingMethod == 1;
    for (int id : {137, 1604, 1603, 1478, 1529}) ShowItem(this, id, !kinematic);
}

void COflowMainPage::OnScaleOffLength()
{
    if (!m_Route) return;
    double factor = 0.0;
    if (!m_Route->GetDrawingScale(factor)) return;
    // The measurement is written into the route itself, not into the page data, so the former
    // length is kept to be put back if the result is negative. A good result also goes into the
    // box with one decimal, 123.46 as 123.5, and through the box's change signal clears a
    // calculated travel time.
    const float previous = m_Route->m_Length;
    m_Route->MeasureDrawnLength(factor, true);
    if (m_Route->m_Length < 0.0f)
        m_Route->m_Length = previous;
    else
        SetItemText(this, 136, Format("%.1lf", m_Route->m_Length));
}

bool COflowMainPage::OnKillActive()
{
    // The texts are stored before they are tested, so after a refusal the data already holds the
    // rejected entries. This does no harm to change detection, which compares with the opening
    // copy and not with the last attempt.
    RouteBasicPageData& d = m_Data;
    d.m_Name = Text(this, 143);
    d.m_Notes = Text(this, 141);
    d.m_ReachLength = Text(this, 136);
    d.m_TravelTime = Text(this, 137);
    d.m_UpstreamInvert = Text(this, 1036);
    d.m_DownstreamInvert = Text(this, 1037);
    if (Checked(m_Routing) >= 0) d.m_RoutingMethod = Checked(m_Routing);
    // With no button checked the mode falls back to 0, the calculated travel time.
    d.m_TravelTimeMode = std::max(0, Checked(m_TravelMode));
    if (!CheckRouteName(this, 143, d.m_Name, m_Route, m_DateWarned)) return false;
    if (d.m_Notes != m_Opening.m_Notes || d.m_Name != m_Opening.m_Name ||
        d.m_UpstreamInvert != m_Opening.m_UpstreamInvert || d.m_DownstreamInvert != m_Opening.m_DownstreamInvert)
        d.m_Changed = 1;
    // The reach length is needed unless the user gives the travel time for simple translation, the
    // one case that does not depend on it. Kinematic wave routing needs the length whatever the
    // hidden travel time mode says.
    if (!(d.m_RoutingMethod == 0 && d.m_TravelTimeMode == 1) && !CheckItemInRange(this, 136, "1", "99999"))
        return false;
    // The invert levels are optional. A filled downstream level makes both be tested, so the
    // upstream one can't then be blank or out of range; with a blank downstream level neither is
    // tested.
    if (!d.m_DownstreamInvert.empty()) {
        if (!CheckItemInRange(this, 1036, "-999.0", "20000")) return false;
        if (!CheckItemInRange(this, 1037, "-999.0", "20000")) return false;
    }
    // The same condition as for the length, turned round: when the length is excused, the time
    // must lie between 0.1 and 999 minutes.
    if (d.m_RoutingMethod == 0 && d.m_TravelTimeMode == 1 && !CheckItemInRange(this, 137, "0.1", "999")) return false;
    if (d.m_TravelTime != m_Opening.m_TravelTime || d.m_TravelTimeMode != m_Opening.m_TravelTimeMode ||
        d.m_ReachLength != m_Opening.m_ReachLength || d.m_RoutingMethod != m_Opening.m_RoutingMethod)
        d.m_Changed = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// COflowMainPageRORB

COflowMainPageRORB::COflowMainPageRORB(RouteStreamPageData& data, COverflowRoute* route, QWidget* parent)
    : CRoutePropertyPage(parent), m_Data(data), m_Route(route)
{
    setObjectName("COflowMainPageRORB");
    auto* layout = new QVBoxLayout(this);
    QPushButton* scale = AddNameAndLengthRows(this, layout, true);
    auto* condition = NewGroup(this, "Channel condition", 1384);
    auto* conditionLayout = new QVBoxLayout(condition);
    m_Condition = NewRadioGroup(
        this, {{"Natural", 1383}, {"Excavated unlined", 134}, {"Lined or Piped", 135}, {"Drowned", 139}}, conditionLayout);
    layout->addWidget(condition);
    auto* slope = new QGridLayout;
    layout->addLayout(slope);
    AddLabelledEdit(slope, 0, "Avg Channel Slope (%)", 144, 1234);
    auto* source = NewGroup(this, "Use Kc and m from", 1380);
    auto* sourceLayout = new QVBoxLayout(source);
    m_Source = NewRadioGroup(this, {{"Default Hydrological model", 1381}, {"You specify", 1090}}, sourceLayout);
    m_Models = NewDropList(this, 257);
    sourceLayout->addWidget(m_Models);
    layout->addWidget(source);
    auto* help = NewButton(this, "Help", 9);
    layout->addWidget(help, 0, Qt::AlignRight);

    connect(m_Condition, &QButtonGroup::idClicked, this, [this](int) { ShowSlope(); });
    // The list of models matters only when the user names the source himself, which is button 1.
    connect(m_Source, &QButtonGroup::idClicked, this, [this](int id) { ShowItem(this, 257, id == 1); });
    connect(scale, &QPushButton::clicked, this, [this] {
        if (!m_Route) return;
        // Unlike the scale button on the other basic data page, this one leaves the route's stored
        // length alone and fills only the box. A negative length means there is nothing to show,
        // and the typed text stays.
        const double length = m_Route->GetScaledLength();
        if (length >= 0.0) SetItemText(this, 136, Format("%.1lf", length));
    });
    connect(help, &QPushButton::clicked, this,
            [this] { Help(m_Data.m_RoutingMethod == 7 ? HelpPage::kWbnmLayout : HelpPage::kRorbLayout); });
}

void COflowMainPageRORB::ShowSlope()
{
    // A slope counts only for routing method 6 in an excavated unlined (1) or a lined or piped (2)
    // channel. OnKillActive tests the slope under the same condition, so the two must be changed
    // together or a hidden box could stop the user.
    const int condition = Checked(m_Condition);
    const bool shown = m_Data.m_RoutingMethod == 6 && (condition == 1 || condition == 2);
    ShowItem(this, 144, shown);
    ShowItem(this, 1234, shown);
}

void COflowMainPageRORB::OnOpen()
{
    m_Opening = m_Data;
    m_Data.m_Changed = 0;
    SetItemText(this, 143, m_Data.m_Name);
    SetItemText(this, 141, m_Data.m_Notes);
    SetItemText(this, 157, m_Data.m_LagFactor);
    SetItemText(this, 136, m_Data.m_ReachLength);
    SetItemText(this, 144, m_Data.m_Slope);
    Check(m_Condition, m_Data.m_ChannelCondition);
    Check(m_Source, m_Data.m_KcMSource);
    // Methods 6 and 7 share this page but need different inputs: 6 hides the lag factor and offers
    // the hydrological models of type 6, while 7 keeps the lag factor and hides the channel and
    // source groups.
    if (m_Data.m_RoutingMethod == 6) {
        ShowItem(this, 157, false);
        ShowItem(this, 168, false);
        QStringList names;
        for (POSITION pos = g_HydrologicalModels.GetHeadPosition(); pos;) {
            const CLossModel* model = g_HydrologicalModels.GetNext(pos);
            if (model && model->m_Type == 6) names << QString::fromStdString(model->m_Name);
        }
        // Sorting breaks the link between a row of the drop list and its place in the model list,
        // so from here on a model is found by its name and not by its index.
        names.sort();
        m_Models->addItems(names);
        // With no stored model, or one whose name is not among those listed, the index becomes -1
        // and the list shows no choice. Without this step Qt would leave the first name selected,
        // as if the user had picked it.
        m_Models->setCurrentIndex(m_Data.m_Model ? m_Models->findText(QString::fromStdString(m_Data.m_Model->m_Name)) : -1);
        ShowItem(this, 257, m_Data.m_KcMSource != 0);
        ShowSlope();
    } else if (m_Data.m_RoutingMethod == 7) {
        // What remains is the name, the notes, the lag factor and the help button. Labels and
        // group boxes have to be listed as well as edits, since each is shown or hidden by its own
        // number.
        for (int id : {1233, 136, 10, 1380, 1381, 1090, 257, 1384, 1383, 134, 135, 139, 144, 1234}) ShowItem(this, id, false);
    }
    std::string title = "Overflow";
    if (m_Route) m_Route->AppendFromToText(title);
    setWindowTitle(QString::fromStdString(title));
}

bool COflowMainPageRORB::OnKillActive()
{
    RouteStreamPageData& d = m_Data;
    d.m_Name = Text(this, 143);
    d.m_Notes = Text(this, 141);
    d.m_LagFactor = Text(this, 157);
    d.m_ReachLength = Text(this, 136);
    d.m_Slope = Text(this, 144);
    d.m_ChannelCondition = Checked(m_Condition);
    d.m_KcMSource = std::max(0, Checked(m_Source));
    if (!CheckRouteName(this, 143, d.m_Name, m_Route, m_DateWarned)) return false;
    if (d.m_Notes != m_Opening.m_Notes || d.m_Name != m_Opening.m_Name) d.m_Changed = 1;
    // Each method tests just the boxes it shows: the lag factor from 0 to 1 for method 7, and the
    // length, slope and model for method 6.
    if (d.m_RoutingMethod == 7 && !CheckItemInRange(this, 157, "0", "1")) return false;
    if (d.m_RoutingMethod == 6) {
        if (!CheckItemInRange(this, 136, "1", "100000")) return false;
        if ((d.m_ChannelCondition == 1 || d.m_ChannelCondition == 2) && !CheckItemInRange(this, 144, "0.01", "10"))
            return false;
        // A model is demanded only when the user has said he will specify the source. With the
        // default source an empty choice is accepted and the stored model stays as it was.
        if (d.m_KcMSource == 1 && m_Models->currentIndex() < 0) {
            FocusItem(this, 257);
            AfxMessageBox("Please select a hydrological model.");
            return false;
        }
        if (m_Models->currentIndex() >= 0) {
            // The drop list holds names alone, so the chosen one is turned back into a pointer by
            // walking the model list. The route data refers to the model without owning it.
            const std::string chosen = m_Models->currentText().toStdString();
            for (POSITION pos = g_HydrologicalModels.GetHeadPosition(); pos;) {
                CLossModel* model = g_HydrologicalModels.GetNext(pos);
                if (model && model->m_Name == chosen) d.m_Model = model;   // the last of that name
            }
        }
    }
    // Models are compared by pointer, so another model counts as a change even if its values are
    // the same.
    if (d.m_KcMSource != m_Opening.m_KcMSource || d.m_Model != m_Opening.m_Model ||
        d.m_LagFactor != m_Opening.m_LagFactor || d.m_ReachLength != m_Opening.m_ReachLength ||
        d.m_ChannelCondition != m_Opening.m_ChannelCondition || d.m_Slope != m_Opening.m_Slope)
        d.m_Changed = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// COflowDlgEx

COflowDlgEx::COflowDlgEx(RouteSpillPageData& data, COverflowRoute* route, QWidget* parent)
    : CRoutePropertyPage(parent), m_Data(data), m_Route(route), m_Table(kVisibleSpillRows, 2, 203, 215)
{
    setObjectName("COflowDlgEx");
    auto* layout = new QVBoxLayout(this);
    auto* equation = NewGroup(this, "Flow equation");
    auto* equationLayout = new QHBoxLayout(equation);
    m_Mode = NewRadioGroup(this, {{"Use weir equation", 1139}, {"You specify H vs Q", 1140}}, equationLayout);
    layout->addWidget(equation);
    auto* weir = new QGridLayout;
    layout->addLayout(weir);
    AddLabelledEdit(weir, 0, "Weir Coefficient C", 102, 1115);
    AddLabelledEdit(weir, 1, "Crest Length (m)", 107, 1114);
    AddLabelledEdit(weir, 2, "Crest Level (m)", 109, 1111);
    auto* tableFrame = new QWidget(this);
    tableFrame->setObjectName("1117");
    auto* tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    // The controls are created as children of the page, but the layout moves them into the frame.
    // Hiding frame 1117 therefore hides the entire table at once, while a search from the page
    // still finds the edits, as Qt looks through children at every depth.
    tableLayout->addLayout(NewTableGrid(this, kVisibleSpillRows, "Water Level U/S", "Discharge (cu.m/s)"));
    auto* paste = NewButton(this, "Paste Table", 1463);
    tableLayout->addWidget(paste, 0, Qt::AlignLeft);
    layout->addWidget(tableFrame);
    // Spare height stays below the controls, not inside the group.
    layout->addStretch();
    auto* help = NewButton(this, "Help", 9);
    layout->addWidget(help, 0, Qt::AlignRight);

    // The table must know its page, scroll bar number and columns before scrolling is connected,
    // because ConnectTableScroll attaches it as its last step.
    SetUpTable(m_Table, this, m_Data.m_Levels, m_Data.m_Flows);
    ConnectTableScroll(m_Table, this, m_Data.m_Changed);
    connect(m_Mode, &QButtonGroup::idClicked, this, &COflowDlgEx::SetMode);
    connect(paste, &QPushButton::clicked, this, &COflowDlgEx::OnPasteTable);
    connect(help, &QPushButton::clicked, this, [] { Help(HelpPage::kOverflowRoute); });
}

void COflowDlgEx::OnOpen()
{
    m_Table.InitScrollBar();
    m_Opening = m_Data;
    // Only the button is disabled. A mode already stored as 1 would still be shown, so whoever
    // disables the table should hand over data in another mode.
    if (m_Data.m_DisableTable) EnableItem(this, 1140, false);
    if (m_Route) {
        std::string title = "Overflow";
        m_Route->AppendFromToText(title);
        setWindowTitle(QString::fromStdString(title));
    } else {
        // The page can be used without a route, as the headwall defaults sheet does; it then takes
        // a general title in place of the route's ends.
        setWindowTitle("Overtopping Details");
    }
    SetItemText(this, 102, m_Data.m_Coefficient);
    SetItemText(this, 107, m_Data.m_CrestLength);
    SetItemText(this, 109, m_Data.m_CrestLevel);
    Check(m_Mode, m_Data.m_Mode);
    // With false the table goes from the column vectors to the edits, with true from the edits to
    // the vectors, where the result tells whether a text differed.
    m_Table.ExchangeVisibleRows(false);
    ShowMode();
}

// Answers a click and can also be called directly, which is why it sets the button too. This does
// not loop: Qt emits idClicked for a user's click, not for setChecked.
void COflowDlgEx::SetMode(int mode)
{
    m_Data.m_Mode = mode;
    Check(m_Mode, mode);
    ShowMode();
}

void COflowDlgEx::ShowMode()
{
    // The weir boxes belong to mode 0 alone. When no mode is chosen yet (-1) the table is shown
    // instead, and OnKillActive later asks for a choice.
    const bool weir = m_Data.m_Mode == 0;
    for (int id : {102, 1115, 107, 1114, 109, 1111}) ShowItem(this, id, weir);
    // This has to follow the loop above, which would otherwise show the crest level again. A
    // headwall has none to enter, and OnKillActive leaves it untested to match.
    if (m_Data.m_Headwall) {
        ShowItem(this, 109, false);
        ShowItem(this, 1111, false);
    }
    ShowItem(this, 1117, !weir);
}

void COflowDlgEx::ReadControls()
{
    m_Data.m_Coefficient = Text(this, 102);
    m_Data.m_CrestLength = Text(this, 107);
    m_Data.m_CrestLevel = Text(this, 109);
    // The table's edits are taken only while the table is in use, so in weir mode the stored
    // columns are not touched by the hidden boxes.
    if (m_Data.m_Mode == 1) m_Table.ExchangeVisibleRows(true);
}

void COflowDlgEx::OnPasteTable()
{
    // Typed edits are stored first. Pasting 3 lines replaces rows 0 to 2, and without this step a
    // text just typed in row 5 would be overwritten from the old column when the edits are filled
    // again.
    m_Table.ExchangeVisibleRows(true);
    if (!PasteTableLines(m_Data.m_Levels, m_Data.m_Flows)) return;
    m_Table.ExchangeVisibleRows(false);
    m_Data.m_Changed = 1;
}

bool COflowDlgEx::OnKillActive()
{
    ReadControls();
    if (m_Data.m_Mode == 0) {
        if (!CheckItemInRange(this, 102, "1.0", "3.0")) return false;
        if (!CheckItemInRange(this, 107, "0.1", "999")) return false;
        if (!m_Data.m_Headwall && !CheckItemInRange(this, 109, "-999.0", "20000")) return false;
    }
    // In table mode the flag is raised without comparing the rows, so leaving the page with OK
    // counts as a change even if nothing was typed.
    if (m_Data.m_Coefficient != m_Opening.m_Coefficient || m_Data.m_CrestLength != m_Opening.m_CrestLength ||
        m_Data.m_CrestLevel != m_Opening.m_CrestLevel || m_Data.m_Mode != m_Opening.m_Mode || m_Data.m_Mode == 1)
        m_Data.m_Changed = 1;
    // Closing the gaps comes before the tests, which count filled rows from the top and take the
    // first row as the start of the curve. The edits are filled again so that the user sees the
    // rows the messages speak of.
    m_Table.RemoveEmptyRows();
    m_Table.ExchangeVisibleRows(false);
    if (m_Data.m_Mode == -1) {
        AfxMessageBox("Please specify flow equation.");
        return false;
    }
    if (m_Data.m_Mode == 0) return true;
    if (!m_Table.CheckCellsAreNumbers()) return false;
    // Two points are the least that give a curve between level and discharge.
    if (CountFilledRows(m_Data.m_Levels) < 2) {
        AfxMessageBox("Please enter at least 2 rows of data in the table.");
        return false;
    }
    // The curve has to begin where flow begins. The small allowance accepts entries such as 0 or
    // 0.0005 as zero, while 0.01 is turned away.
    if (TextToDouble(m_Data.m_Flows[0]) > 0.001) {
        AfxMessageBox("Please start the table with a value of 0 for the discharge in the first line.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CWeirPropertyPage

CWeirPropertyPage::CWeirPropertyPage(RouteSagWeirPageData& data, QWidget* parent)
    : CRoutePropertyPage(parent), m_Data(data), m_Table(kVisibleWeirRows, 2, 203, 215)
{
    setObjectName("CWeirPropertyPage");
    auto* layout = new QVBoxLayout(this);
    auto* type = NewGroup(this, "Weir type");
    auto* typeLayout = new QVBoxLayout(type);
    m_Type = NewRadioGroup(this,
                           {{"Rectangular broad crested", 1477},
                            {"Parabolic broad crested", 1478},
                            {"You specify", 1479},
                            {"No weir", 1642}},
                           typeLayout);
    layout->addWidget(type);
    auto* values = new QGridLayout;
    layout->addLayout(values);
    AddLabelledEdit(values, 0, "Crest Length (m)", 107, 1128);
    values->addWidget(NewLabel(this, "measured at right angles to direction of flow", 1131), 1, 1);
    values->addWidget(NewLabel(this,
                               "The sag pit is located in the gutter at a low point (sag) along the road.  Water ponding "
                               "above the sag pit can spill over the road centre line.",
                               1481),
                      2, 0, 1, 2);
    values->addWidget(NewLabel(this,
                               "The road centre line forms a parabolic weir crest.  You define the parabola by "
                               "specifying just one point (at say 10 m from the low point) along the road centre line:",
                               1483),
                      3, 0, 1, 2);
    AddLabelledEdit(values, 4, "Height above low point (m)", 108, 1129);
    AddLabelledEdit(values, 5, "Horizontal distance from low point (m)", 109, 1130);
    auto* tableFrame = new QWidget(this);
    tableFrame->setObjectName("1117");
    auto* tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    // As on the other weir page, the layout moves these controls into frame 1117, so that ShowType
    // can hide them together.
    tableLayout->addLayout(NewTableGrid(this, kVisibleWeirRows, "Depth (m)", "Discharge (cu.m/s)"));
    auto* paste = NewButton(this, "Paste Table", 1482);
    tableLayout->addWidget(paste, 0, Qt::AlignLeft);
    layout->addWidget(tableFrame);
    layout->addWidget(NewLabel(this,
                               "Note:  This data is used in the full unsteady hydraulic model only.  The Lite hydraulic "
                               "model assumes zero depth over the weir at a sag pit."));
    auto* help = NewButton(this, "Help", 9);
    layout->addWidget(help, 0, Qt::AlignRight);

    SetUpTable(m_Table, this, m_Data.m_Depths, m_Data.m_Flows);
    // Scrolling stores edits only for type 2; for the other types the table is hidden and its
    // boxes must not raise the changed flag.
    ConnectTableScroll(m_Table, this, m_Data.m_Changed, [this] { return m_Data.m_Type == 2; });
    connect(m_Type, &QButtonGroup::idClicked, this, &CWeirPropertyPage::SetType);
    connect(paste, &QPushButton::clicked, this, &CWeirPropertyPage::OnPasteTable);
    connect(help, &QPushButton::clicked, this, [] { Help(HelpPage::kOverflowRouteFromStorage); });
}

void CWeirPropertyPage::OnOpen()
{
    // The usual distance of 10 m is filled in before the opening copy is taken. Done afterwards,
    // it would look like an entry by the user and mark the route as changed.
    if (m_Data.m_Texts[2].empty()) m_Data.m_Texts[2] = "10";
    m_Opening = m_Data;
    m_Data.m_Changed = 0;
    m_Table.InitScrollBar();
    SetItemText(this, 107, m_Data.m_Texts[0]);
    SetItemText(this, 108, m_Data.m_Texts[1]);
    SetItemText(this, 109, m_Data.m_Texts[2]);
    Check(m_Type, m_Data.m_Type);
    m_Table.ExchangeVisibleRows(false);
    ShowType();
}

void CWeirPropertyPage::SetType(int type)
{
    // The type being left is looked at first: if it was the table, its visible edits are stored
    // before they are hidden, and they are filled again on return. A switch from 2 to 0 and back
    // thus loses nothing typed.
    if (m_Data.m_Type == 2) m_Table.ExchangeVisibleRows(true);
    m_Data.m_Type = type;
    Check(m_Type, type);
    if (type == 2) m_Table.ExchangeVisibleRows(false);
    ShowType();
}

void CWeirPropertyPage::ShowType()
{
    // Type 3, no weir, matches none of the three conditions, so all inputs disappear, and
    // OnKillActive has no range to test for it.
    const int type = m_Data.m_Type;
    for (int id : {107, 1128, 1131}) ShowItem(this, id, type == 0);
    for (int id : {1481, 1483, 108, 1129, 109, 1130}) ShowItem(this, id, type == 1);
    ShowItem(this, 1117, type == 2);
}

void CWeirPropertyPage::OnPasteTable()
{
    // Stores what has been typed, so that rows below the pasted ones keep it.
    m_Table.ExchangeVisibleRows(true);
    if (!PasteTableLines(m_Data.m_Depths, m_Data.m_Flows)) return;
    m_Table.ExchangeVisibleRows(false);
    m_Data.m_Changed = 1;
}

bool CWeirPropertyPage::OnKillActive()
{
    m_Data.m_Texts[0] = Text(this, 107);
    m_Data.m_Texts[1] = Text(this, 108);
    m_Data.m_Texts[2] = Text(this, 109);
    const int type = m_Data.m_Type;
    if (type == 2) m_Table.ExchangeVisibleRows(true);
    if (type == 0 && !CheckItemInRange(this, 107, "0.1", "1000.0")) return false;
    if (type == 1) {
        if (!CheckItemInRange(this, 108, "0.1", "1.0")) return false;
        if (!CheckItemInRange(this, 109, "1.0", "1000.0")) return false;
    }
    if (type == 2) {
        // The table is not compared with its opening contents; using it is enough to raise the
        // flag, even when a test below refuses the page.
        m_Data.m_Changed = 1;
        m_Table.RemoveEmptyRows();
        m_Table.ExchangeVisibleRows(false);
        const std::string& first = m_Data.m_Depths[0];
        // A blank first depth is refused by a test of its own and not left to its numeric value. A
        // first row of 0.05 is refused as well, since the table must start at zero depth.
        if (first.empty() || TextToDouble(first) != 0.0) {
            AfxMessageBox("Please enter 0,0 on the first line of the table");
            return false;
        }
        // Empty rows have just been removed, so the filled ones lie together from row 0 and the
        // loop need not look further. Each needs a flow beside its depth, and both texts must be
        // numbers.
        const int rows = CountFilledRows(m_Data.m_Depths);
        for (int i = 0; i < rows; ++i) {
            const std::string& depth = m_Data.m_Depths[static_cast<std::size_t>(i)];
            const std::string& flow = m_Data.m_Flows[static_cast<std::size_t>(i)];
            if (flow.empty()) {
                AfxMessageBox("At least one line in the table is incomplete.", MB_OK, "ERROR");
                return false;
            }
            if (!IsNumberText(depth) || !IsNumberText(flow)) {
                AfxMessageBox("Values in the table are not acceptable", MB_OK, "ERROR");
                return false;
            }
        }
    }
    // Texts are compared as typed, so 10 changed to 10.0 counts as a change.
    for (int i = 0; i < 3; ++i)
        if (m_Data.m_Texts[i] != m_Opening.m_Texts[i]) m_Data.m_Changed = 1;
    if (type != m_Opening.m_Type) m_Data.m_Changed = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// COflowXSPage

COflowXSPage::COflowXSPage(RouteSectionPageData& data, COverflowRoute* route, const RouteBasicPageData* basic,
                           QWidget* parent)
    : CRoutePropertyPage(parent), m_Data(data), m_Route(route), m_Basic(basic)
{
    setObjectName("COflowXSPage");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* shape = new QHBoxLayout;
    left->addLayout(shape);
    shape->addWidget(NewLabel(this, "Shape"));
    m_Shapes = NewDropList(this, 176);
    shape->addWidget(m_Shapes, 1);
    // The graph asks for its data through this function when it needs it, and gets false while no
    // section is chosen. Since nothing is copied beforehand, whoever changes m_Section or the
    // depth must call update on the graph.
    m_Graph = new CSectionGraphArea(this, [this](SectionGraphData& graph) {
        if (!m_Section) return false;
        graph.m_X = m_Section->m_UserX;
        graph.m_Y = m_Section->m_UserRL;
        graph.m_LeftOverbank = m_Section->m_LOBPresent != 0;
        graph.m_RightOverbank = m_Section->m_ROBPresent != 0;
        graph.m_LeftDivide = TextToDouble(m_Section->m_LeftBankX);
        graph.m_RightDivide = TextToDouble(m_Section->m_RightBankX);
        // The depth is measured from the bed, so the level drawn is their sum: bed level 12.30 and
        // depth 0.25 give 12.55. A depth of -999 means none is known, and no water level is set.
        if (m_DepthForGraph > -999.0) graph.m_WaterLevel = m_Section->GetBedLevel() + m_DepthForGraph;
        return true;
    });
    left->addWidget(m_Graph, 1);
    auto* view = NewGroup(this, "This is the cross section view", 1644);
    auto* viewLayout = new QHBoxLayout(view);
    m_View = NewRadioGroup(this, {{"looking downstream", 1642}, {"looking upstream", 1643}}, viewLayout);
    left->addWidget(view);

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* values = new QGridLayout;
    right->addLayout(values);
    AddLabelledEdit(values, 0, "% of downstream catchment flow carried by this channel", 102);
    AddLabelledEdit(values, 1, "Channel slope (%)", 144);
    auto* calc = NewButton(this, "Calc Slope", 1494);
    values->addWidget(calc, 1, 2);
    auto* safe = NewGroup(this, "Safe Depths and Flow Rates");
    auto* safeGrid = new QGridLayout(safe);
    auto* safeButtons = new QVBoxLayout;
    m_SafeMode = NewRadioGroup(this, {{"Use default values for this cross section", 131}, {"You specify", 132}},
                               safeButtons);
    safeGrid->addLayout(safeButtons, 0, 0, 1, 2);
    AddLabelledEdit(safeGrid, 1, "Safe Depth for Major Storms (m)", 148, 1432);
    AddLabelledEdit(safeGrid, 2, "Safe Depth for Minor Storms (m)", 149, 1433);
    AddLabelledEdit(safeGrid, 3, "Safe Depth x Velocity (sq.m/sec)", 150, 1434);
    right->addWidget(safe);
    // These texts hold the places of the results; ShowResults replaces them when the page has a
    // route.
    right->addWidget(NewLabel(this, "For Major Storms:", 1323));
    right->addWidget(NewLabel(this, "Safe Flow = ????? cu.m/sec", 1324));
    right->addWidget(NewLabel(this, "Maximum Flow = ????cu.m/s", 107));
    right->addWidget(NewLabel(this, "Corresponding Velocity = ????? m/s", 1325));
    right->addWidget(NewLabel(this, "Maximum Depth = ?????m  -  UNSAFE", 1320));
    right->addWidget(NewLabel(this, "Maximum flow width = ?????m", 1321));
    right->addWidget(NewLabel(this, "Maximum D x V = ?????sq.m/sec  -  UNSAFE", 1322));
    auto* help = NewButton(this, "Help", 9);
    right->addWidget(help, 0, Qt::AlignRight);
    right->addStretch();

    // Qt emits activated for a user's choice but not for setCurrentIndex. OnOpen can thus select
    // the stored shape without OnChooseShape running and replacing safe depths the user had
    // specified.
    connect(m_Shapes, &QComboBox::activated, this, &COflowXSPage::OnChooseShape);
    connect(m_SafeMode, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 0) {
            OnUseDefaults();
        } else {
            m_Data.m_SafeDepthMode = 1;
            for (int box : {148, 149, 150}) EnableItem(this, box, true);
        }
    });
    connect(calc, &QPushButton::clicked, this, &COflowXSPage::OnCalcSlope);
    connect(help, &QPushButton::clicked, this, [] { Help(HelpPage::kOverflowRoute); });
}

void COflowXSPage::WriteBoxes()
{
    CDataExchange show{false, this};
    // A negative share stands for a value not given and is shown as an empty box, where a plain
    // exchange would show the number -1. ReadBoxes does the reverse.
    if (m_Data.m_DownstreamAreaShare >= 0.0f)
        ExchangeFloatText(&show, 102, m_Data.m_DownstreamAreaShare);
    else
        SetItemText(this, 102, "");
    SetItemText(this, 144, m_Data.m_Slope);
    ExchangeFloatText(&show, 148, m_Data.m_SafeDepthMajor);
    ExchangeFloatText(&show, 149, m_Data.m_SafeDepthMinor);
    ExchangeFloatText(&show, 150, m_Data.m_SafeDepthVelocity);
    Check(m_SafeMode, m_Data.m_SafeDepthMode);
    Check(m_View, m_Data.m_ViewDirection);
    // The three safe limits can be edited only when the user specifies them; in mode 0 they show
    // the section's own values.
    for (int box : {148, 149, 150}) EnableItem(this, box, m_Data.m_SafeDepthMode != 0);
}

bool COflowXSPage::ReadBoxes()
{
    CDataExchange read{true, this};
    // A blank box is stored as -1 before the range test, so that the test does not see the number
    // left from an earlier reading. For a filled box the 0 is only a start value, replaced by the
    // exchange.
    m_Data.m_DownstreamAreaShare = Text(this, 102).empty() ? -1.0f : 0.0f;
    if (!Text(this, 102).empty() && !ExchangeFloatText(&read, 102, m_Data.m_DownstreamAreaShare)) return false;
    if (!CheckFloatRange(&read, 102, m_Data.m_DownstreamAreaShare, 0.0f, 100.0f)) return false;
    // The slope is kept as text and not tested here; OnKillActive does that once a section has
    // been found.
    m_Data.m_Slope = Text(this, 144);
    if (!ExchangeFloatText(&read, 148, m_Data.m_SafeDepthMajor)) return false;
    if (!CheckFloatRange(&read, 148, m_Data.m_SafeDepthMajor, 0.0f, 5.0f)) return false;
    if (!ExchangeFloatText(&read, 149, m_Data.m_SafeDepthMinor)) return false;
    if (!CheckFloatRange(&read, 149, m_Data.m_SafeDepthMinor, 0.0f, 5.0f)) return false;
    if (!ExchangeFloatText(&read, 150, m_Data.m_SafeDepthVelocity)) return false;
    if (!CheckFloatRange(&read, 150, m_Data.m_SafeDepthVelocity, 0.0f, 10.0f)) return false;
    // Reading stops at the first bad box, so the modes are stored only when all the numbers have
    // passed, while numbers read before the bad one stay in the data.
    m_Data.m_SafeDepthMode = std::max(0, Checked(m_SafeMode));
    m_Data.m_ViewDirection = std::max(0, Checked(m_View));
    return true;
}

void COflowXSPage::OnOpen()
{
    m_Section = nullptr;
    m_Opening = m_Data;
    m_Data.m_Changed = 0;
    if (g_OverflowCrossSectionList.empty()) {
        AfxMessageBox("You must add one or more cross section shapes to the Overflow Route Data Base (under the Project "
                      "Menu item) before you can use this page.");
    } else {
        for (const auto& section : g_OverflowCrossSectionList) {
            m_Shapes->addItem(QString::fromStdString(section->m_Name));
            // The route refers to its section by id, and the first one with that id is taken. The
            // pointer goes to an object owned by the global list, so the section must not be
            // removed while the page is open.
            if (section->m_Id == m_Data.m_SectionId && !m_Section) {
                m_Section = section.get();
                m_Shapes->setCurrentIndex(m_Shapes->count() - 1);
            }
        }
        // Qt selects the first item by itself when names are added to an empty list. Without this
        // line a route whose section is not found would seem to use the first shape, and
        // OnKillActive would accept it.
        if (!m_Section) m_Shapes->setCurrentIndex(-1);
    }
    // In default mode the limits are taken afresh from the section, so later edits to the section
    // reach the route. As the opening copy is older than this step, a limit that differs from the
    // stored one raises the changed flag on leaving.
    if (m_Data.m_SafeDepthMode == 0 && m_Section) {
        m_Data.m_SafeDepthMajor = m_Section->m_SafeDepthMajor;
        m_Data.m_SafeDepthMinor = m_Section->m_SafeDepthMinor;
        m_Data.m_SafeDepthVelocity = m_Section->m_SafeDepthVelocity;
    }
    WriteBoxes();
    ShowResults();
    m_Graph->update();
}

void COflowXSPage::OnChooseShape(int position)
{
    // The names were added in the order of the section list and are not sorted, so the position in
    // the drop list can be used to find the section.
    CCrossSection* section = OverflowSectionAt(position);
    if (!section) return;
    m_Section = section;
    m_Data.m_SectionId = section->m_Id;
    // The new section's limits replace the present ones in either mode. In mode 1 the user can
    // then edit them again, as the mode itself is not changed.
    m_Data.m_SafeDepthMajor = section->m_SafeDepthMajor;
    m_Data.m_SafeDepthMinor = section->m_SafeDepthMinor;
    m_Data.m_SafeDepthVelocity = section->m_SafeDepthVelocity;
    WriteBoxes();
    ShowResults();
    m_Graph->update();
}

void COflowXSPage::OnUseDefaults()
{
    m_Data.m_SafeDepthMode = 0;
    if (m_Section) {
        m_Data.m_SafeDepthMajor = m_Section->m_SafeDepthMajor;
        m_Data.m_SafeDepthMinor = m_Section->m_SafeDepthMinor;
        m_Data.m_SafeDepthVelocity = m_Section->m_SafeDepthVelocity;
        // Only these three boxes are written. WriteBoxes would also put the stored share and slope
        // over what has been typed in those boxes since. The %g format shows a float of 0.3 as
        // 0.3, without trailing digits.
        SetItemText(this, 148, Format("%g", m_Data.m_SafeDepthMajor));
        SetItemText(this, 149, Format("%g", m_Data.m_SafeDepthMinor));
        SetItemText(this, 150, Format("%g", m_Data.m_SafeDepthVelocity));
    }
    for (int box : {148, 149, 150}) EnableItem(this, box, false);
}

void COflowXSPage::OnCalcSlope()
{
    if (!m_Route) return;
    // The basic data page's texts as typed there.
    std::string upstream, downstream, length;
    // The live texts are preferred because they hold what the user sees. A page that has not been
    // opened has empty controls, so the stored data serves in that case; with neither source the
    // three texts stay blank.
    if (m_BasicPage && static_cast<CRoutePropertyPage*>(m_BasicPage)->IsOpened()) {
        upstream = GetItemText(m_BasicPage, 1036);
        downstream = GetItemText(m_BasicPage, 1037);
        length = GetItemText(m_BasicPage, 136);
    } else if (m_Basic) {
        upstream = m_Basic->m_UpstreamInvert;
        downstream = m_Basic->m_DownstreamInvert;
        length = m_Basic->m_ReachLength;
    }
    std::string slope;
    // The slope box is changed only if the calculation succeeds, and the text is stored later,
    // when the boxes are read.
    if (CalculateRouteSlope(*m_Route, upstream, downstream, length, slope)) SetItemText(this, 144, slope);
}

void COflowXSPage::ShowResults()
{
    if (!m_Route) return;
    // The results follow the values in m_Data, not texts still waiting in the boxes, so a typed
    // slope has no effect here until it has been read. m_Section may be null.
    const RouteSectionResults r =
        ComputeRouteSectionResults(*m_Route, m_Section, m_Data.m_Slope, m_Data.m_SafeDepthMajor,
                                   m_Data.m_SafeDepthMinor, m_Data.m_SafeDepthVelocity);
    SetItemText(this, 1323, r.m_Heading);
    SetItemText(this, 1324, r.m_SafeFlow);
    SetItemText(this, 107, r.m_Flow);
    SetItemText(this, 1325, r.m_Velocity);
    SetItemText(this, 1320, r.m_Depth);
    SetItemText(this, 1321, r.m_Width);
    SetItemText(this, 1322, r.m_DepthVelocity);
    if (r.m_DepthForGraph > -999.0) m_DepthForGraph = r.m_DepthForGraph;
}

bool COflowXSPage::OnKillActive()
{
    if (!ReadBoxes()) return false;
    // With an empty section list nothing can be selected, so this page refuses both another tab
    // and OK. Cancel still closes the sheet, as it runs no page checks.
    if (m_Shapes->currentIndex() < 0) {
        AfxMessageBox("Please select a shape");
        return false;
    }
    const std::string chosen = m_Shapes->currentText().toStdString();
    CCrossSection* named = nullptr;
    // The section is looked up by the name on show, and the first of that name supplies the id.
    for (const auto& section : g_OverflowCrossSectionList)
        if (section->m_Name == chosen) {
            named = section.get();
            break;
        }
    if (named) m_Data.m_SectionId = named->m_Id;
    // The slope must lie between 0.01 and 100 per cent, so a blank or zero slope does not pass
    // with a section chosen.
    if (named && !CheckItemInRange(this, 144, ".01", "100")) return false;
    if (m_Data.m_Slope != m_Opening.m_Slope || m_Data.m_DownstreamAreaShare != m_Opening.m_DownstreamAreaShare ||
        m_Data.m_SectionId != m_Opening.m_SectionId || m_Data.m_SafeDepthMode != m_Opening.m_SafeDepthMode ||
        m_Data.m_SafeDepthMajor != m_Opening.m_SafeDepthMajor || m_Data.m_SafeDepthMinor != m_Opening.m_SafeDepthMinor ||
        m_Data.m_SafeDepthVelocity != m_Opening.m_SafeDepthVelocity ||
        m_Data.m_ViewDirection != m_Opening.m_ViewDirection)
        m_Data.m_Changed = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The sheet

COverflowRouteSheet::COverflowRouteSheet(COverflowRouteSheetData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("COverflowRouteSheet");
    setWindowTitle(QString::fromStdString(data.m_Title));
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    layout->addWidget(m_Tabs);
    // A stream gets its own basic data page and no cross section page; other routes get both, and
    // the section page is given the basic page so that it can read the lengths and levels typed
    // there.
    if (data.m_Stream) {
        m_Tabs->addTab(new COflowMainPageRORB(data.m_StreamPage, data.m_Route, this), "Basic Data");
    } else {
        m_BasicPage = new COflowMainPage(data.m_Basic, data.m_Route, this);
        m_Tabs->addTab(m_BasicPage, "Basic Data");
    }
    if (data.m_SpillPage == COverflowRouteSheetData::kWeirEquationPage)
        m_Tabs->addTab(new COflowDlgEx(data.m_Spill, data.m_Route, this), "Weir Data");
    else if (data.m_SpillPage == COverflowRouteSheetData::kSagWeirPage)
        m_Tabs->addTab(new CWeirPropertyPage(data.m_SagWeir, this), "Weir Data");
    if (!data.m_Stream) {
        auto* section = new COflowXSPage(data.m_Section, data.m_Route, &data.m_Basic, this);
        section->m_BasicPage = m_BasicPage;
        m_Tabs->addTab(section, "Cross Section Data");
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    auto* cancel = NewButton(this, "Cancel", 2);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &COverflowRouteSheet::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A page that refuses to be left stays shown.
    connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt has already switched when this signal arrives, so the old tab is put back first and
        // the page being left is in view when its checks show a message or set the focus. The
        // guard stops these switches from calling in again. Clicking tab 2 from tab 0 goes back to
        // 0, runs page 0's checks, and then moves to 2 if they pass.
        if (m_Switching || index == m_Current) return;
        m_Switching = true;
        m_Tabs->setCurrentIndex(m_Current);
        m_Switching = false;
        SelectPage(index);
    });
    // The first tab was selected while the tabs were being added, before the signal was connected,
    // so its page has to be opened by hand. The cast here and in the methods below requires each
    // tab to be a CRoutePropertyPage.
    static_cast<CRoutePropertyPage*>(m_Tabs->widget(0))->Activate();
    ArrangeDialog(this);
}

bool COverflowRouteSheet::SelectPage(int index)
{
    // Asking for the current page succeeds without running its checks.
    if (index == m_Current) return true;
    auto* page = static_cast<CRoutePropertyPage*>(m_Tabs->widget(m_Current));
    if (!page->OnKillActive()) return false;
    // The guard is needed here too, as this switch sends the same signal as a click. The current
    // index is updated before the new page opens, so a message shown by its OnOpen finds the sheet
    // in its new state.
    m_Switching = true;
    m_Tabs->setCurrentIndex(index);
    m_Switching = false;
    m_Current = index;
    static_cast<CRoutePropertyPage*>(m_Tabs->widget(index))->Activate();
    return true;
}

void COverflowRouteSheet::accept()
{
    // Only the page in view is checked. Pages visited earlier had to pass their checks to be left,
    // and pages never opened keep the data they came with, without checks.
    auto* page = static_cast<CRoutePropertyPage*>(m_Tabs->widget(m_Current));
    if (!page->OnKillActive()) return;
    QDialog::accept();
}

void RegisterOverflowRouteSheet()
{
    DialogService().RegisterDialog("COverflowRouteSheet", [](CDialogData& data) {
        // The pages write into the caller's data while the sheet is open, and Cancel does not undo
        // this. The caller has to go by the returned value to decide whether the data may be used.
        COverflowRouteSheet sheet(static_cast<COverflowRouteSheetData&>(data), DialogParentWindow());
        return sheet.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
