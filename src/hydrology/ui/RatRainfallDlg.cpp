/*
 * Edits the ARI and four design intensities of the minor and major storms. OK goes through accept,
 * which checks the columns that have an ARI, while a click on the current IFD choice goes through
 * OnCurrentIfds and closes at once without those checks. The ARR wizard fills the controls only,
 * so its figures reach m_Data with the next Exchange(true). accept compares m_Data with m_Initial,
 * the copy taken at opening, to set m_Changed.
 */
#include "hydrology/ui/RatRainfallDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/Storm.h"
#include "rainfall/StormDialogData.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Position i means the same duration in both id arrays, in kDurations and in m_Minor and m_Major.
// Durations must run from short to long, as accept compares each one with its predecessor.
constexpr int kMinorIds[kRationalIntensityCount] = {1260, 1261, 1262, 1263};
constexpr int kMajorIds[kRationalIntensityCount] = {1264, 1265, 1266, 1267};
constexpr const char* kDurations[kRationalIntensityCount] = {"6 minutes", "1 hour", "12 hours", "72 hours"};

} // namespace

CRatRainfallDlg::CRatRainfallDlg(CRatRainfallData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CRatRainfallDlg");
    setWindowTitle("Rainfall Data for Rational Method");
    auto* layout = new QVBoxLayout(this);
    QGroupBox* source = NewGroup(this, "Rainfall Data", 1629);
    QButtonGroup* radios = NewRadioGroup(this, {{"Use current BOM IFDs", 151}, {"Use 1987 IFDs", 152}}, new QHBoxLayout(source));
    // clicked does not fire when code checks a button, so loading the radios in Exchange cannot
    // close the dialog.
    connect(RadioOf(radios, 0), &QRadioButton::clicked, this, [this] { OnCurrentIfds(); });
    layout->addWidget(source);
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(this, "Minor"), 0, 1);
    grid->addWidget(NewLabel(this, "Major"), 0, 2);
    const char* captions[] = {"ARI (years)", "6 Minute Rainfall Intensity (mm/hour)", "1 Hour Rainfall Intensity (mm/hour)",
                              "12 Hour Rainfall Intensity (mm/hour)", "72 Hour Rainfall Intensity (mm/hour)"};
    // Row 0 is the ARI and rows 1 to 4 repeat the order of kMinorIds and kMajorIds, so a change
    // there must be made here and in the captions too.
    const int minorIds[] = {104, 1260, 1261, 1262, 1263};
    const int majorIds[] = {105, 1264, 1265, 1266, 1267};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(NewLabel(this, captions[row]), row + 1, 0);
        grid->addWidget(NewEdit(this, minorIds[row]), row + 1, 1);
        grid->addWidget(NewEdit(this, majorIds[row]), row + 1, 2);
    }
    layout->addLayout(grid);
    auto* notes = NewLabel(this, "Use LPIII values of the 1987 IFD data.  Intensities for other ARIs are interpolated by the "
                                 "ARR87 procedure.");
    notes->setWordWrap(true);
    layout->addWidget(notes);
    QBoxLayout* buttons = NewOkCancelRow(this, 57670, "&Help", [this] { OnHelp(); });
    QPushButton* wizard = NewButton(this, "ARR Wizard", 1292);
    connect(wizard, &QPushButton::clicked, this, [this] { OnArrWizard(); });
    buttons->insertWidget(0, wizard);
    layout->addLayout(buttons);
    ArrangeDialog(this);
}

void CRatRainfallDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 104, m_Data.m_MinorAri);
    ExchangeText(&dx, 105, m_Data.m_MajorAri);
    for (int i = 0; i < kRationalIntensityCount; ++i) {
        ExchangeText(&dx, kMinorIds[i], m_Data.m_Minor[i]);
        ExchangeText(&dx, kMajorIds[i], m_Data.m_Major[i]);
    }
    ExchangeRadio(&dx, {151, 152}, m_Data.m_IfdChoice);
}

