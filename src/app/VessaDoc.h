#pragma once
// The project document: the one open drainage project of the program.

#include "platform/Document.h"
#include "platform/Geometry.h"

#include <string>

class CVessaDoc : public CDocument {
public:
    // How the file dialogs describe project files.
    static constexpr const char* kFileFilter = "PLUVIX Files (*.pvx)|*.pvx||";
    static constexpr const char* kDefaultExtension = "pvx";

    CVessaDoc();
    ~CVessaDoc() override;

    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;

    // The drawing area in drawing units (width, height).
    CSize m_DrawingSize{0, 0};
};

// What the person is told while project files can be neither read nor written.
std::string ProjectCannotBeReadMessage(const std::string& path);
std::string ProjectCannotBeWrittenMessage(const std::string& path);
