#pragma once
// What the pre-run checks share: the kinds of message they show and the hydraulic model of the run.

#include "analysis/Globals.h"
#include "platform/Text.h"
#include "platform/Services.h"

#include <string>

namespace prerun {

// An OK box without an icon.
inline void Error(const std::string& text) { AfxMessageBox(text, MB_OK); }
// An OK box with the error icon.
inline void ErrorWithIcon(const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }
// An OK box with the warning icon.
inline void Warning(const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONWARNING); }
// Yes and No; true when the answer is Yes.
inline bool AskYes(const std::string& text) { return AfxMessageBox(text, MB_YESNO) == IDYES; }

inline bool Unsteady() { return g_UnsteadyHydraulics != 0; }
inline bool Lite() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics != 0; }
inline bool FullUnsteady() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics == 0; }
// A level counts as set above -998.
inline bool LevelSet(double level) { return level > -998.0; }

// The questions about a step in bed level at a node, between the lowest incoming link (named
// lowestLink, at RL lowest; empty when there is none) and the way out (named outLink, at RL out).
// compareBeds asks the bed-level questions of a plain node whose links in and out are of one kind.
// 1 to go on, 0 after a Yes.
inline int AskAboutBedLevelStep(const std::string& node, const std::string& lowestLink, double lowest,
                                const std::string& outLink, double out, bool compareBeds)
{
    if (!lowestLink.empty() && out > lowest + 0.001 &&
        AskYes(Format("Levels at %s look suspect.  There is a step up from %s (RL %.3f) to %s (RL %.3f).  Such steps "
                      "have been known to cause numerical instabilites. Unless the step really exists, we recommend "
                      "you change the levels to remove this step.    Do you want to adjust these levels before "
                      "proceeding further?",
                      node.c_str(), lowestLink.c_str(), lowest, outLink.c_str(), out)))
        return 0;
    if (!compareBeds) return 1;
    if (out > lowest + 0.001) {
        if (AskYes(Format("Levels at %s look suspect.  There is a step up in bed level from RL %.3f to RL %.3f.  Do "
                          "you want to adjust these levels before proceeding further?",
                          node.c_str(), lowest, out)))
            return 0;
    } else if (out < lowest - 0.001) {
        if (AskYes(Format("Levels at %s look suspect.  There is a step down in bed level from RL %.3f to RL %.3f.  "
                          "Such steps have been known to cause numerical instabilites.  Unless the step really "
                          "exists, we recommend you change the bed levels to remove this step.  Do you want to "
                          "adjust these levels before proceeding further?",
                          node.c_str(), lowest, out)))
            return 0;
    }
    return 1;
}

} // namespace prerun
