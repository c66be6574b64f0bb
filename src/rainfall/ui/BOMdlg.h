#pragma once
// "Paste BOM format table": an IFD table or the seven coefficients pasted from the BOM website.

#include "rainfall/StormDialogData.h"

#include <QDialog>

class CBOMdlg : public QDialog {
    Q_OBJECT

public:
    CBOMdlg(int resourceId, CBomTableData& data, QWidget* parent = nullptr);
    void OnPasteTable();
    void accept() override;

private:
    CBomTableData& m_Data;
};
