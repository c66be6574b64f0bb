#pragma once
// The data of the DXF import dialog and the texts of the DXF commands.

#include "platform/Services.h"

#include <string>
#include <vector>

// "Import Pipes and Pits from DXF File" ("CReadDXFDlg"): the layer names of the file (empty when
// the file could not be listed, or its name lacks ".dxf") and the chosen pipe, pit and background
// layers (the background layer may stay empty). OK requires a pipe and a pit layer.
class CReadDXFData : public CDialogData {
public:
    std::string m_FileName;
    std::vector<std::string> m_LayerNames;
    std::string m_PipeLayer;
    std::string m_PitLayer;
    std::string m_BackgroundLayer;
};

inline constexpr const char* kDxfScaleQuestion =
    "If you answer YES, all pipe lengths will be estimated based on the next pipe length you specify.  We suggest "
    "you pick a long straight pipe to specify.";
inline constexpr const char* kDxfScaleQuestionTitle = "Is the DXF file drawn to scale?";
inline constexpr const char* kDxfDirectionHint =
    "It is likely that many pipes are drawn in the wrong direction.  You should check them all and reverse them "
    "as necessary (right click on the pipe and select Reverse Direction).";

// The proposed name of a DXF plan: the project's path up to its first "." followed by ".dxf".
std::string DefaultDxfPlanName(const std::string& projectPath);
// The chosen name, with ".dxf" appended when its file name holds no ".".
std::string DxfPlanPath(const std::string& chosen);

// The background drawing of a GIS set, read when the file beside the set opens: the background
// already there is offered for replacing (CAddReplaceBkgDlg), the drawing is read as background and
// the background display is switched on. Nothing happens when the file does not open.
void ReadBackgroundDxfBeside(const std::string& path);
