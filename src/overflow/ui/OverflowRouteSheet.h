#pragma once
// The overflow route's property sheet and its pages: "Basic Data" (COflowMainPage, or
// COflowMainPageRORB for a stream), "Weir Data" (COflowDlgEx from a basin or headwall,
// CWeirPropertyPage from a sag pit) and "Cross Section Data" (COflowXSPage). Each page edits its
// part of COverflowRouteSheetData; leaving a page checks it, and the sheet's OK checks the page shown.

#include "app/ui/EditBoxTable.h"
#include "overflow/RouteSheet.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QTabWidget;

// A page of the sheet: opened when first shown, checked when left.
class CRoutePropertyPage : public QWidget {
public:
    using QWidget::QWidget;
    // Called each time the page becomes the shown one; the first call opens it.
    void Activate();
    // Leaving the page (another page or OK): false keeps the person on it.
    virtual bool OnKillActive() = 0;
    bool IsOpened() const { return m_Opened; }

protected:
    virtual void OnOpen() = 0;

private:
    bool m_Opened = false;
};

class COflowMainPage : public CRoutePropertyPage {
public:
    COflowMainPage(RouteBasicPageData& data, COverflowRoute* route, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnScaleOffLength();

protected:
    void OnOpen() override;

private:
    void ShowRouting();
    RouteBasicPageData& m_Data;
    RouteBasicPageData m_Opening;
    COverflowRoute* m_Route;
    QButtonGroup* m_Routing = nullptr;
    QButtonGroup* m_TravelMode = nullptr;
    bool m_DateWarned = false;
    bool m_Loading = false;
};

class COflowMainPageRORB : public CRoutePropertyPage {
public:
    COflowMainPageRORB(RouteStreamPageData& data, COverflowRoute* route, QWidget* parent = nullptr);
    bool OnKillActive() override;

protected:
    void OnOpen() override;

private:
    void ShowSlope();
    RouteStreamPageData& m_Data;
    RouteStreamPageData m_Opening;
    COverflowRoute* m_Route;
    QButtonGroup* m_Condition = nullptr;
    QButtonGroup* m_Source = nullptr;
    QComboBox* m_Models = nullptr;
    bool m_DateWarned = false;
};

class COflowDlgEx : public CRoutePropertyPage {
public:
    COflowDlgEx(RouteSpillPageData& data, COverflowRoute* route, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnPasteTable();
    void SetMode(int mode);

protected:
    void OnOpen() override;

private:
    void ReadControls();
    void ShowMode();
    RouteSpillPageData& m_Data;
    RouteSpillPageData m_Opening;
    COverflowRoute* m_Route;
    CEditBoxTable m_Table;
    QButtonGroup* m_Mode = nullptr;
};

class CWeirPropertyPage : public CRoutePropertyPage {
public:
    CWeirPropertyPage(RouteSagWeirPageData& data, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnPasteTable();
    void SetType(int type);

protected:
    void OnOpen() override;

private:
    void ShowType();
    RouteSagWeirPageData& m_Data;
    RouteSagWeirPageData m_Opening;
    CEditBoxTable m_Table;
    QButtonGroup* m_Type = nullptr;
};

class COflowXSPage : public CRoutePropertyPage {
public:
    COflowXSPage(RouteSectionPageData& data, COverflowRoute* route, const RouteBasicPageData* basic,
                 QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnChooseShape(int position);
    void OnUseDefaults();
    void OnCalcSlope();
    // The section chosen on the page (null for none) and the depth the graph shows water at.
    CCrossSection* Section() const { return m_Section; }
    double DepthForGraph() const { return m_DepthForGraph; }

protected:
    void OnOpen() override;

private:
    void WriteBoxes();
    bool ReadBoxes();
    void ShowResults();
    RouteSectionPageData& m_Data;
    RouteSectionPageData m_Opening;
    COverflowRoute* m_Route;
    const RouteBasicPageData* m_Basic;
    QWidget* m_BasicPage = nullptr;
    CCrossSection* m_Section = nullptr;
    double m_DepthForGraph = -9999.0;
    QComboBox* m_Shapes = nullptr;
    QButtonGroup* m_SafeMode = nullptr;
    QButtonGroup* m_View = nullptr;
    QWidget* m_Graph = nullptr;

    friend class COverflowRouteSheet;
};

class COverflowRouteSheet : public QDialog {
    Q_OBJECT

public:
    explicit COverflowRouteSheet(COverflowRouteSheetData& data, QWidget* parent = nullptr);
    void accept() override;
    QTabWidget* Tabs() const { return m_Tabs; }
    // Shows the page at the index as the tab bar does: the page shown is left first.
    bool SelectPage(int index);

private:
    COverflowRouteSheetData& m_Data;
    QTabWidget* m_Tabs = nullptr;
    int m_Current = 0;
    bool m_Switching = false;
    COflowMainPage* m_BasicPage = nullptr;
};

// Makes the sheet available to the route's Edit Data.
void RegisterOverflowRouteSheet();
