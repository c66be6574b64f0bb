#pragma once
// The model side of the Run menu's commands around a run: the data-complete flags that enable the
// run commands, the caption of the results the plan shows, the revision of the pits' full-flow
// pressure-change coefficients from the charts, and sensitivity testing. Messages, questions and the
// clipboard go through the platform services; the view redraws and clears the results as the result
// of each command says.

#include "platform/Services.h"

#include <string>

class CRunDriver;
class shapelist;

// ----- Data-complete flags

struct DataCompleteFlags {
    int m_AllDataComplete = 0;          // every element's data are complete
    int m_PipeDesignDataComplete = 0;   // every element but the pipes complete, every pipe with a pipe type
    int m_PitDesignDataComplete = 0;    // as above, and every pit ready for design
};

// The three flags over the network in container order; with revalidate set every element first
// re-derives its data-complete flag. An empty (or missing) network clears all three.
DataCompleteFlags ComputeDataCompleteFlags(shapelist* network, int revalidate);

// ----- The caption of the results shown

struct ResultsCaption {
    bool m_Shown = false;       // results are available and the default model is not the Rational Method
    std::string m_Text;
    double m_LineFactor = 3.0;  // the caption box is this many text lines high
};

// What the caption box says about the results of the last run, from its first run storm, the run's
// storm set and hydraulic model, and the run log (a log that says "You really" adds two lines).
ResultsCaption ComposeResultsCaption(const std::string& runLog);

// ----- Revising the pits' pressure-change coefficients

inline constexpr const char* kRevisePitLossesNeedsRunMessage =
    "You need to run an analysis before PLUVIX can revise pit loss coefficients, because flows are needed during "
    "this process.";

enum class PitLossRevision {
    kNoResults,   // no run results: the message said so, nothing changed
    kDeclined,    // the person answered No
    kNoChanges,   // no pit got a new Ku: "No changes made"
    kRevised,     // at least one pit got a new Ku: the summary is on the clipboard
};

// Run / Revise Pit Loss Coefficients Using QUDM Charts: asks first; every pit whose Ku is not
// locked takes the Ku read from its chart (worst-case peaks of the last run). The summary table
// (one row per pit examined) goes to the clipboard when any pit changed, and the message lists
// the pits that got no new Ku. On kRevised the caller marks the document modified, redraws and
// clears the results.
PitLossRevision ReviseLossesQudm();

// ----- Sensitivity testing

// What the dialog "Sensitivity Testing" (CSensitivityDlg) shows and returns: the five percentage
// changes as typed.
class CSensitivityData : public CDialogData {
public:
    std::string m_PavedArea;
    std::string m_SupplementaryArea;
    std::string m_GrassedArea;
    std::string m_PavedTime;
    std::string m_GrassedTime;
};

// The dialog on the five sensitivity globals; OK copies its texts back. True on OK.
bool EditSensitivityChanges();

// The major-storm analysis of the sensitivity run: purpose 7, storm set 1, sensitivity 1, with the
// hydraulic model the project holds.
void RunSensitivityRun(CRunDriver& driver);

// Command 32902: the dialog, then on OK the sensitivity run. True when it ran.
bool RunSensitivityTesting(CRunDriver& driver);
