#pragma once
// Program-wide state of the element framework and the network container.

// The id the next element constructed takes (then the counter advances).
extern int g_NextElementId;
