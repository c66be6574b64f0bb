/*
 * Fills the dialog service with the program's dialogs by calling the registration function of each
 * dialog or group of dialogs. The functions for Project Options and Save Results show the pattern:
 * each stores a class name and a function that builds the dialog on the caller's data, runs it and
 * returns its answer. Nothing is shown here; a dialog appears when code asks the service for it by
 * name.
 */
#include "app/ui/ProgramDialogs.h"

#include "analysis/ui/SensitivityDlg.h"
#include "app/ui/ColorDialog.h"
#include "app/ui/JobDescriptionDlg.h"
#include "app/ui/ProjOptionsDlg.h"
#include "app/ui/SaveResultsDlg.h"
#include "conveyance/ui/ConveyanceDialogs.h"
#include "exchange/cad/ui/LongSectionDlgs.h"
#include "exchange/cad/ui/ReadDXFDlg.h"
#include "exchange/gis/ui/Alias.h"
#include "exchange/gis/ui/CustomiseGISResultNames.h"
#include "exchange/gis/ui/MapProjectionDlg.h"
#include "exchange/gis/ui/TuflowDlg.h"
#include "hydrology/ui/LossModelsDlg.h"
#include "hydrology/ui/RatRainfallDlg.h"
#include "hydrology/ui/SubCatchDlg.h"
#include "model/ui/NodeDlg.h"
#include "overflow/ui/OverflowDialogs.h"
#include "rainfall/ui/StormDialogs.h"
#include "structures/ui/BridgeSheet.h"
#include "structures/ui/CulvertSheet.h"
#include "structures/ui/DetentionBasinSheet.h"
#include "structures/ui/HeadwallDlg.h"
#include "structures/ui/PitDialogs.h"
#include "view/ui/AddLongSectionDlg.h"
#include "view/ui/AddReplaceBkgDlg.h"
#include "view/ui/AnimationDlg.h"
#include "view/ui/CustomiseTextDlg.h"
#include "view/ui/FindDlg.h"
#include "view/ui/LineMeasuringDlg.h"
#include "view/ui/PrintDialogs.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/TraceFrame.h"
#include "view/ui/ZoomDlg.h"

// InitInstance calls this before it makes the frame and before it opens or starts the first
// project, so code running from then on can ask for these dialogs by name. The dialog service has
// to be installed already. A new dialog needs its header above and its call in this list.
void RegisterProgramDialogs()
{
    RegisterSaveResultsDialog();
    RegisterZoomDialogs();
    RegisterGraphDialogs();
    RegisterJobDescriptionDialog();
    RegisterProjOptionsDialog();
    RegisterLossModelsDialog();
    RegisterNodeDialogs();
    RegisterCatchmentDialogs();
    RegisterRatRainfallDialog();
    RegisterStormDialogs();
    RegisterFindDialog();
    RegisterCustomiseTextDialog();
    RegisterLineMeasuringDialog();
    RegisterColorDialog();
    RegisterConveyanceDialogs();
    RegisterPitDialogs();
    RegisterOverflowDialogs();
    RegisterDetentionBasinSheet();
    RegisterBridgeSheet();
    RegisterHeadwallDialog();
    RegisterCulvertSheet();
    RegisterSensitivityDialog();
    RegisterCustomiseGISResultNamesDialog();
    RegisterAliasDialog();
    RegisterTuflowDialog();
    RegisterMapProjectionDialog();
    RegisterAddLongSectionDialog();
    RegisterPrnFontDialog();
    RegisterPrintDialogs();
    RegisterReadDXFDialog();
    RegisterLongSectionDialogs();
    RegisterAnimationDialog();
    RegisterAddReplaceBkgDialog();
}
