#pragma once
// The small dialogs around print-outs and templates: "Printout Level of Detail" (an element's level
// of detail in print-outs) and "Export Pluvix Template File" (the kind of template file). The model
// runs them by name through the dialog service ("CPrintoutDetailDlg", "CExportTemplateFileDlg").

#include "model/Cadshape.h"
#include "view/ProjectCommands.h"

#include <QDialog>

class QScrollBar;

class CPrintoutDetailDlg : public QDialog {
    Q_OBJECT

public:
    explicit CPrintoutDetailDlg(QWidget* parent = nullptr);
    int DoModal(CPrintoutDetailData& data);
    void OnInitDialog(const CPrintoutDetailData& data);
    const CPrintoutDetailData& Data() const { return m_Data; }
    void accept() override;
    // A click on the spin control (1065): "You specify", and the level one up (upper arrow, below 5)
    // or one down (lower arrow, above 1).
    void OnSpin(bool up);

private:
    CPrintoutDetailData m_Data;
};

class CExportTemplateFileDlg : public QDialog {
    Q_OBJECT

public:
    explicit CExportTemplateFileDlg(QWidget* parent = nullptr);
    int DoModal(CExportTemplateFileData& data);
    void OnInitDialog(const CExportTemplateFileData& data);
    const CExportTemplateFileData& Data() const { return m_Data; }
    void accept() override;

private:
    CExportTemplateFileData m_Data;
};

// Registers both with the dialog service.
void RegisterPrintDialogs();
