#include "overflow/Globals.h"

int g_OverflowRouteNameCounter = 1;
