/*
 * Lets the user describe design storms in three dialogs: one storm from an ARR87 pattern, a set of
 * ARR87 storms for several recurrence intervals and durations, and one synthetic storm. Each
 * constructor builds the controls under numeric ids and then loads them from m_Data through a
 * CDataExchange; each accept reads them back the other way, checks them and closes the dialog only
 * when nothing is refused. The ids tie these steps together, so a control's number must agree in
 * its creation, its exchange and its lookups. The single-pattern dialog builds its storm before
 * closing, while the other two hand back only the choices.
 */
#include "rainfall/ui/ARRDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace stormkit;

namespace {

// The place of an id in this list is the zone index, so the list has to run in step with the 131 +
// i of ZoneGroup: button 133 is zone index 2.
constexpr std::initializer_list<int> kZoneButtons = {131, 132, 133, 134, 135, 136, 137, 138};

// Shared by the single-pattern and the bulk dialog, which both exchange the zone through
// kZoneButtons. The parent widget owns the group and, through it, the buttons.
QGroupBox* ZoneGroup(QWidget* parent)
{
    auto* group = new QGroupBox("Rainfall Zone (Figure 3.2 of ARR87)", parent);
    auto* layout = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < kArr87ZoneCount; ++i) {
        auto* radio = Named(new QRadioButton(kArr87ZoneTexts[i], group), 131 + i);
        buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

} // namespace

// The controls are created first and loaded last, because the exchange finds them by their ids.
// The duration travels as the text of the combo's entry, not as its index.
CARRDlg::CARRDlg(CArr87StormData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CARRDlg");
    setWindowTitle("Select a Pattern from Australian Rainfall and Runoff");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ZoneGroup(this));
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Storm Duration", this));
    auto* combo = Named(new QComboBox(this), 106);
    for (const char* text : kArr87DurationTexts) combo->addItem(text);
    right->addWidget(combo);
    right->addWidget(new QLabel("Annual Recurrence Interval (years)", this));
    right->addWidget(Edit(this, 104));
    right->addWidget(new QLabel("Average Intensity (mm/h)", this));
    auto* intensityRow = new QHBoxLayout;
    intensityRow->addWidget(Edit(this, 105));
    auto* calc = Button(this, 1292, "<- Calc");
    intensityRow->addWidget(calc);
    right->addLayout(intensityRow);
    auto* ifd = Button(this, 1291, "IFD Data");
    right->addWidget(ifd);
    right->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    auto* help = Button(this, 9, "&Help");
    // A button with the help role triggers neither accepted nor rejected, so it gets its own
    // connection below and leaves the dialog open.
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    right->addWidget(buttons);
    layout->addLayout(right);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kArr87Pattern); });
    connect(ifd, &QPushButton::clicked, this, [this] { EditArr87IfdData(m_Data.m_IfdDialogMode); });
    connect(calc, &QPushButton::clicked, this, [this] { CalculateAverageIntensity(); });

    CDataExchange dx{false, this};
    ExchangeRadio(&dx, kZoneButtons, m_Data.m_ZoneIndex);
    ExchangeInt(&dx, 104, m_Data.m_Ari);
    ExchangeFloatText(&dx, 105, m_Data.m_AverageIntensity);
    ExchangeText(&dx, 106, m_Data.m_DurationText);
    MoveLower(this);
    ArrangeDialog(this);
}

