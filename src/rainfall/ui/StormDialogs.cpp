/*
 * Binds names to functions that open the storm and rainfall dialogs modally and turn the result
 * into IDOK or IDCANCEL. A dialog is built only when its function is called and lives on the stack
 * until exec returns. Those that take data receive the caller's object by reference, cast to the
 * type paired with the name.
 */
#include "rainfall/ui/StormDialogs.h"

#include "rainfall/ui/ARRDlg.h"
#include "rainfall/ui/BOMdlg.h"
#include "rainfall/ui/CustomiseCatchmentStormDlg.h"
#include "rainfall/ui/IFDdlg.h"
#include "rainfall/ui/RainARR2016Dlg.h"
#include "rainfall/ui/RainDlg.h"
#include "rainfall/ui/SelectStormsDialogs.h"

#include <QApplication>

namespace {

// Null while no window of the application is active, which leaves the dialog without a parent.
QWidget* ActiveParent() { return QApplication::activeWindow(); }

template <class Dialog, class Data>
void Register(const char* name)
{
    DialogService().RegisterDialog(name, [](CDialogData& data) {
        // The cast is unchecked: a caller must pass the Data type registered under this name, or
        // the behaviour is undefined.
        Dialog dialog(static_cast<Data&>(data), ActiveParent());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}

} // namespace

void RegisterStormDialogs()
{
    Register<CARRDlg, CArr87StormData>("CARRDlg");
    Register<IFDdlg, CIfdData>("IFDdlg");
    Register<CAddStorms, CAddStormsData>("CAddStorms");
    Register<CAddSyntheticOzStormDlg, CSyntheticStormData>("CAddSyntheticOzStormDlg");
    Register<CCustomiseCatchmentStormDlg, CCatchmentStormChoiceData>("CCustomiseCatchmentStormDlg");
    Register<CSelect2016StormsDlg, CSelect2016StormsData>("CSelect2016StormsDlg");
    Register<CSelectIndividualStorms, CSelectIndividualStormsData>("CSelectIndividualStorms");
    Register<CSelectStormsDialog, CSelectStormsData>("CSelectStormsDialog");
    Register<CSelectMajorMinorRat2016Dlg, CSelectMajorMinorRatData>("CSelectMajorMinorRat2016Dlg");
    // The template passes just data and parent, so the dialogs whose constructors take a number or
    // no data are registered by hand.
    DialogService().RegisterDialog("CBOMdlg", [](CDialogData& data) {
        CBOMdlg dialog(387, static_cast<CBomTableData&>(data), ActiveParent());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CRainDlg", [](CDialogData&) {
        CRainDlg dialog(10081, ActiveParent());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CRainARR2016Dlg", [](CDialogData&) {
        CRainARR2016Dlg dialog(ActiveParent());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
