/*
 * Registers a handler that opens Qt's colour picker on the caller's colour and writes the choice
 * back on acceptance.
 */
#include "app/ui/ColorDialog.h"

#include "app/VessaDoc.h"
#include "platform/Services.h"

#include <QColorDialog>

void RegisterColorDialog()
{
    DialogService().RegisterDialog("CColorDialog", [](CDialogData& data) {
        auto* values = dynamic_cast<CColourDialogData*>(&data);
        if (!values) return IDCANCEL;
        const COLORREF colour = values->m_Colour;
        const QColor chosen = QColorDialog::getColor(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        // A cancelled picker returns an invalid colour, so m_Colour stays as it was.
        if (!chosen.isValid()) return IDCANCEL;
        values->m_Colour = RGB(chosen.red(), chosen.green(), chosen.blue());
        return IDOK;
    });
}
