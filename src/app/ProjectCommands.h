#pragma once
// What the Project menu's dialogs exchange with the document: the job description, the project
// options and the list of hydrological models. The dialogs are run by name through the dialog
// service ("CJobDescriptionDlg", "CProjOptionsDlg", "CLossModelsDlg").

#include "platform/Services.h"

#include <string>

class CLossModel;

// "Job Description": the free comments and the description (the three title lines joined by
// carriage return and line feed).
class CJobDescriptionData : public CDialogData {
public:
    std::string m_Comments;
    std::string m_Description;
};

// The title block typed as one text back into its three lines: line 1 up to the first carriage
// return, line 2 between it and the last line feed, line 3 after the last line feed.
void SplitTitleText(const std::string& text, std::string& line1, std::string& line2, std::string& line3);

// "Hydrological Models": the runoff-routing layout (-1 none, 0 RORB, 1 RAFTS, 2 WBNM) and whether
// the dialog changed the model list, the default model or the layout. The dialog itself changes
// g_HydrologicalModels and g_DefaultHydrologicalModel as the person works.
class CLossModelsData : public CDialogData {
public:
    int m_Layout = -1;
    int m_Changed = 0;
};
