#include "solvers/Globals.h"

int g_OscillationCheckFlag;
int g_OscillationFoundFlag;
