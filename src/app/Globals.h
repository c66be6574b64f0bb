#pragma once
// Program-wide state of the document and application shell.

#include "platform/SafePtrList.h"

#include <string>

// The folder of the running program, without a trailing slash (set at start-up).
extern std::string g_ProgramFolder;
// View / Large Text: 1 while the plan's labels use the large font.
extern int g_LargeText;
// The animation's speed factor.
extern float g_AnimationSpeed;
// The help page of the help message box on screen; empty when none.
extern std::string g_HelpTopic;
// The texts already shown by ShowMessageOnce during the current run; each entry is an owned copy,
// freed by ClearShownMessages and at exit. Guarded by ShowMessageOnce's lock.
extern CSafePtrList<std::string> g_ShownMessages;
// The parallel-team thread number of the thread that started the current parallel run; outside
// parallel runs the user-interface thread's number, 0.
extern int g_UiThreadNumber;