// Fills the intensity edit from the ARI and duration now shown, without closing the dialog. Both
// are read from the controls because typed values reach m_Data only on OK.
void CARRDlg::CalculateAverageIntensity()
{
    auto* combo = findChild<QComboBox*>("106");
    auto* ariEdit = findChild<QLineEdit*>("104");
    // The ARI is cut to a whole number before the test, so 0.5 becomes 0 and is refused while 1.9
    // counts as 1.
    const int ari = static_cast<int>(TextToDouble(ariEdit->text().toStdString()));
    if (combo->currentIndex() < 0 || ari < 1) {
        AfxMessageBox(kArr87MissingAriMessage);
        return;
    }
    const std::string durationText = combo->currentText().toStdString();
    // The 50-year, 72-hour value stands in for the whole IFD set here: when it is empty, the data
    // count as not yet entered.
    if (g_Ifd50Year72Hour.empty()) {
        AfxMessageBox(kArr87MissingIfdMessage);
        return;
    }
    std::string text;
    // On failure the edit keeps its text. On success the result is only a proposal: accept reads
    // edit 105 again, so the user may still overwrite it.
    if (!CalculateArr87AverageIntensity(ari, durationText, m_Data.m_AverageIntensity, &text)) return;
    findChild<QLineEdit*>("105")->setText(QString::fromStdString(text));
}