void CRatRainfallDlg::OnInitDialog()
{
    m_Data.m_Changed = 0;
    // m_Data refers to the caller's object and is overwritten by Exchange(true), so this copy is
    // the dialog's record of the opening values.
    m_Initial = m_Data;
    Exchange(false);
}

int CRatRainfallDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CRatRainfallDlg::OnCurrentIfds()
{
    // The exchange comes first because it writes m_IfdChoice as well. The qualified accept below
    // bypasses this class's checks, so half-filled columns do not hold the dialog open, and
    // DoModal still returns IDOK.
    Exchange(true);
    m_Data.m_IfdChoice = 0;
    m_Data.m_Changed = 1;
    QDialog::accept();
}

void CRatRainfallDlg::OnArrWizard()
{
    // Taken from the controls, because m_Data does not yet hold what was typed since the last
    // exchange.
    const std::string minorAri = GetItemText(this, 104), majorAri = GetItemText(this, 105);
    if (minorAri.empty() && majorAri.empty()) {
        AfxMessageBox("Please enter either or both the Design and Analysis ARI values, then try again.");
        return;
    }
    CArr87StormData storm;
    if (DialogService().RunDialog("CARRDlg", storm) != IDOK) return;
    // A column without an ARI is blanked, so it keeps no figures from an earlier run, while the
    // other column is still computed.
    auto fill = [this](const std::string& ariText, const int* ids) {
        for (int i = 0; i < kRationalIntensityCount; ++i) {
            if (ariText.empty()) {
                SetItemText(this, ids[i], "");
                continue;
            }
            float average = 0.0f;
            SetItemText(this, ids[i],
                        ComputeArr87AverageIntensityText(static_cast<int>(TextToDouble(ariText)), kDurations[i], average));
        }
    };
    fill(minorAri, kMinorIds);
    fill(majorAri, kMajorIds);
}

void CRatRainfallDlg::accept()
{
    Exchange(true);
    for (const bool minor : {true, false}) {
        const int* ids = minor ? kMinorIds : kMajorIds;
        const int ariId = minor ? 104 : 105;
        // A blank ARI marks an unused column, whose intensities are then not checked.
        if (GetItemText(this, ariId).empty()) continue;
        for (int i = 0; i < kRationalIntensityCount; ++i)
            if (!CheckItemInRange(this, ids[i], "0", "1000")) return;
        if (!CheckItemInRange(this, ariId, "0.5", "500")) return;
        // Intensities of 120, 45, 9 and 3 pass. With 120, 45, 45 and 3 the check stops at i = 2
        // and focuses the 12 hour field, because equal values are refused too.
        for (int i = 1; i < kRationalIntensityCount; ++i) {
            if (TextToDouble(GetItemText(this, ids[i])) >= TextToDouble(GetItemText(this, ids[i - 1]))) {
                AfxMessageBox("Rainfall intensities must decrease for longer durations.", MB_OK | MB_ICONERROR, "ERROR");
                FocusItem(this, ids[i]);
                return;
            }
        }
    }
    // Compared as text, so 45 retyped as 45.0 also sets m_Changed.
    bool changed = m_Data.m_MinorAri != m_Initial.m_MinorAri || m_Data.m_MajorAri != m_Initial.m_MajorAri;
    for (int i = 0; i < kRationalIntensityCount; ++i)
        changed = changed || m_Data.m_Minor[i] != m_Initial.m_Minor[i] || m_Data.m_Major[i] != m_Initial.m_Major[i];
    if (changed) m_Data.m_Changed = 1;
    QDialog::accept();
}

void CRatRainfallDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kRationalRainfall); }

void RegisterRatRainfallDialog()
{
    // The cast is unchecked, so whoever runs this name must pass a CRatRainfallData.
    DialogService().RegisterDialog("CRatRainfallDlg", [](CDialogData& data) {
        CRatRainfallDlg dialog(static_cast<CRatRainfallData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
