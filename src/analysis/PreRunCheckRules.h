#pragma once
// What the pre-run checks share: the kinds of message they show and the hydraulic model of the run.

#include "analysis/Globals.h"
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

} // namespace prerun
