#pragma once
// Program-wide state of the overflow routes and the flow-control links.

// Number of the next overflow route's default name ("OF%d"); every route constructed advances it.
extern int g_OverflowRouteNameCounter;

// Set once the message that the run gave overflow routes lengths or invert levels from their nodes'
// levels has been shown; cleared by each storm's set-up.
extern int g_LevelsAssignedMessageShown;
