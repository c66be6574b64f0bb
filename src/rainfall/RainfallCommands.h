#pragma once
// The Project menu's rainfall commands: which rainfall dialog the project's procedures call for, the
// storm selections, and what each stores when it ends with OK. Every dialog changes the project only
// when it ends with OK; Cancel leaves the project as it was.

// What a command changed: the view marks the document modified and discards the results.
struct RainfallCommandResult {
    bool modified = false;
    bool discardResults = false;
};

inline constexpr const char* kNoDefaultModelMessage =
    "Please select the default hydrological model under the Project / Hydrological Models menu item, then try again.";
inline constexpr const char* kNoEnsembleRainfallMessage =
    "Please specify some rainfall data (under Project menu), then try again.";

// Project / Rainfall Data: the Rational Method's AEP dialog (CSelectMajorMinorRat2016Dlg), the
// ensemble dialog (CRainARR2016Dlg) or the storm editor (CRainDlg).
RainfallCommandResult RunRainfallDataCommand();

// Project / Select Major/Minor Storms of an ensemble project.
RainfallCommandResult RunSelectMajorMinorStormsCommand();

// The storms picked from the ensembles for the storm set (kMajorStormSet or kMinorStormSet);
// ok receives whether the dialog ended with OK.
RainfallCommandResult SelectEnsembleStorms(int stormSet, bool& ok);

// Project / Select Major Storms and Select Minor Storms of an individual-storm project.
RainfallCommandResult RunSelectStormsCommand(int stormSet);

// The positions in kRationalMinorAeps and kRationalMajorAeps of the ARIs the default Rational Method
// model holds, -1 for an ARI that is none of them.
int RationalMinorChoiceOfAri(float ari);
int RationalMajorChoiceOfAri(float ari);
