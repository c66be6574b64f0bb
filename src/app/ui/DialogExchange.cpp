#include "app/ui/DialogExchange.h"

#include "app/EntryChecks.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

void ExchangeFloatText(CDataExchange* pDX, int controlId, float& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return;
    auto* edit = pDX->m_pDlgWnd->findChild<QLineEdit*>(QString::number(controlId));
    if (!edit) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<float>(TextToDouble(edit->text().toStdString()));
    else
        edit->setText(QString::fromStdString(FormatFloatForEdit(value)));
}
