#pragma once
// Constants shared by the source files of CUnsteadyEngine. Not for other users.

namespace unsteady_engine {

// Conversions of the structure laws, which are written in SI.
inline constexpr float kFootInMetres = 0.3048f;
inline constexpr float kCubicFootInCubicMetres = 0.028316846592f;  // m³ per ft³, m³/s per cfs
inline constexpr float kCubicFootShort = 0.028316846f;            // the same, as some laws give it
inline constexpr float kCubicFootWeir = 0.028317f;                // as the weir law gives it
inline constexpr float kLitresPerCubicFoot = 28.316846592f;       // L/s per cfs
inline constexpr float kGravity = 32.2f;                          // ft/s²
inline constexpr float kTwiceGravity = 64.4f;                     // ft/s²

inline constexpr float kDryDepth = 1e-4f;  // ft: a depth at or below it is dry
inline constexpr float kNoFlow = 0.001f;   // cfs: the flow that replaces a change of direction

} // namespace unsteady_engine
