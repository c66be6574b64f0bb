#pragma once
// The property sheet "Culvert": the page CCulvertDlg ("Culvert Data": the barrels) and the overflow
// routes' weir page COflowDlgEx, placed without a route under the caption "Overtopping Details"
// (the road). The pages edit CCulvertSheetData; the culvert takes the values back in
// CCulvert::EditData, which also opens the sheet again while the road crest is not clear of the
// barrels.

#include "app/ui/PageSheet.h"
#include "structures/Culvert.h"

#include <QWidget>

class COflowDlgEx;

class CCulvertDlg : public QWidget {
public:
    enum : int {
        kIdName = 176, kIdNotes = 141, kIdConduits = 102, kIdConduitsLabel = 1592,
        kIdSubmerged = 1092, kIdCircular = 1094, kIdRectangular = 1093, kIdShapeGroup = 1090,
        kIdSize = 103, kIdSizeLabel = 1113, kIdHeight = 106, kIdHeightLabel = 1115,
        kIdLength = 104, kIdLengthLabel = 1593, kIdEntryLoss = 105, kIdEntryLossLabel = 1591,
        kIdRoughness = 140, kIdRoughnessLabel = 1114, kIdInvert = 142, kIdInvertLabel = 1594,
        kIdSlope = 144, kIdSlopeLabel = 1595, kIdHelp = 9, kIdHint = 1596,
    };
    CCulvertDlg(CCulvertSheetData& data, QWidget* parent);
    // Shows the data; the page counts as unchanged until the person edits it.
    void OnInitDialog();
    // Leaving the page (OK or another page): the data exchange, then the barrel size for the shape
    // and "Kentry + Kbends"; false keeps the page.
    bool OnKillActive();
    // "Circular" (1) or "Rectangular" (2): empties the size (and the height for a box), refreshes
    // the labels and marks the page changed.
    void OnShape(int shape);

private:
    void Exchange(bool save);
    void ShowForShape(int shape);
    void MarkChanged();
    CCulvertSheetData& m_Data;
    bool m_Initialised = false;
};

class CCulvertSheet : public CPageSheet {
public:
    explicit CCulvertSheet(CCulvertSheetData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;
    CCulvertDlg* CulvertPage() const { return m_Culvert; }
    COflowDlgEx* OvertoppingPage() const { return m_Overtopping; }

protected:
    bool LeavePage(QWidget* page) override;
    void OnPageShown(QWidget* page) override;

private:
    CCulvertDlg* m_Culvert = nullptr;
    COflowDlgEx* m_Overtopping = nullptr;
};

// Makes the sheet available to the culvert's Edit Data ("CCulvertSheet").
void RegisterCulvertSheet();
