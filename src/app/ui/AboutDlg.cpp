/*
 * Puts the version, word size and build date into one line of text and shows it beside an
 * information icon, above a single OK button that closes the dialog as accepted.
 */
#include "app/ui/AboutDlg.h"
#include "app/ui/DialogLayout.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "platform/Text.h"

namespace {

// kProgramVersion comes from app/Globals.h
constexpr const char* kProgramBits = "(64 bit)";
constexpr const char* kBuildDate = "22 Dec 2020";

} // namespace

std::string AboutVersionText()
{
    return Format("PLUVIX Version %s %s - %s", kProgramVersion, kProgramBits, kBuildDate);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAboutDlg");
    setWindowTitle("About PLUVIX");

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* version = new QLabel(QString::fromStdString(AboutVersionText()), this);
    // The object name is the control's number in decimal, the form in which DialogItem looks
    // controls up.
    version->setObjectName("1244");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(version, 1);
    // Giving the dialog as parent installs this layout on it; the row is built without a parent
    // and is handed over by addLayout.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);
    ArrangeDialog(this);
}
