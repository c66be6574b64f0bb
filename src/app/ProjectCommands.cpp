/*
 * Carries the outcome of two project dialogs into the document and the global settings. Each
 * handler fills a data object, runs the dialog by name, returns early when nothing changed, and
 * otherwise stores the values and marks the document modified. A change of hydrological models
 * also discards the results and brings the catchments and the default model's index into line.
 */
#include "app/ProjectCommands.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/ModelList.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"

void SplitTitleText(const std::string& text, std::string& line1, std::string& line2, std::string& line3)
{
    const std::size_t firstReturn = text.find('\r');
    const std::size_t lastFeed = text.rfind('\n');
    const long c = firstReturn == std::string::npos ? -1 : static_cast<long>(firstReturn);
    const long l = lastFeed == std::string::npos ? -1 : static_cast<long>(lastFeed);
    line1 = c < 0 ? std::string() : text.substr(0, static_cast<std::size_t>(c));
    const long middle = l - c - 3;
    line2 = middle < 1 ? std::string() : text.substr(static_cast<std::size_t>(c + 2), static_cast<std::size_t>(middle));
    line3 = l < 0 ? text : text.substr(static_cast<std::size_t>(l + 1));
}

void CVessaDoc::OnProjectDescription()
{
    CJobDescriptionData data;
    data.m_Comments = m_JobDescription;
    data.m_Description = m_TitleLine1 + "\r\n" + m_TitleLine2 + "\r\n" + m_TitleLine3;
    const std::string description = data.m_Description;
    if (DialogService().RunDialog("CJobDescriptionDlg", data) != IDOK) return;
    // Any change counts, a change of letter case too.
    if (data.m_Comments == m_JobDescription && data.m_Description == description) return;
    m_JobDescription = data.m_Comments;
    SplitTitleText(data.m_Description, m_TitleLine1, m_TitleLine2, m_TitleLine3);
    SetModifiedFlag(true);
}

bool CVessaDoc::OnHydrologicalModels()
{
    // The old default may be deleted in the dialog: its kind is taken now.
    const bool wasRational = IsRationalMethodModel(g_DefaultHydrologicalModel);
    CLossModelsData data;
    data.m_Layout = g_RunoffRoutingLayout;
    DialogService().RunDialog("CLossModelsDlg", data);
    // The dialog's return value is not used: the dialog edits the global model list directly, so
    // only m_Changed tells whether there is something to follow up.
    if (!data.m_Changed) return false;
    g_RunoffRoutingLayout = data.m_Layout;
    SetModifiedFlag(true);
    g_ResultsAvailable = 0;
    if (g_DefaultHydrologicalModel) g_BasicModelAvailable = HasRationalMethodModel() ? 1 : 0;
    ApplyDefaultModelToCatchments(wasRational);
    // A bridge in the network makes the basic model available whatever the default model gave
    // above.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindBridge) g_BasicModelAvailable = 1;
    if (!g_HydrologicalModels.IsEmpty()) g_DefaultModelIndex = HydrologicalModelIndex(g_DefaultHydrologicalModel);
    return true;
}
