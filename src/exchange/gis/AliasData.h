#pragma once
// What the type alias dialog ("CAlias") exchanges: the question shown as its caption, which also
// selects the list (a caption holding "pipe" lists the pipe types, any other the pit families), and
// the index of the chosen entry (-1 for none).

#include "platform/Services.h"

#include <string>

class CAliasData : public CDialogData {
public:
    std::string m_Title;
    int m_Choice = -1;
};

// The questions of the node and pipe builders, with the imported name.
inline constexpr const char* kPitFamilyAliasTitle = "Please select a pit family to use in place of \"%s\"";
inline constexpr const char* kPipeTypeAliasTitle = "Please select a pipe type to use in place of \"%s\"";
