/*
 * Edits the nine 1987 IFD parameters as text: six rainfall intensities and the factors G, F2 and
 * F50. The table kIfdParameterControls links each entry of m_Values to its edit field and its
 * limits, and both the constructor and accept walk it in the same order. The mode in the data
 * changes only the explanatory wording, not the fields or the checks. Values reach m_Data only
 * when all of them pass, so Cancel or a failed check leaves the caller's data whole.
 */
#include "rainfall/ui/IFDdlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

using namespace stormkit;

IFDdlg::IFDdlg(CIfdData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("IFDdlg");
    setWindowTitle("IFD Data (taken from ARR87 Volume 2)");
    auto* layout = new QVBoxLayout(this);
    // Mode 0 speaks of the average intensity of the AR&R 1987 storm dialog, any other mode of the
    // LPIII intensities of the dialog before.
    auto* text1293 = Label(this, 1293,
                           "PLUVIX can use this data to calculate average intensity for any specified Duration and ARI.  It "
                           "is intended for use with log-normal rainfall intensities taken from Australian Rainfall and "
                           "Runoff Volume 2.");
    auto* text1294 = Label(this, 1294,
                           "It is not for use with log-Pearson Type III rainfall intensities obtained from the Bureau of "
                           "Meteorology (perhaps via Councils).  If you have such data you should click the Cancel button, "
                           "and type in the Average Intensity manually.");
    auto* text1295 = Label(this, 1295,
                           "PLUVIX can use this data to calculate the LPIII rainfall intensities required on the previous "
                           "dialog.  The data below should be read from maps in Australian Rainfall and Runoff Volume 2.");
    auto* text1296 =
        Label(this, 1296, "If you are not reading data from ARR Volume 2 you should click the Cancel button now.");
    // All four texts are created and laid out whatever the mode, and visibility alone then picks
    // the pair that applies.
    for (QLabel* label : {text1293, text1294, text1295, text1296}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    text1293->setVisible(m_Data.m_Mode == 0);
    text1294->setVisible(m_Data.m_Mode == 0);
    text1295->setVisible(m_Data.m_Mode != 0);
    text1296->setVisible(m_Data.m_Mode != 0);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("2 Year", this), 0, 1);
    grid->addWidget(new QLabel("50 Year", this), 0, 2);
    const char* rows[3] = {"1 Hour Rainfall Intensity (mm/hour)", "12 Hour Rainfall Intensity (mm/hour)",
                           "72 Hour Rainfall Intensity (mm/hour)"};
    // Control numbers run across each row, 2 year before 50 year: the 1 hour row is 1280 and 1281,
    // the 12 hour row 1282 and 1283, the 72 hour row 1284 and 1285.
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], this), r + 1, 0);
        grid->addWidget(Edit(this, 1280 + 2 * r), r + 1, 1);
        grid->addWidget(Edit(this, 1281 + 2 * r), r + 1, 2);
    }
    const struct {
        const char* label;
        int id;
    } extra[3] = {{"G", 1270}, {"F2", 1269}, {"F50", 1268}};
    // Grid row 0 holds the headings and rows 1 to 3 the intensities, so these go in rows 4 to 6.
    // Their control numbers run downwards, from 1270 for G to 1268 for F50.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(extra[i].label, this), 4 + i, 0, Qt::AlignRight);
        grid->addWidget(Edit(this, extra[i].id), 4 + i, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* help = Button(this, 57670, "&Help");
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kIfdData); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    CDataExchange dx{false, this};
    // Fields are found by control number, so a number changed in the layout above must be changed
    // in kIfdParameterControls too.
    for (int i = 0; i < kIfdParameterCount; ++i) ExchangeText(&dx, kIfdParameterControls[i].control, m_Data.m_Values[i]);
    ArrangeDialog(this);
}

void IFDdlg::accept()
{
    // Reading, checking and storing are three separate passes over a local copy. If the fifth
    // value fails, the first four have not yet been stored, so m_Data never holds a mixture of old
    // and new parameters.
    std::string values[kIfdParameterCount];
    CDataExchange dx{true, this};
    for (int i = 0; i < kIfdParameterCount; ++i) ExchangeText(&dx, kIfdParameterControls[i].control, values[i]);
    for (int i = 0; i < kIfdParameterCount; ++i) {
        const IfdParameterControl& c = kIfdParameterControls[i];
        // The limits come as text from the same table entry as the control. The first value
        // refused ends the method with the dialog still open.
        if (!CheckNumberInRange(values[i], EntryControl(this, c.control), c.minText, c.maxText, false, false)) return;
    }
    // The text is stored as typed, not converted to a number and formatted again.
    for (int i = 0; i < kIfdParameterCount; ++i) m_Data.m_Values[i] = values[i];
    QDialog::accept();
}
