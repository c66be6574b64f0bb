/*
 * Gathers the registration functions of the separate dialog groups into one call, so a new
 * conveyance dialog group needs its own line here before it can be run by name.
 */
#include "conveyance/ui/ConveyanceDialogs.h"

#include "conveyance/ui/ChannelDlg.h"
#include "conveyance/ui/ImportDBOptionsDlg.h"
#include "conveyance/ui/MultiChannelDlg.h"
#include "conveyance/ui/PipeDataBaseDlg.h"
#include "conveyance/ui/PipeDlg.h"
#include "conveyance/ui/RiverDlg.h"
#include "conveyance/ui/SurveyDataDlg.h"

void RegisterConveyanceDialogs()
{
    RegisterPipeDialog();
    RegisterSurveyDataDialog();
    RegisterPipeDataBaseDialogs();
    RegisterDataBaseFileDialogs();
    RegisterChannelDialogs();
    RegisterRiverDialog();
    RegisterMultiChannelDialog();
}
