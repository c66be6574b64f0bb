#pragma once
// The pipe and channel dialogs complete a missing invert level or the slope from the other two when
// the person leaves one of those fields. The texts are the fields' texts; the slope is in % and is
// read up to its first "%". Level differences are taken in single precision.

#include <string>

enum class LevelField { Upstream, Downstream, Slope };

// The field just left must be filled in and the length given (the callers check any further
// condition of their own first). Leaving an invert: with the slope given and the other invert blank,
// that invert becomes this one minus (or plus) length × slope / 100 ("%.3f"); with the slope blank and
// the other invert given, the slope becomes (upstream - downstream) / length × 100 ("%.2f"). Leaving
// the slope with at least one invert given: a blank downstream invert is completed, otherwise a
// blank upstream one. With all three given nothing changes.
//
// Returns false only when nothing at all was looked at: the field left or the length is empty, or an
// invert was left while both the slope and the other invert are blank (the pipe dialog then does not
// refresh its quantities either).
bool CompleteLevelsOrSlope(LevelField left, const std::string& length, std::string& upstream,
                           std::string& downstream, std::string& slope);

// The slope text with a "%" and everything after it removed.
std::string SlopeNumberText(const std::string& slope);

// (upstream - downstream) / length × 100 with the ratio rounded to single precision; 0 for a length
// of 0.
double SlopePercentOfLevels(double upstream, double downstream, double length);
