// The document's commands of the Project menu, the two whole-network recalculations, the background
// drawing's visibility and colour, the help overview, and the enabling rule of the menu items that
// the document keeps.

#include "analysis/Globals.h"
#include "platform/HelpPages.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/ModelList.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "structures/Pit.h"
#include "view/Globals.h"

std::string JoinTitleBlock(const std::string& line1, const std::string& line2, const std::string& line3)
{
    return line1 + "\r\n" + line2 + "\r\n" + line3;
}

void SplitTitleBlock(const std::string& text, std::string& line1, std::string& line2, std::string& line3)
{
    const std::size_t cr = text.find('\r');
    const std::size_t lf = text.rfind('\n');
    const long long c = cr == std::string::npos ? -1 : static_cast<long long>(cr);
    const long long l = lf == std::string::npos ? -1 : static_cast<long long>(lf);
    line1 = c < 0 ? std::string() : text.substr(0, static_cast<std::size_t>(c));
    const long long count = l - c - 3;
    line2 = count < 1 ? std::string() : text.substr(static_cast<std::size_t>(c + 2), static_cast<std::size_t>(count));
    line3 = l < 0 ? text : text.substr(static_cast<std::size_t>(l + 1));
}

unsigned CVessaDoc::OnDefaultDataBase()
{
    CSelectDefaultDataBaseData data;
    if (DialogService().RunDialog("CSelectDefaultDataBase", data) != IDOK) return 0;
    if (g_ShapeList && g_ShapeList->CountElements() == 0)
        g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
    else
        AfxMessageBox("The new data base will be used when you close this file, or next start Pluvix.");
    return 0;
}

unsigned CVessaDoc::OnProjectDescription()
{
    CJobDescriptionData data;
    data.m_Comments = m_JobDescription;
    data.m_Description = JoinTitleBlock(m_TitleLine1, m_TitleLine2, m_TitleLine3);
    const std::string description = data.m_Comments;
    const std::string titleBlock = data.m_Description;
    if (DialogService().RunDialog("CJobDescriptionDlg", data) != IDOK) return 0;
    // Any change counts, a change of letter case too: a corrected capital is an edit the person
    // expects to find saved.
    if (data.m_Comments == description && data.m_Description == titleBlock) return 0;
    m_JobDescription = data.m_Comments;
    SplitTitleBlock(data.m_Description, m_TitleLine1, m_TitleLine2, m_TitleLine3);
    SetModifiedFlag(true);
    return kViewRepaint;
}

unsigned CVessaDoc::OnHydrologicalModels()
{
    const CLossModel* oldDefault = g_DefaultHydrologicalModel;
    const bool oldRational = oldDefault && oldDefault->m_Type == 4;
    CLossModelsData data;
    data.m_Layout = g_RunoffRoutingLayout;
    DialogService().RunDialog("CLossModelsDlg", data);
    if (!data.m_Changed) return 0;

    g_RunoffRoutingLayout = data.m_Layout;
    SetModifiedFlag(true);
    unsigned update = kViewClearResults;
    if (g_DefaultHydrologicalModel) g_BasicModelAvailable = HasRationalMethodModel() ? 1 : 0;

    // Sub-catchments follow the new default model, and none keeps a model the dialog deleted.
    ApplyDefaultModelToCatchments(oldRational);
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindBridge) g_BasicModelAvailable = 1;
    if (!g_HydrologicalModels.IsEmpty()) {
        int index = 0;
        g_DefaultModelIndex = -1;
        POSITION pos = g_HydrologicalModels.GetHeadPosition();
        while (pos) {
            if (g_HydrologicalModels.GetNext(pos) == g_DefaultHydrologicalModel) {
                g_DefaultModelIndex = index;
                break;
            }
            ++index;
        }
    }
    return update | kViewChooseMenu | kViewUpdateCompleteFlags | kViewRepaint;
}

