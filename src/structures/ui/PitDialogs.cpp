// Registration of the pit windows with the dialog service.

#include "structures/ui/PitDialogs.h"

#include "app/ui/DialogExchange.h"
#include "structures/ui/InletWizardDlgs.h"
#include "structures/ui/PitDataBase.h"
#include "structures/ui/PitDialog.h"
#include "structures/ui/PitDlg.h"
#include "structures/ui/PitSheet.h"

// Each name is bound to a lambda that builds its window only when the service runs it, so
// registering creates no widgets. The casts are unchecked: whoever runs a name must pass exactly
// the data type cast in its lambda. The value handed back is the DoModal result.
void RegisterPitDialogs()
{
    DialogService().RegisterDialog("CPitSheet", [](CDialogData& data) {
        CPitSheet sheet(static_cast<CPitSheetData&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
    DialogService().RegisterDialog("CPitDlg", [](CDialogData& data) {
        CPitDlg dialog(static_cast<CPitDlgData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CPitDialog", [](CDialogData& data) {
        CPitDialog dialog(static_cast<CPitDialogData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CPitTypeName", [](CDialogData& data) {
        CPitTypeName dialog(static_cast<CPitTypeNameData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CPitSizeSheet", [](CDialogData& data) {
        CPitSizeSheet sheet(static_cast<CPitSizeSheetData&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
    // The data type here does not follow the window's name as the others do, so a caller has to
    // supply COldPitDataBaseData.
    DialogService().RegisterDialog("CPitDataBase", [](CDialogData& data) {
        CPitDataBase dialog(static_cast<COldPitDataBaseData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    // The wizards register through their own function; calling it here lets one call cover them as
    // well.
    RegisterInletWizardDialogs();
}
