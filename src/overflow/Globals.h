#pragma once
// Program-wide state of the overflow routes and the flow-control links.

// Number of the next overflow route's default name ("OF%d"); every route constructed advances it.
extern int g_OverflowRouteNameCounter;
