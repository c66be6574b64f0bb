#pragma once
// The editing behind "Pit Inflow Hydrograph": a node's own inflow hydrograph (a CStorm of flows in
// m³/s, one flow per period of the time step) edited in place, one period at a time, as the storm
// editor edits a storm, with the node's own paste of a two-column flow table.
//
// The pattern holds one flow per period and one more point, the flow at the end of the hydrograph,
// because the runs read the hydrograph at its end time too.

#include "rainfall/StormEditor.h"

#include <optional>
#include <string>

class CStorm;

inline constexpr const char* kHydrographPasteEmpty =
    "The clipboard is empty.  Please copy data to the clipboard from Excel.  The data should be 2 columns wide, by "
    "at least 3 rows long with times in the first column and flows in the second column.";
inline constexpr const char* kHydrographPasteTooFewRows =
    "At least 3 rows of data are required to define the inflow hydrograph.";
inline constexpr const char* kHydrographPasteNotRecognised =
    "The data format on the clipboard is not recognised.  Please copy the data again.";
inline constexpr const char* kHydrographPasteStartAtZero = "The inflow hydrograph must start at time 0";
inline constexpr const char* kHydrographPasteConstantStep =
    "A constant time step is required in the inflow hydrograph.";

// The values the hydrograph dialog reads from its controls in one store.
struct HydrographFieldValues {
    float duration = 30.0f; // minutes
    float step = 5.0f;      // minutes, 0.1 to 360
    float flow = 0.0f;      // m³/s of the current period
    std::string comments;
    int flowEnters = -1;    // pits: 0 inside the pit, 1 at the surface
};

class CPitHydrographEditor : public CStormEditor {
public:
    // Opens on the node's hydrograph: period 1, duration, step and comment of the record;
    // flowEnters is the pit's choice (-1 for a plain node, which has none).
    void OpenHydrograph(CStorm& hydrograph, int flowEnters);

    // Stores the fields: a change of a number sets the changed and redraw flags (a change of the
    // comment or of where the flow enters sets the changed flag); the pattern takes int(duration /
    // step + 0.999) periods and the end point, new ones 0; a changed step, or a shorter duration that
    // leaves the current period beyond the periods, makes period 1 current; the flow goes into the
    // current period; duration, step, the name "xyz" and the comment go into the record.
    void StoreFields(const HydrographFieldValues& values);
    HydrographFieldValues CurrentFields() const;

    // "&Paste" with the clipboard's text (nothing: no text). Refused pastes show their message
    // (caption "Error") and leave the hydrograph as it was; true when the rows were taken.
    bool PasteHydrograph(const std::optional<std::string>& clipboard);

    int m_FlowEnters = -1;
};
