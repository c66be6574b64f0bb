#pragma once
// File / Export / DXF Long Section...: the first dialog ("CLongSectionDlg1") picks or adds a saved
// route, the preview ("CDxfPreview") shows its drawing and customises ("CLongSectionDlg2a"),
// prints or saves it as a DXF file. This file holds what those dialogs exchange with the model and
// the model's part of their buttons; the dialogs themselves live in exchange/cad/ui/.

#include "exchange/cad/LongSectionDrawing.h"
#include "platform/Services.h"

#include <string>
#include <vector>

class CDC;
class CVessaDoc;

// What the first dialog ends with besides Cancel.
inline constexpr int kLongSectionNext = 134;  // "Next >>"
inline constexpr int kLongSectionAdd = 133;   // "Add a Route (using mouse)"

inline constexpr const char* kTopNodePrompt = "Please left click on the TOP node of the DXF long section route.";
inline constexpr const char* kWatchStatusBarMessage = "Please watch the status bar (bottom left of screen) for directions.";
inline constexpr const char* kLongSectionNote =
    "Note:  It is recommended that you add all routes to the box above before exporting any routes.  This will "
    "allow better consistency in the printed output relative sizes.";
extern const char* const kTextSizeExplanation;

// "Export DXF Long Section - Step 1".
class CLongSectionDlg1Data : public CDialogData {
public:
    explicit CLongSectionDlg1Data(CVessaDoc* document) : m_Document(document) {}
    // The titles of g_LongSections in order.
    std::vector<std::string> Titles() const;
    // "Add a Route (using keyboard)": the "CAddLongSection" dialog (any conduit); on OK a new
    // definition at the end of g_LongSections becomes the current long section, the project is
    // marked modified, and true is returned.
    bool AddRouteByKeyboard();
    // " Remove a Route": removes and deletes the definition at the index; the index of the title to
    // select afterwards (the one before it, or the first), -1 when none is left.
    int RemoveRoute(int index);

    CVessaDoc* m_Document = nullptr;
    int m_ChosenIndex = -1;
};

// "Customise Long Section Drawing".
class CLongSectionDlg2aData : public CDialogData {
public:
    float m_PitLines = 1.0f;          // 102, 0 to 4
    float m_PipeLines = 1.0f;         // 103, 0 to 4
    float m_OtherLines = 1.0f;        // 104, 0 to 4
    float m_TextSize = 1.0f;          // 105, 0.25 to 4
    float m_StartingChainage = 0.0f;  // 106
    int m_ShowResults = 1;            // 287 "Show HGL and Flow"
    float m_ScaleRatio = 0.0f;        // 107 "Horizontal to 1 Vertical"
    float m_Datum = 0.0f;             // 108 "Datum Elev (m)"
    int m_Changed = 0;
    // OK: sets m_Changed when any value differs from the copy taken when the dialog opened; the
    // first change of the text size in a run of the program shows kTextSizeExplanation.
    void AcceptChanges(const CLongSectionDlg2aData& opened);
};

// "Long Section Drawing - Preview".
class CDxfPreviewData : public CDialogData {
public:
    // Mode 1 draws in the window, 3 on a printer page: sets the screen scale, the font and the
    // isotropic mapping on the device context for a drawing area of the size, then draws. False
    // when the drawing failed (the writer has said why).
    bool Draw(CDC& dc, int mode, int width, int height);
    // "Save as DXF": the save-file dialog, then the drawing into the chosen file.
    void SaveAsDxf();
    // "Customise": the customise dialog with the preview's values; on OK they come back, the
    // document's multipliers and results flag follow, and true is returned (redraw).
    bool Customise();

    int m_Results = 1;
    float m_ScaleRatio = 0.0f;
    float m_Datum = 0.0f;
    float m_StartingChainage = 0.0f;
    CVessaDoc* m_Document = nullptr;
    LongSectionStyle m_Style;
    float m_HighLevel = 0.0f;
    float m_Longest = 0.0f;
    float m_RouteLength = 0.0f;
    int m_Changed = 0;
};

// Resets the explanation of the text size multiplier (shown once per run of the program).
void ResetTextSizeExplanation();

class LongSectionDefinition;

// Step 4 of the command for the definition: the scale ratio (into the document) and the datum
// (measured into the definition, rounded into the preview), the highest level, the longest saved
// route and this route's length into the preview, with the document's multipliers and the
// definition's starting chainage; the results flag is set.
void PrepareLongSectionPreview(CVessaDoc& document, LongSectionDefinition& definition, CDxfPreviewData& preview);

// The export without windows: the route from the top node to the bottom node (names as the "Add a
// Long Section" dialog takes them), saved as a new definition when none has those ends, measured
// as the command measures it and drawn into the file. 1 written; 0 after a message (unknown node,
// no route, missing template, file that cannot be opened).
int WriteDxfLongSectionFile(CVessaDoc& document, const std::string& topName, const std::string& bottomName,
                            const std::string& path);
