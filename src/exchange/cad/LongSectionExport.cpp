/*
 * Turns a saved route from g_LongSections into a long-section drawing, on a device context or in a
 * DXF file. The interactive command lets the user pick a definition, makes it the document's
 * current one, measures it and opens a preview. The windowless export finds or appends the
 * definition itself, then shares the same measuring step. Both end in
 * CVessaDoc::DrawDxfLongSection, which receives scale ratio, datum and chainage as arguments but
 * no definition or style, so the current definition and the line and text multipliers must be in
 * the document before drawing. After the preview closes, its values are copied back to the
 * document and the definition.
 */
#include "exchange/cad/LongSectionExport.h"

#include "app/VessaDoc.h"
#include "exchange/cad/Globals.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "model/Globals.h"
#include "platform/DC.h"
#include "platform/HelpPages.h"
#include "platform/Text.h"
#include "view/Globals.h"
#include "view/LongSection.h"

#include <algorithm>
#include <cmath>
#include <optional>

const char* const kTextSizeExplanation =
    "You have changed the text size multiplier.  Text sizes in Windows are in discrete steps "
    "and Windows uses the closest available size.  This means a multiplier of say 0.5 may not result in a halving "
    "of the text size, and you may need to experiment with different multipliers to get a reasonable result."
    "\n\nPrinters typically have a much greater range of font sizes than does your screen.  This means the on-screen font size"
    " is probably not a good indication of the printer font size. (eg changing the font size multiplier may change the printed"
    " font size, but not the on-screen font size.)\n\n"
    "The font size in the DXF file is likely to be different again.";

namespace {

// Holding the flag behind a function gives AcceptChanges and ResetTextSizeExplanation one shared
// state that lasts for the whole run, not for one dialog.
bool& TextSizeExplanationShown()
{
    static bool shown = false;
    return shown;
}

} // namespace

void ResetTextSizeExplanation() { TextSizeExplanationShown() = false; }

// ---------------------------------------------------------------------------------------------
// Step 1

std::vector<std::string> CLongSectionDlg1Data::Titles() const
{
    std::vector<std::string> titles;
    // List order matters: a title's position serves as the index that RemoveRoute and
    // ExportDxfLongSection use to find the definition again.
    for (const LongSectionDefinition* definition : g_LongSections) titles.push_back(definition->m_Title);
    return titles;
}

bool CLongSectionDlg1Data::AddRouteByKeyboard()
{
    CAddLongSectionData ask(m_Document);
    ask.m_AnyConduit = 1;
    if (DialogService().RunDialog("CAddLongSection", ask) != IDOK) return false;
    Node* top = g_ShapeList ? g_ShapeList->FindNodeByName(ask.m_FromName) : nullptr;
    Node* bottom = g_ShapeList ? g_ShapeList->FindNodeByName(ask.m_ToName) : nullptr;
    auto* definition = new LongSectionDefinition();
    // The title keeps the names as entered, while the two end names come from the nodes found,
    // because WriteDxfLongSectionFile matches definitions by GetName(). A name that finds no node
    // is stored as an empty string.
    definition->m_Title = ask.m_FromName + " to " + ask.m_ToName;
    definition->m_TopNodeName = top ? top->GetName() : std::string();
    definition->m_BottomNodeName = bottom ? bottom->GetName() : std::string();
    // The list holds the raw pointer from here on; RemoveRoute is where a definition taken out of
    // the list is deleted.
    g_LongSections.AddTail(definition);
    if (m_Document) {
        m_Document->SetModifiedFlag(true);
        m_Document->m_CurrentLongSection = definition;
        m_Document->m_CurrentLongSectionIndex = g_LongSections.GetCount() - 1;
    }
    m_ChosenIndex = g_LongSections.GetCount() - 1;
    return true;
}

int CLongSectionDlg1Data::RemoveRoute(int index)
{
    int i = 0;
    for (POSITION pos = g_LongSections.GetHeadPosition(); pos; ++i) {
        // GetNext moves pos on to the following element, so the position of this one is kept for
        // RemoveAt.
        const POSITION at = pos;
        LongSectionDefinition* definition = g_LongSections.GetNext(pos);
        if (i != index) continue;
        g_LongSections.RemoveAt(at);
        // The document's pointer is cleared before the delete, otherwise it would refer to a freed
        // definition.
        if (m_Document && m_Document->m_CurrentLongSection == definition) {
            m_Document->m_CurrentLongSection = nullptr;
            m_Document->m_CurrentLongSectionIndex = -1;
        }
        delete definition;
        break;
    }
    if (g_LongSections.IsEmpty()) return -1;
    // Counted in the shortened list: removing index 3 selects 2, and removing index 0 selects the
    // new first title, 0.
    return std::max(0, index - 1);
}

