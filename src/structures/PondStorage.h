#pragma once
// The functional storage that stands for a sag pit's pond without a pond table in the unsteady
// model: plan area = constant + coefficient × depth², up to the pond's full depth.

// The terms of the pond's functional storage and the surface node's ponded area, for the full
// ponded volume (m³) and the full depth (m). The area grows from E/4 at the surface to E at the
// full depth, with E chosen so that the storage up to the full depth is the full ponded volume
// (E = 2 V / d). A depth of 0 or less gives no storage.
struct PondStorageTerms {
    float constantArea = 0.0f;   // m²
    float coefficient = 0.0f;    // m² per m²
    float exponent = 2.0f;
    float pondedArea = 0.0f;     // m², the area at the full depth
};
PondStorageTerms ComputePondStorageTerms(float fullVolume, float fullDepth);
