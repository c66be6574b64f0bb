#pragma once
// The relations of a circular conduit section that the dynamic-wave engine reads by table: 51 values
// each, at relative steps of 0.02 from 0 to 1. The values are shipped readable in
// res/solvers/circular-section-tables.csv and compiled in at build time.

inline constexpr int kCircularTableSize = 51;

extern const double kCircularAreaByDepth[kCircularTableSize];           // A/Af by Y/Yf
extern const double kCircularHydraulicRadiusByDepth[kCircularTableSize]; // R/Rf by Y/Yf
extern const double kCircularDepthByArea[kCircularTableSize];           // Y/Yf by A/Af
extern const double kCircularSectionFactorByArea[kCircularTableSize];   // S/Sf by A/Af
extern const double kCircularTopWidthByDepth[kCircularTableSize];       // W/Wm by Y/Yf
