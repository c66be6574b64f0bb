#include "app/VessaDoc.h"

#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/DBField.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

namespace {

constexpr const char* kTitlePlaceholders[3] = {"TITLE BLOCK LINE 1", "TITLE BLOCK LINE 2", "TITLE BLOCK LINE 3"};

} // namespace

CVessaDoc::CVessaDoc() : CDocument(kFileFilter, kDefaultExtension)
{
    // Options, the ensemble defaults, marker files, the one "Rational Method" model, the map
    // transform, design parameters, storm choices and the default data base's path.
    ResetProjectGlobals(ProjectGlobalsReset::Construct);

    if (g_ShapeList) {
        g_ShapeList->DeleteAll(this);
        delete g_ShapeList;
    }
    g_ShapeList = new shapelist();

    // The first storm of a new program: 30 minutes in 5-minute steps.
    g_StormList.AddTail(new CStorm(30.0f, 5.0f));

    InitGisAttributeFields();
}

CVessaDoc::~CVessaDoc()
{
    ClearHydrologicalModels();
    g_PipeTypeList.RemoveAll();
    g_PitFamilyList.clear();
    g_StormList.DeleteAllAndClear();
    g_BurstStormList.DeleteAllAndClear();
    g_CompleteStormList.DeleteAllAndClear();
    if (g_ShapeList) {
        g_ShapeList->DeleteAll(this);
        delete g_ShapeList;
        g_ShapeList = nullptr;
    }
    g_OldPitTypeList.clear();
    g_OverflowCrossSectionList.clear();
    g_NamedNodes.RemoveAll();
}

bool CVessaDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return false;
    // A default data base that cannot be opened leaves the pipe data base empty, without a message.
    g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
    return true;
}

void CVessaDoc::DeleteContents()
{
    ResetProjectGlobals(ProjectGlobalsReset::Clear);
    m_TitleLine1 = kTitlePlaceholders[0];
    m_TitleLine2 = kTitlePlaceholders[1];
    m_TitleLine3 = kTitlePlaceholders[2];
    if (g_ShapeList) g_ShapeList->DeleteAll(this);
    m_ProjectText2.clear();
}

void CVessaDoc::ClearHydrologicalModels()
{
    g_HydrologicalModels.DeleteAllAndClear();
    g_DefaultHydrologicalModel = nullptr;
}

bool HasRationalMethodModel()
{
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        const CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (model && model->m_Type == 4) return true;
    }
    return false;
}

// The project reader and writer are not part of the program yet: opening and saving say so and
// change nothing, so a project is never taken for read or written when it was not.
std::string ProjectCannotBeReadMessage(const std::string& path)
{
    return "The file " + path + " cannot be read: this version of PLUVIX does not yet read project files.";
}

std::string ProjectCannotBeWrittenMessage(const std::string& path)
{
    return "The file " + path + " cannot be written: this version of PLUVIX does not yet write project files.";
}

bool CVessaDoc::OnOpenDocument(const std::string& path)
{
    AfxMessageBox(ProjectCannotBeReadMessage(path), MB_OK | MB_ICONERROR);
    return false;
}

bool CVessaDoc::OnSaveDocument(const std::string& path)
{
    AfxMessageBox(ProjectCannotBeWrittenMessage(path), MB_OK | MB_ICONERROR);
    return false;
}
