#include "solvers/Globals.h"

int g_OscillationCheckFlag;
int g_OscillationFoundFlag;
std::atomic<int> g_OscillationDampingUsed{0};
