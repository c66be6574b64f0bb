/*
 * Works on the field texts to fill in a blank invert level or slope from the values beside it. The
 * slope loses its percent sign, the texts are tested for blanks and turned into numbers, and the
 * field just left decides which other field may be written. A field that already holds text is not
 * overwritten, so the outcome depends on what is blank at that moment.
 */
#include "conveyance/SlopeCompletion.h"

#include "app/EntryChecks.h"
#include "platform/Text.h"

namespace {

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

} // namespace

std::string SlopeNumberText(const std::string& slope)
{
    const auto percent = slope.find('%');
    return percent == std::string::npos ? slope : slope.substr(0, percent);
}

double SlopePercentOfLevels(double upstream, double downstream, double length)
{
    // A length of 0 gives 0 rather than a division by zero. Levels 101.5 and 100 over 60 give 1.5
    // / 60 = 0.025, so 2.5 %.
    if (length == 0.0) return 0.0;
    const float fall = static_cast<float>(upstream) - static_cast<float>(downstream);
    return static_cast<double>(static_cast<float>(fall / length)) * 100.0;
}

bool CompleteLevelsOrSlope(LevelField left, const std::string& length, std::string& upstream,
                           std::string& downstream, std::string& slope)
{
    // Stripped before the blank test, so a slope field holding only "%" counts as blank.
    const std::string slopeText = SlopeNumberText(slope);
    const std::string& leftText = left == LevelField::Upstream ? upstream : left == LevelField::Downstream ? downstream : slopeText;
    if (Blank(length) || Blank(leftText)) return false;
    const double l = TextToDouble(length);
    const bool hasSlope = !Blank(slopeText);
    const bool hasUpstream = !Blank(upstream);
    const bool hasDownstream = !Blank(downstream);
    const double s = TextToDouble(slopeText);
    const float up = static_cast<float>(TextToDouble(upstream));
    const float down = static_cast<float>(TextToDouble(downstream));

    switch (left) {
    case LevelField::Upstream:
        if (!hasSlope && !hasDownstream) return false;
        // Upstream 10, length 50 and slope 2 give 10 - 50 × 2 / 100, written as "9.000".
        if (hasSlope && !hasDownstream)
            downstream = Format("%.3f", static_cast<double>(up) - l * s / 100.0);
        else if (!hasSlope && hasDownstream)
            slope = Format("%.2f", SlopePercentOfLevels(up, down, l));
        return true;
    case LevelField::Downstream:
        if (!hasSlope && !hasUpstream) return false;
        if (hasSlope && !hasUpstream)
            upstream = Format("%.3f", static_cast<double>(down) + l * s / 100.0);
        else if (!hasSlope && hasUpstream)
            slope = Format("%.2f", SlopePercentOfLevels(up, down, l));
        return true;
    case LevelField::Slope:
        // A slope alone fixes no level, but the field still counts as looked at.
        if (!hasUpstream && !hasDownstream) return true;
        if (!hasDownstream)
            downstream = Format("%.3f", static_cast<double>(up) - l * s / 100.0);
        else if (!hasUpstream)
            upstream = Format("%.3f", static_cast<double>(down) + l * s / 100.0);
        return true;
    }
    return false;
}
