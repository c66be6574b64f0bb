#pragma once
// The overflow route's property sheet ("COverflowRouteSheet") as the model sees it: what each page
// shows and returns, how the route fills the pages and how it takes their values back after OK, and
// the cross-section page's results. The pages themselves live in overflow/ui.

#include "platform/Services.h"

#include <string>
#include <vector>

class CCrossSection;
class CLossModel;
class COverflowRoute;

// Rows of the spill and sag-pit weir tables.
inline constexpr int kRouteTableRows = 99;

// "Basic Data" of a route that is not a stream (COflowMainPage).
struct RouteBasicPageData {
    std::string m_Name;
    std::string m_Notes;
    std::string m_ReachLength;
    std::string m_TravelTime;
    std::string m_UpstreamInvert;
    std::string m_DownstreamInvert;
    int m_RoutingMethod = 0;
    int m_TravelTimeMode = 0;
    int m_ShowRoutingGroup = 0;
    int m_Changed = 0;
};

// "Basic Data" of a stream (COflowMainPageRORB).
struct RouteStreamPageData {
    std::string m_Name;
    std::string m_Notes;
    std::string m_LagFactor;
    std::string m_ReachLength;
    std::string m_Slope;
    int m_ChannelCondition = -1;
    int m_KcMSource = 0;
    CLossModel* m_Model = nullptr;
    int m_RoutingMethod = 6;
    int m_Changed = 0;
};

// "Weir Data" of a route from a detention basin or a headwall (COflowDlgEx).
struct RouteSpillPageData {
    int m_Mode = -1;   // 0 weir equation, 1 table, -1 none chosen
    std::string m_Coefficient;
    std::string m_CrestLength;
    std::string m_CrestLevel;
    std::vector<std::string> m_Levels = std::vector<std::string>(kRouteTableRows);
    std::vector<std::string> m_Flows = std::vector<std::string>(kRouteTableRows);
    int m_Headwall = 0;
    int m_DisableTable = 0;
    int m_Changed = 0;
};

// "Weir Data" of a route from a sag pit (CWeirPropertyPage).
struct RouteSagWeirPageData {
    int m_Type = -1;
    std::string m_Texts[3];   // crest length, height above the low point, distance from it
    std::vector<std::string> m_Depths = std::vector<std::string>(kRouteTableRows);
    std::vector<std::string> m_Flows = std::vector<std::string>(kRouteTableRows);
    int m_Changed = 0;
};

// "Cross Section Data" (COflowXSPage).
struct RouteSectionPageData {
    int m_SectionId = -1;
    float m_DownstreamAreaShare = -1.0f;
    std::string m_Slope;
    int m_SafeDepthMode = 0;
    float m_SafeDepthMajor = 0.3f;
    float m_SafeDepthMinor = 0.3f;
    float m_SafeDepthVelocity = 0.6f;
    int m_ViewDirection = 0;
    int m_Changed = 0;
};

class COverflowRouteSheetData : public CDialogData {
public:
    enum : int { kNoSpillPage = 0, kWeirEquationPage = 1, kSagWeirPage = 2 };

    COverflowRoute* m_Route = nullptr;
    std::string m_Title;
    int m_Stream = 0;           // the stream page in place of the basic data page, and no section page
    int m_SpillPage = kNoSpillPage;
    RouteBasicPageData m_Basic;
    RouteStreamPageData m_StreamPage;
    RouteSpillPageData m_Spill;
    RouteSagWeirPageData m_SagWeir;
    RouteSectionPageData m_Section;
};

// The counts of the filled rows of two table columns: rows whose first text is not blank, counted
// from the top until the first blank one.
int CountFilledRows(const std::vector<std::string>& column);

// The filled rows of two table columns (counted on the first) as numbers; an empty second text
// reads as 0.
void ReadTableColumns(const std::vector<std::string>& xs, const std::vector<std::string>& ys, std::vector<float>& outX,
                      std::vector<float>& outY);
// Shows the first rows of two number columns in the page's columns ("%G"), at most as many as the
// page holds; the rows below keep their texts.
void FillTableColumns(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<std::string>& outX,
                      std::vector<std::string>& outY);

// Calc Slope of the cross-section page: the slope text ("%.2lf") from the invert and length texts.
// Refusals show their message and return false.
bool CalculateRouteSlope(COverflowRoute& route, const std::string& upstream, const std::string& downstream,
                         const std::string& reachLength, std::string& slope);

// The cross-section page's result lines and the depth its graph draws the water at.
struct RouteSectionResults {
    std::string m_Heading;       // 1323
    std::string m_SafeFlow;      // 1324
    std::string m_Flow;          // 107
    std::string m_Velocity;      // 1325
    std::string m_Depth;         // 1320
    std::string m_Width;         // 1321
    std::string m_DepthVelocity; // 1322
    double m_DepthForGraph = -9999.0;
};

// The results of the last run for the page's section, slope and safe values; an over-capacity
// section says so in a message and leaves the depth lines empty.
RouteSectionResults ComputeRouteSectionResults(COverflowRoute& route, CCrossSection* section,
                                               const std::string& slope, float safeDepthMajor,
                                               float safeDepthMinor, float safeDepthVelocity);

// The section of the data base at a list position; null outside the list.
CCrossSection* OverflowSectionAt(int position);
