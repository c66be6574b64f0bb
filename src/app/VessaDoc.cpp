#include "app/VessaDoc.h"

#include "platform/Services.h"

CVessaDoc::CVessaDoc() : CDocument(kFileFilter, kDefaultExtension) {}

CVessaDoc::~CVessaDoc() = default;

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
