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

// The document's constructor and DeleteContents give these their values (app/ProjectGlobals.h).
double g_ProceduresVersion;
std::string g_FileVersion;
int g_SerializingProjectFile;

int g_HiddenOption1;
int g_HiddenOption2;
int g_HiddenOption3;
int g_HiddenOption4;
float g_HiddenFactor;
int g_ReservedInt1;
int g_ReservedInt2;
int g_ChainageSpare;
int g_ReservedInt4;
int g_ReservedInt5;
int g_ReservedInt6;

int g_ExtrapolateSections;
int g_BetaFeatures;

double g_MapScale;
double g_MapOffset;
double g_MapOriginX;
double g_MapOriginY;

std::string g_ResultsVersion;
std::string g_FormatVersion;
std::string g_LegacyOutletInvert;