// Reads into a separate object first, so that a value that cannot be read or lies out of range
// leaves m_Data as it was. The ARI must be 1 to 10000 and the intensity 0.2 to 1200 mm/h.
void CARRDlg::accept()
{
    CArr87StormData read;
    CDataExchange dx{true, this};
    if (!ExchangeInt(&dx, 104, read.m_Ari) || !CheckIntRange(&dx, 104, read.m_Ari, 1, 10000)) return;
    if (!ExchangeFloatText(&dx, 105, read.m_AverageIntensity)) return;
    if (!CheckFloatRange(&dx, 105, read.m_AverageIntensity, 0.2f, 1200.0f)) return;
    ExchangeRadio(&dx, kZoneButtons, read.m_ZoneIndex);
    ExchangeText(&dx, 106, read.m_DurationText);
    // Copied field by field, because m_Data also carries members that no control here supplies,
    // such as the IFD dialog mode, and assigning the whole object would overwrite them.
    m_Data.m_Ari = read.m_Ari;
    m_Data.m_AverageIntensity = read.m_AverageIntensity;
    m_Data.m_ZoneIndex = read.m_ZoneIndex;
    m_Data.m_DurationText = read.m_DurationText;
    // CheckChoices judges m_Data itself, so the copy above has to come first. After a refusal the
    // dialog stays open and m_Data keeps the new values.
    const std::string refusal = m_Data.CheckChoices();
    if (!refusal.empty()) {
        AfxMessageBox(refusal);
        return;
    }
    // Built before closing, so an accepted dialog always leaves a storm in m_BuiltStorm; when none
    // can be built, the dialog stays open.
    m_Data.m_BuiltStorm = m_Data.BuildNamedStorm();
    if (!m_Data.m_BuiltStorm) return;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

namespace {

// One index serves the whole row: text i labels check box 1552 + i and AMC edit 1582 + i, and
// belongs to m_AriChosen[i] and m_Amc[i]. A change of order here must be made in the data as well.
constexpr const char* kBulkAriTexts[kBulkAriCount] = {"1 year",   "2 years",  "5 years",  "10 years",
                                                      "20 years", "50 years", "100 years"};
// Answering Yes removes nothing by itself; it returns the user to the dialog to clear the boxes.
constexpr const char* kLongStormQuestion =
    "Warning:  Storm durations longer than 6 hours are unlikely to be critical.  These long storms can take a long "
    "time to run.  You can always add these storms later if say the 6 hour storm appears to be critical.  Do you want "
    "to remove these storms?";

} // namespace

CAddStorms::CAddStorms(CAddStormsData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CAddStorms");
    setWindowTitle("Add ARR87 Storms");
    auto* layout = new QGridLayout(this);

    auto* methodGroup = new QGroupBox("Calculate Average Intensities", this);
    auto* methodLayout = new QVBoxLayout(methodGroup);
    auto* methods = new QButtonGroup(methodGroup);
    auto* bom = Named(new QRadioButton("using BOM format table", methodGroup), 139);
    // The order of 139 and 141 in the exchange gives the method its value: 0 for the BOM table, 1
    // for the coefficients.
    auto* coefficients = Named(new QRadioButton("using 9 coefficents from ARR87", methodGroup), 141);
    methods->addButton(bom, 0);
    methods->addButton(coefficients, 1);
    methodLayout->addWidget(bom);
    methodLayout->addWidget(coefficients);
    auto* note = new QLabel("IFD tables for any site in Australia can be made on the Bureau of Meteorology's website "
                            "(Water Information, Design Rainfalls).",
                            methodGroup);
    note->setWordWrap(true);
    methodLayout->addWidget(note);
    layout->addWidget(methodGroup, 0, 0);
    layout->addWidget(ZoneGroup(this), 1, 0);

    auto* ariGroup = new QGroupBox("Recurrence Intervals", this);
    auto* ariLayout = new QGridLayout(ariGroup);
    ariLayout->addWidget(new QLabel("Antecedent Moisture Condition", ariGroup), 0, 1);
    for (int i = 0; i < kBulkAriCount; ++i) {
        // The seven boxes take 1552 to 1558 and the durations start at 1559, so one more interval
        // would collide with the first duration. The durations in turn have room for 23 ids before
        // the AMC edits at 1582.
        auto* box = Named(new QCheckBox(kBulkAriTexts[i], ariGroup), 1552 + i);
        auto* amc = Edit(ariGroup, 1582 + i);
        ariLayout->addWidget(box, i + 1, 0);
        ariLayout->addWidget(amc, i + 1, 1);
        // Each AMC edit shows only while its interval is ticked. The connection is made before the
        // values are loaded, so that a box ticked by the load brings up its edit.
        amc->hide();
        connect(box, &QCheckBox::toggled, amc, &QWidget::setVisible);
    }
    layout->addWidget(ariGroup, 0, 1);

    auto* durationGroup = new QGroupBox("Storm Durations", this);
    auto* durationLayout = new QGridLayout(durationGroup);
    // Filled downwards in columns of 11: duration 13 lands in row 2 of column 1, both counted from
    // 0.
    for (int i = 0; i < kArr87DurationCount; ++i)
        durationLayout->addWidget(Named(new QCheckBox(kArr87DurationTexts[i], durationGroup), 1559 + i), i % 11, i / 11);
    layout->addWidget(durationGroup, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The reject role makes Previous end the dialog like Cancel, with m_Data unchanged; Next runs
    // accept.
    auto* previous = Named(buttons->addButton("Previous", QDialogButtonBox::RejectRole), 2);
    auto* next = Named(buttons->addButton("Next", QDialogButtonBox::AcceptRole), 1);
    next->setDefault(true);
    (void)previous;
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);

    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {139, 141}, m_Data.m_Method);
    ExchangeRadio(&dx, kZoneButtons, m_Data.m_ZoneIndex);
    for (int i = 0; i < kBulkAriCount; ++i) {
        // A local copy is enough, since this exchange only writes to the controls; accept stores
        // the values read back.
        float amc = static_cast<float>(m_Data.m_Amc[i]);
        ExchangeFloat(&dx, 1582 + i, amc);
        ExchangeCheck(&dx, 1552 + i, m_Data.m_AriChosen[i]);
    }
    for (int i = 0; i < kArr87DurationCount; ++i) ExchangeCheck(&dx, 1559 + i, m_Data.m_DurationChosen[i]);
    ArrangeDialog(this);
}

