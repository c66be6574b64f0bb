#pragma once
// The printing dialog ("Print", resource 177): the font scaling factor of a print-out and the
// choices of extent (full diagram or the current window) and image (vector or raster), under a
// caption that names the printer, with Setup to choose another printer. The graph windows use its
// caption and its scale.

#include "view/TraceGraph.h"

#include <QDialog>

class CPrnFontDlg : public QDialog {
    Q_OBJECT

public:
    explicit CPrnFontDlg(QWidget* parent = nullptr);
    // Shows the values; OK (when they pass their checks) takes them back.
    int DoModal(CPrnFontData& data);
    // Puts the values into the controls.
    void OnInitDialog(const CPrnFontData& data);
    const CPrnFontData& Data() const { return m_Data; }
    void accept() override;

private:
    void Exchange(bool save);
    void UpdateScaleEdit();
    // Setup (272): the print set-up dialog; a printer chosen there (landscape unless the person
    // insists on portrait) goes back with OK and names the printer in the caption.
    void OnSetup();
    CPrnFontData m_Data;
};

// Registers "CPrnFontDlg" with the dialog service.
void RegisterPrnFontDialog();
