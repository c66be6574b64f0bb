/*
 * Takes a rainfall table from the clipboard, shows it in an editable box and hands the text to the
 * caller's CBomTableData on OK. Text moves through control 1581 in both directions: the
 * constructor fills it from m_Data, OnPasteTable overwrites it, and accept reads it back. Because
 * m_Data is written only in accept, Cancel leaves the caller's table as it was.
 */
#include "rainfall/ui/BOMdlg.h"
#include "app/ui/DialogLayout.h"

#include "app/ui/DialogExchange.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace stormkit;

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
    // Wrapping is off so that each table row stays on one line and its columns can be compared.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setMinimumSize(560, 220);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* paste = Button(this, 32924, "Paste Table");
    // The action role adds the button to the row without tying it to accept or reject, so pasting
    // leaves the dialog open.
    buttons->addButton(paste, QDialogButtonBox::ActionRole);
    connect(paste, &QPushButton::clicked, this, &CBOMdlg::OnPasteTable);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CDataExchange dx{false, this};
    ExchangeText(&dx, 1581, m_Data.m_Table);
    ArrangeDialog(this);
}

// Replaces the whole contents of the box, including anything typed there, with what
// CutPastedBomTable returns for the clipboard text. Without clipboard text the box is left alone.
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
    // An empty box is the one case turned away here, and the dialog then stays open. Other text is
    // passed on as it stands, with no check of its layout.
    if (table.empty()) {
        AfxMessageBox(std::string("Please paste BOM data table (a table of either IFD data or a table of 7 coefficients "
                                  "available from ") +
                      kBomWebAddress + ")");
        return;
    }
    m_Data.m_Table = table;
    QDialog::accept();
}