// ---------------------------------------------------------------------------------------------
// Customise

void CLongSectionDlg2aData::AcceptChanges(const CLongSectionDlg2aData& opened)
{
    // Values are compared exactly with the opening copy. m_Changed is only ever set here, so an
    // earlier 1 survives a call that finds no difference.
    if (m_PitLines != opened.m_PitLines || m_PipeLines != opened.m_PipeLines || m_OtherLines != opened.m_OtherLines ||
        m_TextSize != opened.m_TextSize || m_StartingChainage != opened.m_StartingChainage ||
        m_ShowResults != opened.m_ShowResults || m_ScaleRatio != opened.m_ScaleRatio || m_Datum != opened.m_Datum)
        m_Changed = 1;
    if (m_TextSize != opened.m_TextSize && !TextSizeExplanationShown()) {
        AfxMessageBox(kTextSizeExplanation);
        TextSizeExplanationShown() = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Preview

bool CDxfPreviewData::Draw(CDC& dc, int mode, int width, int height)
{
    // The scale turns metres into integer logical units. With a longest route of 500 m, 1000 gives
    // 500000 and 100 gives 50000, both above 31000, so the scale becomes 10.
    g_DxfScreenScale = ComputePreviewScreenScale(m_Longest);
    const double scale = g_DxfScreenScale;
    int fontHeight = 160;
    // On a printer page the height follows the longest route and the text multiplier. For 500 m at
    // scale 10, 10 x 2 x 500 / 120 is cut to 83, and a multiplier of 1.5 then gives 124. In other
    // modes the height stays 160 whatever the multiplier.
    if (mode == 3)
        fontHeight = static_cast<int>(static_cast<int>(scale * 2.0 * m_Longest / 120.0) * m_Style.textSize);
    const double drawingWidth = 1.1 * m_RouteLength;
    // Room for the levels plus bands proportional to the longest route. With 10 m between datum
    // and high level, ratio 10 and longest 300: 100 + 60 + 20 = 180, or 200 with results, whose
    // band grows from 60 to 80.
    double drawingHeight = (m_HighLevel - m_Datum) * static_cast<double>(m_ScaleRatio) +
                           m_Longest / 5.0 * (m_Results ? 4.0 / 3.0 : 1.0) + m_Longest / 15.0;
    const double originX = -0.05 * m_Longest;
    // The logical y at the top edge, since y grows upwards. In the same example it is 0.99 x 120 =
    // 118.8, so a height of 200 reaches down to about -81, which leaves space below the datum line
    // at y = 0.
    const double originY = 0.99 * ((m_HighLevel - m_Datum) * static_cast<double>(m_ScaleRatio) + m_Longest / 15.0);
    const int saved = dc.SaveDC();
    // The order counts: extents take effect only in a scalable mapping mode, and MM_ISOTROPIC
    // needs the window extent set before the viewport extent so that it can equalise the two axes.
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowExt(std::max(1, static_cast<int>(scale * drawingWidth)), std::max(1, static_cast<int>(scale * drawingHeight)));
    // The negative height turns the y axis upwards, as the drawing's levels need. The lower limit
    // of 1 avoids a zero extent when the area has no size.
    dc.SetViewportExt(std::max(1, width), -std::max(1, height));
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(static_cast<int>(scale * originX), static_cast<int>(scale * originY));
    CFont font;
    // Angles are in tenths of a degree, so 2700 is text turned by 270 degrees.
    font.CreateFont(fontHeight, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, OEM_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, nullptr);
    LOGFONT made;
    // If the font does not report the requested rotation, it is made again with a fixed height of
    // 80. The old object is deleted first because a CFont can hold only one font handle.
    if (font.GetLogFont(&made) && made.lfEscapement != 2700) {
        font.DeleteObject();
        font.CreateFont(80, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, OEM_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, nullptr);
    }
    CFont* oldFont = dc.SelectObject(&font);
    // An empty file name with a device context draws on the device only. Without a document
    // nothing is drawn and the result is false, but the context is still restored below.
    const int result = m_Document ? m_Document->DrawDxfLongSection("", m_Results, m_ScaleRatio, m_Datum,
                                                                   m_StartingChainage, &dc)
                                  : 0;
    // The old font goes back before CFont's destructor runs, because a font should not be deleted
    // while it is selected in a context.
    if (oldFont) dc.SelectObject(oldFont);
    dc.RestoreDC(saved);
    return result != 0;
}

void CDxfPreviewData::SaveAsDxf()
{
    FileChoice choice;
    choice.open = false;
    choice.defaultExtension = "dxf";
    choice.initialPath = "*.dxf";
    choice.filter = "DXF Files (*.dxf) ||";
    const std::optional<std::string> path = FileDialogService().ChooseFile(choice);
    if (!path || !m_Document) return;
    // Uses the preview's present values, including customised ones; the null context means only
    // the file is written.
    m_Document->DrawDxfLongSection(*path, m_Results, m_ScaleRatio, m_Datum, m_StartingChainage, nullptr);
}

bool CDxfPreviewData::Customise()
{
    // The dialog edits a copy, so Cancel leaves the preview and the document as they were.
    CLongSectionDlg2aData values;
    values.m_PitLines = m_Style.pitLines;
    values.m_PipeLines = m_Style.pipeLines;
    values.m_OtherLines = m_Style.otherLines;
    values.m_TextSize = m_Style.textSize;
    values.m_StartingChainage = m_StartingChainage;
    values.m_ShowResults = m_Results;
    values.m_ScaleRatio = m_ScaleRatio;
    values.m_Datum = m_Datum;
    if (DialogService().RunDialog("CLongSectionDlg2a", values) != IDOK) return false;
    m_Style.pitLines = values.m_PitLines;
    m_Style.pipeLines = values.m_PipeLines;
    m_Style.otherLines = values.m_OtherLines;
    m_Style.textSize = values.m_TextSize;
    m_StartingChainage = values.m_StartingChainage;
    m_Results = values.m_ShowResults;
    m_ScaleRatio = values.m_ScaleRatio;
    m_Datum = values.m_Datum;
    // Multipliers must reach the document at once, since the next Draw or SaveAsDxf does not pass
    // them. Scale ratio, datum and chainage are passed as arguments, so they can wait until the
    // preview closes.
    if (m_Document) {
        m_Document->m_PitLineMultiplier = m_Style.pitLines;
        m_Document->m_PipeLineMultiplier = m_Style.pipeLines;
        m_Document->m_OtherLineMultiplier = m_Style.otherLines;
        m_Document->m_TextSizeMultiplier = m_Style.textSize;
        m_Document->m_LongSectionResults = m_Results;
    }
    m_Changed = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The command

unsigned CVessaDoc::ExportDxfLongSection()
{
    while (!CheckLongSectionDefinitions()) {
    }
    CLongSectionDlg1Data step1(this);
    const int answer = DialogService().RunDialog("CLongSectionDlg1", step1);
    // Adding by mouse ends the command here: the prompt is set, both route ends are cleared and
    // the mouse mode is switched, so that the nodes can be clicked with no dialog open.
    if (answer == kLongSectionAdd) {
        ProgressService().SetStatusText(kTopNodePrompt);
        if (!m_RouteHintShown) {
            AfxMessageBox(kWatchStatusBarMessage);
            m_RouteHintShown = 1;
        }
        g_RouteTopNode = nullptr;
        g_RouteBottomNode = nullptr;
        g_MouseMode = 3;
        return 0;
    }
    if (answer != kLongSectionNext || step1.m_ChosenIndex < 0 || step1.m_ChosenIndex >= g_LongSections.GetCount())
        return 0;

    LongSectionDefinition* definition = nullptr;
    int i = 0;
    for (LongSectionDefinition* d : g_LongSections)
        if (i++ == step1.m_ChosenIndex) definition = d;
    m_CurrentLongSection = definition;
    m_CurrentLongSectionIndex = step1.m_ChosenIndex;
    CDxfPreviewData preview;
    PrepareLongSectionPreview(*this, *definition, preview);
    DialogService().RunDialog("CDxfPreview", preview);

    // The dialog's answer is not consulted: values are copied back however the preview was closed,
    // and only m_Changed decides whether the project is marked modified.
    if (preview.m_Changed) SetModifiedFlag(true);
    m_PipeLineMultiplier = preview.m_Style.pipeLines;
    m_PitLineMultiplier = preview.m_Style.pitLines;
    m_OtherLineMultiplier = preview.m_Style.otherLines;
    m_TextSizeMultiplier = preview.m_Style.textSize;
    m_LongSectionScaleRatio = preview.m_ScaleRatio;
    m_LongSectionResults = preview.m_Results;
    if (LongSectionDefinition* current = CurrentLongSection()) {
        // Replaces the unrounded datum that PrepareLongSectionPreview stored in the definition
        // with the rounded or customised one.
        current->m_DatumElevation = preview.m_Datum;
        current->m_StartingChainage = preview.m_StartingChainage;
    }
    return 0;
}

void PrepareLongSectionPreview(CVessaDoc& document, LongSectionDefinition& definition, CDxfPreviewData& preview)
{
    Node* top = g_ShapeList ? g_ShapeList->FindNodeByName(definition.m_TopNodeName) : nullptr;
    Node* bottom = g_ShapeList ? g_ShapeList->FindNodeByName(definition.m_BottomNodeName) : nullptr;
    float datum = 0.0f;
    float high = 0.0f;
    // Comes first because the scale ratio and datum it yields feed the datum calculation below.
    // Both measurements use the results flag as it was on entry; it is set to 1 only afterwards.
    document.m_LongSectionScaleRatio =
        MeasureLongSectionRoute(&document, document.m_LongSectionResults, datum, high, top, bottom, 1);
    definition.m_DatumElevation = datum;
    float routeLength = 0.0f;
    const float longest = MeasureSavedLongSections(&document, top, routeLength, document.m_LongSectionResults, high);
    // For example, datum 45.2, longest 300 and ratio 10: a tenth of the length is 30, or 3 m
    // vertically, so 42.2 rounds to 42.
    datum = ComputeDxfLongSectionDatum(datum, longest, document.m_LongSectionScaleRatio);

    preview.m_Document = &document;
    preview.m_ScaleRatio = document.m_LongSectionScaleRatio;
    preview.m_Datum = datum;
    preview.m_Results = 1;
    document.m_LongSectionResults = 1;
    preview.m_StartingChainage = definition.m_StartingChainage;
    // The values are matched by position to LongSectionStyle: pipe, pit, other, text. All four are
    // floats, so a changed order would still compile.
    preview.m_Style = {document.m_PipeLineMultiplier, document.m_PitLineMultiplier, document.m_OtherLineMultiplier,
                       document.m_TextSizeMultiplier};
    preview.m_HighLevel = high;
    preview.m_Longest = longest;
    preview.m_RouteLength = routeLength;
}

int WriteDxfLongSectionFile(CVessaDoc& document, const std::string& topName, const std::string& bottomName,
                            const std::string& path)
{
    Node* top = g_ShapeList ? g_ShapeList->FindNodeByName(topName) : nullptr;
    Node* bottom = g_ShapeList ? g_ShapeList->FindNodeByName(bottomName) : nullptr;
    if (!top || !bottom) {
        // When neither node exists, only the top name is reported.
        AfxMessageBox(Format(kNodeDoesNotExistFormat, (!top ? topName : bottomName).c_str()));
        return 0;
    }
    CSafePtrList<CConveyance> route;
    float length = 0.0f;
    // The search only proves that the ends are connected; the route and length it fills are not
    // used further.
    if (!FindRouteBetweenNodes(top, bottom, route, length, 1)) {
        AfxMessageBox(std::string(kNoRouteMessage) + kNoRouteAnyConduitHint);
        return 0;
    }
    LongSectionDefinition* definition = nullptr;
    int index = 0;
    for (LongSectionDefinition* d : g_LongSections) {
        // Direction counts: a definition with the same two nodes swapped is not a match, and a new
        // one is appended.
        if (d->m_TopNodeName == top->GetName() && d->m_BottomNodeName == bottom->GetName()) {
            definition = d;
            break;
        }
        ++index;
    }
    if (!definition) {
        definition = AppendLongSectionDefinition(topName, bottomName, *top, *bottom);
        index = g_LongSections.GetCount() - 1;
    }
    // Made current before measuring and drawing, as in ExportDxfLongSection, because the draw call
    // is not told which definition to use.
    document.m_CurrentLongSection = definition;
    document.m_CurrentLongSectionIndex = index;
    CDxfPreviewData preview;
    PrepareLongSectionPreview(document, *definition, preview);
    return document.DrawDxfLongSection(path, preview.m_Results, preview.m_ScaleRatio, preview.m_Datum,
                                       preview.m_StartingChainage, nullptr);
}
