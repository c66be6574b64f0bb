/*
 * Gives the shared overflow state its starting values: names count from 1.
 */
#include "overflow/Globals.h"

int g_OverflowRouteNameCounter = 1;
int g_LevelsAssignedMessageShown = 0;
