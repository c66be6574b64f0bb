#include "app/Globals.h"

std::string g_ProgramFolder;
int g_LargeText = 0;
float g_AnimationSpeed = 2.0f;
std::string g_HelpTopic;
CSafePtrList<std::string> g_ShownMessages;
int g_UiThreadNumber = 0;

namespace {

// Frees the texts of g_ShownMessages at exit; defined after the list, so it runs before the list
// itself goes.
struct ShownMessagesRelease {
    ShownMessagesRelease() = default;
    ShownMessagesRelease(const ShownMessagesRelease&) = delete;
    ShownMessagesRelease& operator=(const ShownMessagesRelease&) = delete;
    ~ShownMessagesRelease() { g_ShownMessages.DeleteAllAndClear(); }
} s_ShownMessagesRelease;

} // namespace
