#pragma once
// The text reports of the plan view's result commands: the quantities report (Run / Quantities) and
// the Rational Method results table (Edit / Copy Results to Spreadsheet with the Rational Method as
// default model). The view hands the texts to a report window, the printer or the clipboard.

#include <string>

class CCatchment;
class CConveyance;
class CVessaDoc;
class Node;

// The per-storm result entry that reports read: the worst-case entry g_RunStormCount after a run of
// two or more storms, else the first.
int ReportResultIndex();

// Values that the reports read from the run: a link's peak flow and a node's maximum HGL at a result
// entry (0 and -9999 when the element holds no such entry), and the default model's design intensity
// (mm/h) at a duration in minutes (0 without a default model).
float ReportPeakFlow(const CConveyance* link, int entry);
float ReportNodeHgl(const Node& node, int entry);
float ReportDesignIntensity(float duration);
// The sub-catchment's model (its own, else the default) keeps roofs apart from the other impervious
// areas (the AS 3500 procedure of the Rational Method).
bool CatchmentSeparatesRoofs(const CCatchment& catchment);

// The quantities report: pipe lengths by type and size and the trench excavation of the new pipes.
// Every pipe's trench quantities are recomputed (existing pipes' too). A pipe without a pipe type or
// size counts in no total and gets no detailed row; such pipes are named in a closing note.
void WriteQuantitiesReport(std::string& text);

// The Rational Method results table (tab-separated, "\r\n" rows) of the last Rational Method run.
// When the document's network-order list is empty the network is set up first; false (text left as
// it was) when that fails, after the set-up has said why.
bool WriteRationalResultsTable(CVessaDoc* document, std::string& text);

// The full-area values of a node's Rational Method results: the area whose runoff the full time of
// concentration collects (ha), and the constraint text of a pit ("Inlet Capacity", "None", "Outlet
// System") at its HGL.
float RationalFullContributingArea(const Node& node);
std::string PitConstraintText(const Node& node, float hgl, int resultIndex);
