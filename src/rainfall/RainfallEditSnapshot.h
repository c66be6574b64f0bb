#pragma once
// The project's rainfall as a rainfall dialog found it, so that the dialog can change the storms as
// it goes and still leave everything as it was when the person cancels. The dialog edits the storms
// of the list in place; the snapshot keeps a copy of each. Restore gives every storm that is still in
// the list its old contents (the same object, so whatever points at it stays valid), makes again the
// storms the dialog deleted, deletes the storms it added, and puts back the storm slots, the
// sub-catchments' storm choices, the outlet nodes' tailwater lists and the texts of the IFD data.
// Commit keeps the changes.

#include "platform/SafePtrList.h"
#include "rainfall/EnsembleImport.h"
#include "rainfall/Globals.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CCatchment;
class CStorm;
class Node;

class CRainfallEditSnapshot {
public:
    explicit CRainfallEditSnapshot(CSafePtrList<CStorm>& list);
    // Restores unless committed.
    ~CRainfallEditSnapshot();
    CRainfallEditSnapshot(const CRainfallEditSnapshot&) = delete;
    CRainfallEditSnapshot& operator=(const CRainfallEditSnapshot&) = delete;

    void Commit();
    void Restore();

private:
    struct CatchmentChoices {
        CCatchment* catchment;
        std::array<int, kRunStormChoices> minor;
        std::array<int, kRunStormChoices> major;
    };
    struct OutletLevels {
        Node* node;
        std::vector<float> individual;
        std::vector<float> ensemble;
    };

    CSafePtrList<CStorm>& m_List;
    std::vector<CStorm*> m_Originals;
    std::vector<std::unique_ptr<CStorm>> m_Copies;
    bool m_Done = false;
    int m_MajorStorms[kRunStormChoices];
    int m_MinorStorms[kRunStormChoices];
    int m_MajorEnsembleStorms[kRunStormChoices];
    int m_MinorEnsembleStorms[kRunStormChoices];
    std::vector<CatchmentChoices> m_Choices;
    std::vector<OutletLevels> m_Levels;
    std::vector<std::string> m_Texts;
    std::vector<TemporalPattern> m_Patterns;
};
