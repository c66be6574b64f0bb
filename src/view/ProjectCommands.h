#pragma once
// The view's commands on the project as a whole that need no window of their own: the export of a
// template (the project without its network, or the data base alone) and closing the project into
// an empty one.

#include "platform/Services.h"

class CVessaDoc;

// "CExportTemplateFileDlg": the file type, 0 ".PVX" (the project without its network) or 1 ".DB1"
// (the pipe, pit and overflow route data bases alone).
class CExportTemplateFileData : public CDialogData {
public:
    int m_FileType = 0;
};

// File / Export / Pluvix Template File...: asks for the file type and the file and writes it. A
// .DB1 file is refused for a project with the old pit data format. The network's template flag is
// set only while the project file is written and is cleared again whatever happens, so that the
// next save writes the whole network. True when the file was written.
bool ExportTemplateFile(CVessaDoc& document);

// The project-wide part of File / Close, after the save question: options back to those of a new
// project, every element and background shape deleted, the element counters at 1, the document
// "Untitled" and the default data base loaded again. The view forgets its current element,
// clears the results, rebuilds the Run menu and redraws.
void ResetToEmptyProject(CVessaDoc& document);
