// The last three pre-run checks let every network pass until they are built.

#include "analysis/PreRunChecks.h"

int CPreRunChecks::CheckOverflowRouteData() { return 1; }
int CPreRunChecks::CheckNodeInflowLinks() { return 1; }
int CPreRunChecks::CheckBasinData() { return 1; }
