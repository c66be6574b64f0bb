#pragma once
// The project's commands on the data bases that the pipes and channels subsystem serves: the pipe
// data base editor, the import of a database file and the choice of the default data base, with the
// data their dialogs exchange. The callers (view and document) mark the document modified.

#include "platform/Services.h"

#include <string>
#include <vector>

// "CPipeDataBaseDlg": the editor works on g_PipeTypeList itself; changed tells whether it did.
class CPipeDataBaseDlgData : public CDialogData {
public:
    int m_NetworkHasPipes = 0;   // removing types and sizes is then refused
    int m_Changed = 0;
};

// "CImportDBOptionsDlg": one choice per data base, 0 append, 1 replace, 2 ignore.
class CImportDBOptionsData : public CDialogData {
public:
    int m_PitChoice = 0;
    int m_PipeChoice = 2;
    int m_SectionChoice = 2;
    // The drawing holds elements: the note is shown and the Replace choices are not offered.
    int m_ShowNote = 0;
};

// "Project / Pipe Data Base...": runs the editor; after a change asks whether to save the default data
// base (and saves it on Yes), renumbers and sorts the sizes and gives every pipe its size's
// dimensions again. True when the data base changed.
bool EditPipeDataBase();

// "File / Import / PLUVIX Database (DB1) File...": chooses a file, asks how to treat each data base
// and merges the file's data bases into the project's. A damaged file is reported and changes
// nothing. True when the data bases were merged.
bool ImportDataBaseFile();

// The read-write database files ("*.DB1", any case) of the folder offered as default data bases, in
// name order, without the first whose name begins with "PLUVIX.db1" and the first beginning with
// "PLUVIX_OLD.db1" (any case); oldFound tells whether the latter was there.
std::vector<std::string> ListDefaultDataBaseChoices(const std::string& folder, bool& oldFound);

// OK of "Select Default Data Base for New Projects" with the chosen name (empty: none chosen). Shows
// the dialog's messages; true when the chosen file became the default data base and the dialog may
// close.
bool AcceptDefaultDataBaseChoice(const std::string& fileName, bool oldFound);
