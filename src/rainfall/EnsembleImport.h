#pragma once
// The ensemble storms of the current design-rainfall procedures: for every AEP and standard burst
// duration, one storm per temporal pattern of the rainfall data hub, scaled to the design depth of
// that AEP and duration. The import builds them from two files the user downloads for the site: the
// data hub's temporal-pattern file ("Increments" CSV, one pattern per line) and the meteorological
// agency's IFD depths table (CSV of depths in mm for 18 AEPs and many durations).
//
// Both files are read and checked before anything is replaced: a cancelled file choice or a refused
// file leaves the storms, g_TemporalPatterns and g_IfdDepthsTable as they were.

#include "platform/SafePtrList.h"
#include "rainfall/Globals.h"

#include <string>
#include <vector>

class CStorm;

// The AEP labels of ensemble storms, in the order every AEP list shows them.
inline constexpr int kAepLabelCount = 18;
inline constexpr const char* kAepLabels[kAepLabelCount] = {
    "12EY", "6EY", "4EY", "3EY", "2EY", "1EY", "50%", "0.5EY", "20%",
    "0.2EY", "10%", "5%", "2%", "1%", "1 in 200", "1 in 500", "1 in 1000", "1 in 2000"};

// The duration text an ensemble storm of that many whole minutes carries: "%d min" below an hour,
// "%g hour" of the hours from an hour on ("25 min", "1.5 hour").
std::string FormatDurationText(int minutes);

// One temporal pattern of the data hub's pattern file.
struct TemporalPattern {
    std::string m_EventId;
    std::string m_Region;
    std::string m_AepCategory;      // lower case: "frequent", "intermediate", "middle" or another word
    double m_Duration = 0.0;        // minutes
    double m_TimeStep = 0.0;        // minutes
    int m_IncrementCount = 0;
    std::vector<double> m_Increments; // percentage of the burst depth in each time step
};

// The most increments a pattern holds; further cells of its line are ignored.
inline constexpr int kMaxPatternIncrements = 1000;

// The patterns of the last pattern file imported. Not part of the project.
extern std::vector<TemporalPattern> g_TemporalPatterns;

// True when patterns of this category serve this AEP label: "frequent" patterns serve "50%", "20%"
// and every label with "EY"; "intermediate" and "middle" patterns "10%" and "5%"; patterns of any
// other category "2%", "1%" and the "1 in" labels.
bool PatternServesAep(const std::string& category, const std::string& aep);

// Builds one ensemble storm and appends it to the list. With a pattern of n increments at step s
// minutes the storm lasts n x s minutes at a pattern step of s and period i gets
// depth x increment i / 100 x 60 / s mm/h; the pattern holds at least n + 1 values, so a step below
// 5 minutes fits. Without a pattern it is one 5-minute block of depth x 12 mm/h. burstDuration is
// the duration of the depths row (minutes): it gives the duration text, the whole-minute duration
// and the average intensity depth / (burstDuration / 60). The storm is named
// "<AEP> AEP, <duration text> burst, Storm <counter>"; the counter then advances, from 10 back to 1.
CStorm* AddEnsembleStorm(const TemporalPattern* pattern, const std::string& aep, int& stormCounter, double depth,
                         double burstDuration, CSafePtrList<CStorm>& list);

// The Yes/No question that opens the import; it warns that the storms will be deleted when the
// ensemble list in use holds storms. True for Yes.
bool ConfirmEnsembleImport();

enum class EnsembleImportResult {
    Cancelled,  // a file choice was cancelled: nothing changed
    Refused,    // a file was refused with a message: nothing changed
    Incomplete, // the storms were replaced, but some AEP found no pattern storm (said in a message)
    Complete,   // the storms were replaced and every AEP has pattern storms
};

// The import after the question: asks for the pattern file and then the depths file through the file
// service, reads and checks both, and only then replaces the storms of the ensemble list in use
// (g_EnsembleStormList), g_TemporalPatterns and g_IfdDepthsTable.
EnsembleImportResult ImportEnsembleStorms();
