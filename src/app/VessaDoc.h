#pragma once
// The project document: the one open drainage project of the program. It owns the project-wide
// state (the network, the storms, the hydrological models, the data bases and the options, held in
// the subsystems' globals) and runs its life: construction, new project, reading, closing and the
// end of the program.

#include "platform/Document.h"
#include "platform/Geometry.h"
#include "platform/SafePtrList.h"

#include <array>
#include <string>

class cadshape;

class CVessaDoc : public CDocument {
public:
    // How the file dialogs describe project files.
    static constexpr const char* kFileFilter = "PLUVIX Files (*.pvx)|*.pvx||";
    static constexpr const char* kDefaultExtension = "pvx";

    // Builds the state of a freshly started program: every project-wide option at its default, one
    // "Rational Method" model as the default model, an empty network, one storm of 30 minutes and
    // the GIS attribute columns.
    CVessaDoc();
    // Deletes everything the document owns (the end of the program).
    ~CVessaDoc() override;

    // A new project: the emptied document, then the default data base.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    // Empties the project before a new project and before a file is read: element counters, labels
    // and map transform reset, the title lines back to their placeholders, the network emptied.
    void DeleteContents() override;

    // Deletes every hydrological model and leaves no default model.
    void ClearHydrologicalModels();

    // ----- Members in declared order
    int m_LegacyInt1 = -1;
    int m_LegacyInt2 = -1;
    std::string m_RainfallProcedureText;  // "2016" while ensemble storms are in use
    int m_KeepResults = 1;                // save results with the project
    int m_DontAskResults = 0;             // do not ask again whether to save results
    std::string m_ProjectText1;
    std::string m_ProjectText5;
    std::string m_ProjectText6;
    std::string m_ProjectText4;
    CSafePtrList<cadshape> m_PendingElements;  // emptied at the start of every read and write
    int m_ProjectInt1 = 0;
    std::string m_ProjectText2;
    std::string m_TitleLine1;
    std::string m_TitleLine2;
    std::string m_TitleLine3;
    // The drawing area in drawing units (width, height).
    CSize m_DrawingSize{0, 0};
    std::string m_JobDescription;
    std::array<int, 10> m_MajorStormFlags{};
    std::array<int, 10> m_MinorStormFlags{};
    std::array<float, 4> m_ScaleFactors{1.0f, 1.0f, 1.0f, 1.0f};
};

// True when the project's hydrological models hold a Rational Method model (type code 4).
bool HasRationalMethodModel();

// What the person is told while project files can be neither read nor written.
std::string ProjectCannotBeReadMessage(const std::string& path);
std::string ProjectCannotBeWrittenMessage(const std::string& path);
