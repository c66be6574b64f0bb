#pragma once
// Program-wide state of the pipes and open channels.

// Number of the next irregular channel's default name ("Crk%d").
extern int g_IrregularChannelNameCounter;
