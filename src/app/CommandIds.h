#pragma once
// Command ids of the menus, the tool bar and the accelerators. A menu item, a tool-bar button and a
// key that do the same thing carry the same id.

inline constexpr int kIdFileNew = 57600;
inline constexpr int kIdFileOpen = 57601;
inline constexpr int kIdFileSave = 57603;
inline constexpr int kIdFileSaveAs = 57604;
inline constexpr int kIdFilePrintSetup = 57606;
inline constexpr int kIdFilePrint = 57607;          // File / Print Diagram
inline constexpr int kIdFileMruFile1 = 57616;       // the recent files take 57616 to 57623
inline constexpr int kIdEditCopy = 57634;
inline constexpr int kIdEditCut = 57635;
inline constexpr int kIdEditPaste = 57637;
inline constexpr int kIdEditUndo = 57643;
inline constexpr int kIdAppAbout = 57664;
inline constexpr int kIdAppExit = 57665;
inline constexpr int kIdHelpContents = 57666;
inline constexpr int kIdContextHelp = 57669;
inline constexpr int kIdHelp = 57670;
inline constexpr int kIdNextPane = 57680;
inline constexpr int kIdPreviousPane = 57681;
inline constexpr int kIdDeleteShape = 32811;        // delete the highlighted shape
inline constexpr int kIdEscape = 32849;
inline constexpr int kIdWhatsNew = 33008;
inline constexpr int kIdDownloadLatestVersion = 33010;
