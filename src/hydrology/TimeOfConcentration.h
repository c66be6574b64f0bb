#pragma once
// Overland-flow and gutter travel times (minutes) of one part of a sub-catchment. The exponents are
// single-precision constants as the program has always used them (0.333, not one third).

// Friend's equation: 107 n L^0.333 / S^0.2, with Horton's roughness n, length L (m) and slope S (%).
float FriendTime(float roughness, float length, float slopePercent);
// Kinematic-wave equation: 6.94 (n* L)^0.6 / (I^0.4 (S/100)^0.3) with retardance n*, length L (m),
// rainfall intensity I (mm/h) and slope S (%).
float KinematicWaveTime(float retardance, float length, float intensity, float slopePercent);
// Gutter time: Lg / k / sqrt(Sg / 100) / 60 with gutter length Lg (m), slope Sg (%) and flow factor k.
float GutterTime(float length, float slopePercent, float flowFactor);
