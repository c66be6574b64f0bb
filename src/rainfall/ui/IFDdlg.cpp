#include "rainfall/ui/IFDdlg.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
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
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], this), r + 1, 0);
        grid->addWidget(Edit(this, 1280 + 2 * r), r + 1, 1);
        grid->addWidget(Edit(this, 1281 + 2 * r), r + 1, 2);
    }
    const struct {
        const char* label;
        int id;
    } extra[3] = {{"G", 1270}, {"F2", 1269}, {"F50", 1268}};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(extra[i].label, this), 4 + i, 0, Qt::AlignRight);
        grid->addWidget(Edit(this, extra[i].id), 4 + i, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* help = Button(this, 57670, "&Help");
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage("IFD data PS.htm"); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    CDataExchange dx{false, this};
    for (int i = 0; i < kIfdParameterCount; ++i) ExchangeText(&dx, kIfdParameterControls[i].control, m_Data.m_Values[i]);
}

void IFDdlg::accept()
{
    std::string values[kIfdParameterCount];
    CDataExchange dx{true, this};
    for (int i = 0; i < kIfdParameterCount; ++i) ExchangeText(&dx, kIfdParameterControls[i].control, values[i]);
    for (int i = 0; i < kIfdParameterCount; ++i) {
        const IfdParameterControl& c = kIfdParameterControls[i];
        if (!CheckNumberInRange(values[i], EntryControl(this, c.control), c.minText, c.maxText, false, false)) return;
    }
    for (int i = 0; i < kIfdParameterCount; ++i) m_Data.m_Values[i] = values[i];
    QDialog::accept();
}

CBOMdlg::CBOMdlg(int resourceId, CBomTableData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CBOMdlg");
    setProperty("resource", resourceId);
    setWindowTitle("Paste BOM format table");
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"You can paste a table of IFD data in either of two BOM (Bureau of Metoeorology) formats.  The table of "
          "coefficients is recommended if you are using data from BOM because you are not limited to BOM storm durations "
          "(e.g. 25 minute storms are possible).",
          "The IFD table format is recommended if you are using non BOM (e.g. Council) data because you can set it up in "
          "a text editor (use a BOM table as a template).  You can edit storm data (e.g. add 25 minute storms, remove "
          "unwanted ARIs).",
          "For either table you should use the flash version on the BOM website to generate the table, then press the Copy "
          "Table button on the BOM website.  Then click the Paste Table button below."}) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* edit = Named(new QPlainTextEdit(this), 1581);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setMinimumSize(560, 220);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* paste = Button(this, 32924, "Paste Table");
    buttons->addButton(paste, QDialogButtonBox::ActionRole);
    connect(paste, &QPushButton::clicked, this, &CBOMdlg::OnPasteTable);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CDataExchange dx{false, this};
    ExchangeText(&dx, 1581, m_Data.m_Table);
}

void CBOMdlg::OnPasteTable()
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) {
        AfxMessageBox("The clipboard is empty.  Please copy data to the clipboard from the BOM website or from say MS Word",
                      MB_OK, "Error");
        return;
    }
    std::string table = CutPastedBomTable(*text);
    CDataExchange dx{false, this};
    ExchangeText(&dx, 1581, table);
}

void CBOMdlg::accept()
{
    std::string table;
    CDataExchange dx{true, this};
    ExchangeText(&dx, 1581, table);
    if (table.empty()) {
        AfxMessageBox(std::string("Please paste BOM data table (a table of either IFD data or a table of 7 coefficients "
                                  "available from ") +
                      kBomWebAddress + ")");
        return;
    }
    m_Data.m_Table = table;
    QDialog::accept();
}