// Collects everything in locals and writes m_Data only after the last check, so any refusal, or
// going back to clear long storms, leaves the earlier choices intact.
void CAddStorms::accept()
{
    CDataExchange dx{true, this};
    // 1. The AMCs, hidden ones included.
    float amc[kBulkAriCount];
    for (int i = 0; i < kBulkAriCount; ++i) {
        if (!ExchangeFloat(&dx, 1582 + i, amc[i])) return;
        if (!CheckFloatRange(&dx, 1582 + i, amc[i], 1.0f, 4.0f)) {
            // Puts the focus on the first edit found outside the limits: with 5 in the second and
            // 0 in the fourth, the second gets it. The texts are read again because amc is filled
            // only up to the edit that failed. The limits here are slightly wider than 1 to 4.
            for (int j = 0; j < kBulkAriCount; ++j) {
                const double value = TextToDouble(findChild<QLineEdit*>(QString::number(1582 + j))->text().toStdString());
                if (value < 0.99 || value > 4.01) {
                    findChild<QLineEdit*>(QString::number(1582 + j))->setFocus();
                    break;
                }
            }
            return;
        }
    }
    // A method of -1 means that no button is chosen and is refused below; the zone has no such
    // test and starts from the first.
    int method = -1;
    int zone = 0;
    ExchangeRadio(&dx, {139, 141}, method);
    ExchangeRadio(&dx, kZoneButtons, zone);
    // 2. The method.
    if (method < 0) {
        AfxMessageBox("Please select a method to specify average intensity.");
        return;
    }
    // 3. The recurrence intervals.
    int aris[kBulkAriCount] = {};
    bool anyAri = false;
    for (int i = 0; i < kBulkAriCount; ++i) {
        ExchangeCheck(&dx, 1552 + i, aris[i]);
        anyAri = anyAri || aris[i];
    }
    if (!anyAri) {
        AfxMessageBox("ERROR: Please select at least one recurrence interval.");
        return;
    }
    // 4. The durations, with one question about long storms for the Rational-type models.
    int durations[kArr87DurationCount] = {};
    bool anyDuration = false;
    bool asked = false;
    // The pointer is tested before the type is read, so a project without a default model is never
    // asked about long storms.
    const bool rationalType = g_DefaultHydrologicalModel &&
                              (g_DefaultHydrologicalModel->m_Type == 0 || g_DefaultHydrologicalModel->m_Type == 1);
    for (int i = 0; i < kArr87DurationCount; ++i) {
        ExchangeCheck(&dx, 1559 + i, durations[i]);
        anyDuration = anyDuration || durations[i];
        // Positions from 13 on are the ones treated as long storms, so this number depends on the
        // order of kArr87DurationTexts. The asked flag limits the question to once per press of
        // Next, however many long durations are ticked.
        if (durations[i] && i >= 13 && rationalType && !asked) {
            asked = true;
            // Yes goes back to the dialog with nothing stored; any other answer keeps the long
            // storms and carries on.
            if (AfxMessageBox(kLongStormQuestion, MB_YESNO) == IDYES) return;
        }
    }
    // 5. At least one duration.
    if (!anyDuration) {
        AfxMessageBox("ERROR: Please select at least one storm duration.");
        return;
    }
    // All checks have passed. Only the choices are stored here; CStormEditor::GenerateArr87Storms
    // makes the storms from them.
    m_Data.m_Method = method;
    m_Data.m_ZoneIndex = zone;
    for (int i = 0; i < kBulkAriCount; ++i) {
        m_Data.m_Amc[i] = amc[i];
        m_Data.m_AriChosen[i] = aris[i];
    }
    for (int i = 0; i < kArr87DurationCount; ++i) m_Data.m_DurationChosen[i] = durations[i];
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

CAddSyntheticOzStormDlg::CAddSyntheticOzStormDlg(CSyntheticStormData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CAddSyntheticOzStormDlg");
    setWindowTitle("Synthetic Storm Data");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Ids need to be unique only within one dialog: 106 is the storm duration edit here but the
    // duration combo in CARRDlg, and 132 below is a peak position there a zone.
    form->addRow("6 Minute Rainfall Intensity (mm/h)", Edit(this, 1260));
    form->addRow("1 Hour Rainfall Intensity (mm/h)", Edit(this, 1261));
    form->addRow("12 Hour Rainfall Intensity (mm/h)", Edit(this, 1262));
    form->addRow("72 Hour Rainfall Intensity (mm/h)", Edit(this, 1263));
    form->addRow("ARI (years)", Edit(this, 104));
    form->addRow("Rainfall Block Duration (mins)", Edit(this, 1403));
    layout->addLayout(form);
    auto* group = new QGroupBox("Precipitation Intensity Pattern", this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* peaks = new QButtonGroup(group);
    auto* symmetrical = Named(new QRadioButton("Symmetrical Storm", group), 275);
    auto* twoThirds = Named(new QRadioButton("2/3 - 1/3 Distribution", group), 132);
    peaks->addButton(symmetrical, 0);
    peaks->addButton(twoThirds, 1);
    groupLayout->addWidget(symmetrical);
    groupLayout->addWidget(twoThirds);
    layout->addWidget(group);
    auto* durationForm = new QFormLayout;
    durationForm->addRow("Storm Duration (mins)", Edit(this, 106));
    layout->addLayout(durationForm);
    auto* note = new QLabel("Note:  The Storm Duration does not affect rainfall values.  It merely serves to cut off the "
                            "low rainfall values at the beginning and end of the synthetic storm.",
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Exchange(false);
    MoveLower(this);
    ArrangeDialog(this);
}

// Serves both directions. Loading works on m_Data directly; saving works on a copy, so a failed
// check returns false with m_Data untouched. The intensities and the ARI are taken as typed,
// without a check, and BuildStorm counts an intensity that is not a number as 0.
bool CAddSyntheticOzStormDlg::Exchange(bool save)
{
    CSyntheticStormData& d = m_Data;
    CSyntheticStormData read = d;
    CSyntheticStormData& target = save ? read : d;
    CDataExchange dx{save, this};
    ExchangeText(&dx, 1260, target.m_Intensity6Min);
    ExchangeText(&dx, 1261, target.m_Intensity1Hour);
    ExchangeText(&dx, 1262, target.m_Intensity12Hour);
    ExchangeText(&dx, 1263, target.m_Intensity72Hour);
    ExchangeText(&dx, 104, target.m_Ari);
    if (!ExchangeFloatText(&dx, 1403, target.m_BlockLength)) return false;
    // Together with the duration limits below this keeps the block count within what BuildStorm
    // accepts: at least 60 / 60 = 1 and at most 4200 / 1 = 4200, which is kMaxSyntheticBlocks.
    if (!CheckFloatRange(&dx, 1403, target.m_BlockLength, 1.0f, 60.0f)) return false;
    // The symmetrical storm is 0 and the 2/3 - 1/3 distribution 1, the values by which
    // SyntheticBlockOrder puts every second or every third block after the peak.
    ExchangeRadio(&dx, {275, 132}, target.m_PeakPosition);
    if (!ExchangeFloatText(&dx, 106, target.m_StormDuration)) return false;
    if (!CheckFloatRange(&dx, 106, target.m_StormDuration, 60.0f, 4200.0f)) return false;
    // Reached only when every check has passed, so the fields change together or not at all.
    if (save) {
        d.m_Intensity6Min = read.m_Intensity6Min;
        d.m_Intensity1Hour = read.m_Intensity1Hour;
        d.m_Intensity12Hour = read.m_Intensity12Hour;
        d.m_Intensity72Hour = read.m_Intensity72Hour;
        d.m_Ari = read.m_Ari;
        d.m_BlockLength = read.m_BlockLength;
        d.m_PeakPosition = read.m_PeakPosition;
        d.m_StormDuration = read.m_StormDuration;
    }
    return true;
}

// Unlike CARRDlg::accept, this builds no storm: m_Data then holds the choices from which
// BuildNamedStorm can make it.
void CAddSyntheticOzStormDlg::accept()
{
    if (!Exchange(true)) return;
    QDialog::accept();
}
