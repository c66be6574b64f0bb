#pragma once
// The run log: after every analysis run the warnings an engineer must see (storages above their
// tables, water lost from the system, upwelling pits, inadequate freeboard, unsafe ponding, spilled
// channels and overflow routes, routes that carried water uphill) written as one rich-text (RTF)
// document. The text goes to g_RunLog and its header line to g_RunLog2 (view/Globals.h), which the
// project file keeps and View / Last Run Report shows again; the report service shows it at once.

#include <string>
#include <vector>

// The RTF frame of every log around a body.
std::string FrameRunLog(const std::string& body);

// Text for the body of a log: backslashes and braces escaped, characters outside ASCII (the text is
// UTF-8) as \uN? and control characters as \'hh, so that a name cannot change the log's structure.
std::string EscapeRichText(const std::string& text);

// 1 when the runoff volume of the largest sub-catchment in its critical storm exceeds its rainfall
// volume by more than 10 % (and 0.001 m³).
int CheckRunoffVolume();

// Builds and shows the log of the run that has just ended. projectTitle is the main window's caption
// up to its first "-". Nothing when g_ResultsAvailable is 0 (the log and header are then left as
// they are). The local time of the header comes from the clock unless the caller gives it
// (hours, minutes, seconds, day, month, year), as the tests do. trialLimitSteps: after a run of the
// lite or full unsteady model, per run storm, the engine's sub-steps that reached its limit of 15
// trials; the log says how many each storm had (nothing for the basic model or an empty list).
struct RunLogClock {
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
};
void WriteRunLog(const std::string& projectTitle, const std::vector<long long>& trialLimitSteps = {});
void WriteRunLog(const std::string& projectTitle, const RunLogClock& clock,
                 const std::vector<long long>& trialLimitSteps = {});

// The run log's line on the sub-steps of an unsteady run that reached the limit of 15 trials, per
// run storm (escaped for the log); empty when the list is.
std::string TrialLimitText(const std::vector<long long>& trialLimitSteps);

// The project title of the log for a document title: the caption "<title> - PLUVIX" up to its first
// "-".
std::string RunLogProjectTitle(const std::string& documentTitle);
