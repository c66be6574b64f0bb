#pragma once
// The simplified bottom-up hydraulic grade line check (Edit / Copy Check HGL to Spreadsheet): the HGL
// recomputed from the outlet upwards with the steady peak flows of the last run, one pipe friction
// loss and one pit loss at a time, written as a table for a spreadsheet. With the Rational Method as
// default model the pit losses come from the QUDM charts and the table is the QUDM design sheet.
//
// The check writes only its own working values: each node's check HGL and each pipe's check upstream
// and downstream levels (the levels the pipe's check rows print), and, for pits, the values of the
// QUDM chart step kept in the check's result. The run's peak levels and grade lines are read, never
// changed, so running the check twice gives the same text.

#include <map>
#include <string>

class CVessaDoc;
class Node;

// What the QUDM chart step finds at a pit.
struct QudmPitCheck {
    float waterSurface = 0.0f;   // check W.S.E. (m)
    float lateralLevel = 0.0f;   // lateral HGL (m), chart 52
    std::string kuText;          // "%g", empty when not given
    std::string kwText;
    std::string klText;
    std::string ratioText;       // the chart's ratios
    int chart = -1;              // the chart number, -1 none
};

struct HglCheckResult {
    std::map<const Node*, QudmPitCheck> pits;  // pits checked by the QUDM chart step
};

// The bottom-up pass over g_OrderedNodes from the outlet end: node check HGLs and pipe check levels.
// With the Rational Method as default model, pits with an outgoing pipe take the QUDM chart step.
void ComputeBottomUpHgl(HglCheckResult& result);

// The tables (the pass must have run). WriteHglCheckTable appends the pipe-and-pit section and the
// sub-catchment, route and stream sections to text; WriteQudmHglCheckTable replaces text with the
// QUDM design table.
void WriteHglCheckTable(CVessaDoc* document, std::string& text);
void WriteQudmHglCheckTable(const HglCheckResult& result, std::string& text);

// The whole command without the clipboard: sets the network up when needed, runs the pass and
// writes the table for the default model's type. Returns false, with text empty, when the network
// cannot be set up (the set-up has said why) or when the default model is not of type 0, 1 or 4 (the
// message kHglCheckModelMessage is then shown).
bool WriteCheckHglText(CVessaDoc* document, std::string& text);

inline constexpr const char* kHglCheckModelMessage = "This option is only available for Okrim or Rational Method Analyses.";
