#include "conveyance/Globals.h"

int g_IrregularChannelNameCounter = 1;
