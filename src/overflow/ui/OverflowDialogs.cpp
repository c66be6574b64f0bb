/*
 * Passes a single call on to four registration functions, so that callers need not know the
 * separate windows.
 */
#include "overflow/ui/OverflowDialogs.h"

#include "overflow/ui/DeviceDialogs.h"
#include "overflow/ui/HeadwallDefaultsSheet.h"
#include "overflow/ui/OverflowRouteSheet.h"
#include "overflow/ui/OverflowXSDlg.h"

void RegisterOverflowDialogs()
{
    RegisterOverflowRouteSheet();
    RegisterDeviceDialogs();
    RegisterOverflowXSDialog();
    RegisterHeadwallOverflowDefaultsSheet();
}
