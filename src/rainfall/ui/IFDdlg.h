#pragma once
// "IFD Data (taken from ARR87 Volume 2)": the nine 1987 IFD parameters of the project.

#include "rainfall/StormDialogData.h"

#include <QDialog>

class IFDdlg : public QDialog {
    Q_OBJECT

public:
    IFDdlg(CIfdData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CIfdData& m_Data;
};
