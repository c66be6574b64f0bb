#include "structures/PondStorage.h"

PondStorageTerms ComputePondStorageTerms(float fullVolume, float fullDepth)
{
    PondStorageTerms terms;
    if (!(fullDepth > 0.0f) || !(fullVolume > 0.0f)) return terms;
    // The storage up to depth d of E/4 + 3E/(4 d²) y² is E d / 4 + E d / 4 = E d / 2.
    const double d = fullDepth;
    const double e = 2.0 * fullVolume / d;
    terms.constantArea = static_cast<float>(e / 4.0);
    terms.coefficient = static_cast<float>(3.0 * e / (4.0 * d * d));
    terms.pondedArea = static_cast<float>(e);
    return terms;
}
