// The functional pond storage of a sag pit without a pond table holds the pit's full ponded volume.

#include "structures/PondStorage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The storage up to depth d of constant + coefficient × y^exponent, integrated numerically.
double StorageUpTo(const PondStorageTerms& terms, double d)
{
    const int steps = 10000;
    double total = 0.0;
    for (int i = 0; i < steps; ++i) {
        const double y = (i + 0.5) * d / steps;
        total += (terms.constantArea + terms.coefficient * std::pow(y, terms.exponent)) * d / steps;
    }
    return total;
}

TEST(PondStorageTest, FullDepthHoldsTheFullPondedVolume)
{
    struct Case {
        float volume, depth;
    } cases[] = {{3.5f, 0.3f}, {12.0f, 0.15f}, {0.4f, 1.0f}};
    for (const Case& c : cases) {
        const PondStorageTerms terms = ComputePondStorageTerms(c.volume, c.depth);
        EXPECT_NEAR(StorageUpTo(terms, c.depth), c.volume, 1e-4 * c.volume) << c.volume << " " << c.depth;
        // The area at the full depth is four times the area at the surface.
        EXPECT_NEAR(terms.constantArea + terms.coefficient * c.depth * c.depth, terms.pondedArea, 1e-4 * terms.pondedArea);
        EXPECT_NEAR(terms.pondedArea, 4.0f * terms.constantArea, 1e-5 * terms.pondedArea);
    }
}

TEST(PondStorageTest, NoDepthOrNoVolumeGivesNoStorage)
{
    for (float depth : {0.0f, -1.0f}) {
        const PondStorageTerms terms = ComputePondStorageTerms(5.0f, depth);
        EXPECT_FLOAT_EQ(terms.constantArea, 0.0f);
        EXPECT_FLOAT_EQ(terms.pondedArea, 0.0f);
    }
    EXPECT_FLOAT_EQ(ComputePondStorageTerms(0.0f, 0.3f).pondedArea, 0.0f);
}

} // namespace
