#include "model/Globals.h"

int g_NextElementId = 1;