unsigned CVessaDoc::OnSetPitLossCoefficients()
{
    const std::string question =
        std::string("The current values of pit loss coefficients for full pipe flow will be lost.  PLUVIX will change them ") +
        "based on the Mills equation using surface inflow, flows in pipes, incoming pipe angles, pipe sizes and levels.\n\n" +
        "Do you want to proceed?";
    if (AfxMessageBox(question, MB_YESNO) != IDYES) return 0;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindPit)
            if (auto* pit = dynamic_cast<CPit*>(e)) pit->ComputeKuByMillsEquation();
    AfxMessageBox(std::string("Pit loss coefficients have been changed based on current maximum flows and levels.  You will often get "
                              "different coefficients ") +
                  "if you use Analysis results or Design results.  This is due mainly to different relative " +
                  "flows in pipes and from the surface into the pit.\n\n" +
                  "These coefficents are somewhat conservative for the most recent flows and levels.  You may wish to refine "
                  "them using the Missouri charts or other design aids.");
    SetModifiedFlag(true);
    return kViewRepaint | kViewClearResults;
}

unsigned CVessaDoc::OnReviseOverflowTravelTimes()
{
    if (AfxMessageBox("If you proceed all existing travel times will be lost.  Do you want to proceed?", MB_YESNO) != IDYES)
        return 0;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind != kKindOverflowRoute) continue;
        auto* route = dynamic_cast<COverflowRoute*>(e);
        if (!route) continue;
        route->m_TravelTimeMode = 0;
        route->m_TravelTime = route->ComputeTravelTime();
    }
    SetModifiedFlag(true);
    return 0;
}

unsigned CVessaDoc::OnToggleBackground()
{
    g_ShowBackground = g_ShowBackground ? 0 : 1;
    return kViewRedrawNow;
}

unsigned CVessaDoc::OnBackgroundColour()
{
    CColourDialogData data;
    data.m_Colour = g_BackgroundColour;
    if (DialogService().RunDialog("CColorDialog", data) != IDOK) return 0;
    g_BackgroundColour = data.m_Colour;
    SetModifiedFlag(true);
    return kViewRepaint;
}

unsigned CVessaDoc::OnHelpOverview()
{
    HelpService().OpenHelpPage(HelpPage::kOverview);
    return 0;
}

CVessaDoc::CommandRule CVessaDoc::GetCommandRule(int id) const
{
    CommandRule rule;
    rule.handled = true;
    const bool networkEmpty = !g_ShapeList || g_ShapeList->CountElements() == 0;
    switch (id) {
    case kIdExportDxfLongSection: {
        bool hasLink = false;
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e && !hasLink; e = e->m_Next) hasLink = e->m_IsLink != 0;
        rule.enabled = hasLink && g_ViewSetting1 != 0;
        break;
    }
    case kIdCopyResultsToSpreadsheet:
    case kIdExportTs1:
    case kIdSetPitLossCoefficients:
        rule.enabled = g_ResultsAvailable != 0;
        break;
    case kIdPasteDataFromSpreadsheet: {
        const std::optional<std::string> text = ClipboardService().GetText();
        rule.enabled = text.has_value() && !text->empty();
        break;
    }
    case kIdExport12d:
        rule.enabled = true;
        break;
    case kIdAnalysisResultsCommand:
        rule.enabled = g_ResultsAvailable != 0 && g_RunPurpose != 6;
        break;
    case kIdToggleBackground:
        rule.enabled = !g_BackgroundShapes.IsEmpty();
        rule.checkable = true;
        rule.checked = g_ShowBackground != 0;
        break;
    case kIdBackgroundColour:
        rule.enabled = !g_BackgroundShapes.IsEmpty();
        break;
    case kIdExportDxfPlan:
        rule.enabled = !networkEmpty;
        break;
    case kIdReviseOverflowTravelTimes: {
        // Only routes routed through their cross-section with a reach length have a travel time to
        // compute.
        bool any = false;
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e && !any; e = e->m_Next) {
            if (e->m_Kind != kKindOverflowRoute) continue;
            const auto* route = dynamic_cast<const COverflowRoute*>(e);
            any = route && route->m_RoutingMethod == COverflowRoute::kRoutingSection && !route->m_ReachLength.empty();
        }
        rule.enabled = any;
        break;
    }
    default:
        rule.handled = false;
        break;
    }
    return rule;
}
