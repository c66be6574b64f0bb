/*
 * Looks up a conversion factor by index; flow is tested before the procedures version, so the
 * version never changes it.
 */
#include "solvers/UnitFactor.h"

#include "app/Globals.h"

float GetUnitFactor(int index)
{
    static constexpr float kFactors[9] = {1097280.0f, 304.8f,  26334720.0f, 0.3048f, 9.2903e-6f,
                                          0.02832f,   1.608f, 1.8f,         1e-6f};
    if (index >= 9) return 0.02832f;
    if (g_ProceduresVersion < 2018.02) return 0.3048f;
    return index >= 0 ? kFactors[index] : 1.0f;
}
