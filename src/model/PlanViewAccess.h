#pragma once
// What the elements need of the plan view while they draw and hit-test: a device context of the
// view to measure label text in, and the view's symbol bitmaps (18 by 18 drawing units each),
// selected into memory device contexts. The plan view installs its implementation when it is made
// and removes it when it goes; without one, labels are never hit and symbols are not drawn.

#include <memory>

class CDC;
class CPluvixView;

// The symbol bitmaps of the plan view.
enum class PlanSymbol {
    Catchment,
    Bridge,
    Culvert,
    DetentionBasin,
    Headwall,
    Pit, // with a variant 0 to 7 chosen by the pit's state
};

class CPlanViewAccess {
public:
    virtual ~CPlanViewAccess() = default;
    // A device context of the view (its mapping set up as for drawing), or null.
    virtual std::unique_ptr<CDC> CreateViewDC(CPluvixView* view) = 0;
    // The memory device context holding the symbol's bitmap, owned by the view; null when the view
    // has none.
    virtual CDC* GetSymbolDC(CPluvixView* view, PlanSymbol symbol, int variant) = 0;
};

// Installs the plan view's access (null removes it) and returns the one installed before.
CPlanViewAccess* InstallPlanViewAccess(CPlanViewAccess* access);
// The installed access, or null.
CPlanViewAccess* PlanViewAccess();
