#pragma once
// A message box with a Help button that opens a named page of the help.

#include <string>

class CMessageBox_Vorth {
public:
    // The caller's style includes MB_HELP. An empty caption is replaced by the application's name; an
    // empty topic makes Help open the introduction page. The owner window is chosen by the message
    // service. The topic becomes g_HelpTopic at once.
    CMessageBox_Vorth(void* owner, const std::string& text, const std::string& caption, unsigned style,
                      const std::string& topic = std::string());

    // Shows the box, empties g_HelpTopic after it closes and returns the button pressed.
    int DoModal();

private:
    std::string m_Text;
    std::string m_Caption;
    unsigned m_Style;
};
