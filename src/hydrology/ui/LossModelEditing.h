#pragma once
// What the editors of hydrological models share: the overland flow equation choice, the check of a
// model's name and the message after a change of equation.

#include <QString>

#include <string>

class QBoxLayout;
class QButtonGroup;
class QWidget;

// The message shown when an editor changes a model's overland flow equation.
inline constexpr const char* kEquationChangeMessage =
    "If you switch between Friend's equation and Kinematic Wave equation you need to change between Horton "
    "roughness n and Retardance coefficient n* for all subcatchments using more detailed data.";
inline constexpr const char* kOverlandFlowNote =
    "Note:  The overland flow equation is only used if you choose to specify more detailed catchment data.";

// The group "For overland flow use" with 133 "Friend's equation" (0) and 134 "Kinematic wave
// equation" (1), and its note (note id 0: no id). Returns the radio group.
QButtonGroup* AddOverlandFlowGroup(QWidget* dialog, QBoxLayout* layout, int groupId = 0, int noteId = 0);

// The name typed in control 176: nothing is checked when it is not empty and equals the model's name
// at opening; otherwise CheckModelName (empty, or used by another model, is refused).
bool CheckEditedModelName(QWidget* dialog, const std::string& nameAtOpening);

// Help page of an editor.
void OpenModelHelp(const char* page);
