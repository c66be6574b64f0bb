#include "app/MessageBoxVorth.h"
#include "platform/HelpPages.h"

#include "app/Globals.h"
#include "platform/Services.h"

CMessageBox_Vorth::CMessageBox_Vorth(void* /*owner*/, const std::string& text, const std::string& caption,
                                     unsigned style, const std::string& topic)
    : m_Text(text), m_Caption(caption.empty() ? std::string(kApplicationName) : caption), m_Style(style)
{
    g_HelpTopic = topic;
}

int CMessageBox_Vorth::DoModal()
{
    // The help callback reads the program-wide topic, as it does for any box on screen.
    auto openHelp = [] { HelpService().OpenHelpPage(g_HelpTopic.empty() ? HelpPage::kIntroduction : g_HelpTopic); };
    int button = MessageService().ShowMessage(m_Text, m_Caption, m_Style, openHelp);
    g_HelpTopic.clear();
    return button;
}
