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

// The version whose calculation procedures apply to the project.
extern double g_ProceduresVersion;
// The format version text of the project file being read, cut before its first 'B', 'e', 't' or 'a';
// records compare its number (VersionNumber) with the thresholds of their optional fields.
extern std::string g_FileVersion;
// 1 while the project file is read or written.
extern int g_SerializingProjectFile;

// Options and values of the project file without a further use; kept so that a project survives a
// read and a write unchanged.
extern int g_HiddenOption1;
extern int g_HiddenOption2;
extern int g_HiddenOption3;
extern int g_HiddenOption4;
extern float g_HiddenFactor;
extern int g_ReservedInt1;
extern int g_ReservedInt2;
extern int g_ChainageSpare;       // spare chainage integer, kept in the project and the settings file
extern int g_ReservedInt4;
extern int g_ReservedInt5;
extern int g_ReservedInt6;

// Switches read from marker files of the program-data folder when the document is made.
extern int g_ExtrapolateSections; // "ExtrapolateXS.yes": section tables extend past their last point
extern int g_BetaFeatures;        // "EnableBetaFeatures.yes"

// The map transform between drawing units and real-world map coordinates (app/MapTransform.h):
// drawing units per map unit, the drawing margin, and the map point that lands on the drawing point
// (g_MapOffset, g_MapOffset).
extern double g_MapScale;
extern double g_MapOffset;
extern double g_MapOriginX;
extern double g_MapOriginY;

// The version text of the program that produced the stored results.
extern std::string g_ResultsVersion;

// The newest project-file format: the one written, and the newest the reader accepts.
inline constexpr const char* kNewestFormatVersion = "2020.05";
// The version of this program, written into every project file.
inline constexpr const char* kProgramVersion = "2020.061";
extern std::string g_FormatVersion;      // format version of the file being written or read
extern std::string g_LegacyOutletInvert; // outlet invert of old files, applied once after reading
