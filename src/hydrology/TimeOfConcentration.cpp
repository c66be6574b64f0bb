#include "hydrology/TimeOfConcentration.h"

#include <cmath>

float FriendTime(float roughness, float length, float slopePercent)
{
    return 107.0f * roughness * std::pow(length, 0.333f) / std::pow(slopePercent, 0.2f);
}

float KinematicWaveTime(float retardance, float length, float intensity, float slopePercent)
{
    return 6.94f * std::pow(retardance * length, 0.6f) /
           (std::pow(intensity, 0.4f) * std::pow(slopePercent / 100.0f, 0.3f));
}

float GutterTime(float length, float slopePercent, float flowFactor)
{
    // A negative slope has no meaningful time; the caller has reported it, and the gutter then
    // adds nothing rather than a NaN.
    if (slopePercent <= 0.0f || flowFactor <= 0.0f) return 0.0f;
    return length / flowFactor / std::sqrt(slopePercent / 100.0f) / 60.0f;
}
