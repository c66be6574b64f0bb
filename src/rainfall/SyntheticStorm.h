#pragma once
// Synthetic storms: hyetographs built by the alternating-block method from the design intensities of
// one ARI. The block at the peak carries the intensity of a storm one block long; every further block
// carries the extra depth that a storm one block longer adds, placed alternately before and after the
// peak. The synthetic-storm dialog holds a CSyntheticStormData and builds its storm through it.

#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class CStorm;

// The most blocks a synthetic storm may have: the longest storm (4200 minutes) in the shortest blocks
// (1 minute) that the dialog accepts.
inline constexpr int kMaxSyntheticBlocks = 4200;

// The pattern index of each block, in the order the blocks are made (block 0 is the peak), for a storm
// of that many blocks: peak position 0 is the symmetrical storm (every second block after the peak),
// any other the 2/3 - 1/3 distribution (every third block after the peak). Blocks before the peak take
// the free indices below it in descending order, blocks after it those above it in ascending order;
// the peak sits where the blocks before it reach index 0 and those after it reach the last block.
std::vector<int> SyntheticBlockOrder(int blocks, int peakPosition);

// What the synthetic-storm dialog asks for.
class CSyntheticStormData : public CDialogData {
public:
    // Design intensities (mm/h) as typed; a text that is not a number counts as 0.
    std::string m_Intensity6Min;
    std::string m_Intensity1Hour;
    std::string m_Intensity12Hour;
    std::string m_Intensity72Hour;
    std::string m_Ari;               // years, as typed
    float m_BlockLength = 1.0f;      // minutes; the dialog accepts 1 to 60
    int m_PeakPosition = 0;          // 0 symmetrical storm, 1 the 2/3 - 1/3 distribution
    float m_StormDuration = 120.0f;  // minutes; the dialog accepts 60 to 4200

    // The storm of int(duration / block length) blocks, one block per pattern period, with the values
    // of the alternating-block method and a trailing 0. The intensities come from a new default
    // hydrological model's design intensity (CLossModel::GetDesignIntensity) given the four
    // intensities; under the 1987 procedures a 6-minute intensity of 0 or less leaves the model's own
    // (not given: -1.0), so every block gets -1.0; without them the run's IFD depth table counts.
    // Nothing else of the storm is set. Null when the block length and duration give no block, or
    // more than kMaxSyntheticBlocks.
    std::unique_ptr<CStorm> BuildStorm() const;

    // The storm as the dialog's OK makes it: built, named "<ARI> year ARI synthetic storm", with the
    // four intensity texts as its IFD intensities of 6 minutes, 1, 12 and 72 hours and the peak
    // position. The caller sets its ARI text. Null when BuildStorm gives none.
    std::unique_ptr<CStorm> BuildNamedStorm() const;
};
