/*
 * Keeps an undo copy of the rainfall state while a dialog edits it in place. The constructor takes
 * the copy: the storms, the storm slots and IFD texts held in globals, and the choices and levels
 * held by the shapes. From then on one of two endings applies: Commit lets the edits stand, or
 * Restore writes the copy back. Whichever runs first sets m_Done and turns the other into a no-op,
 * and the destructor falls back on Restore. The list and the shapes are held by reference and raw
 * pointer, so they must still exist when Restore runs.
 */
#include "rainfall/RainfallEditSnapshot.h"

#include "hydrology/Catchment.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The project texts that the rainfall dialogs change.
std::vector<std::string*> RainfallTexts()
{
    return {&g_BomPolynomialTable, &g_IfdDepthsTable,  &g_Ifd2Year1Hour,    &g_Ifd2Year12Hour,
            &g_Ifd2Year72Hour,     &g_Ifd50Year1Hour,  &g_Ifd50Year12Hour,  &g_Ifd50Year72Hour,
            &g_IfdF2,              &g_IfdF50,          &g_IfdSkew};
}

std::vector<float> LevelValues(const CSafePtrList<float>& list)
{
    // A null entry is saved as -999, so after a restore the list holds a real float of -999 in its
    // place.
    std::vector<float> values;
    for (float* value : list) values.push_back(value ? *value : -999.0f);
    return values;
}

void SetLevelValues(CSafePtrList<float>& list, const std::vector<float>& values)
{
    list.DeleteAllAndClear();
    for (float value : values) list.AddTail(new float(value));
}

} // namespace

CRainfallEditSnapshot::CRainfallEditSnapshot(CSafePtrList<CStorm>& list) : m_List(list)
{
    // m_Originals and m_Copies run in step, so index i in both means the same storm.
    for (CStorm* storm : m_List) {
        m_Originals.push_back(storm);
        m_Copies.push_back(std::make_unique<CStorm>(*storm));
    }
    std::copy(g_MajorStorms, g_MajorStorms + kRunStormChoices, m_MajorStorms);
    std::copy(g_MinorStorms, g_MinorStorms + kRunStormChoices, m_MinorStorms);
    std::copy(g_MajorEnsembleStorms, g_MajorEnsembleStorms + kRunStormChoices, m_MajorEnsembleStorms);
    std::copy(g_MinorEnsembleStorms, g_MinorEnsembleStorms + kRunStormChoices, m_MinorEnsembleStorms);
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (auto* catchment = dynamic_cast<CCatchment*>(e))
            m_Choices.push_back({catchment, catchment->m_MinorStormChoice, catchment->m_MajorStormChoice});
        else if (auto* node = dynamic_cast<Node*>(e))
            m_Levels.push_back({node, LevelValues(node->m_OutletLevels), LevelValues(node->m_EnsembleOutletLevels)});
    }
    // RainfallTexts gives the same order here and in Restore, which is what ties m_Texts[i] to its
    // global.
    for (std::string* text : RainfallTexts()) m_Texts.push_back(*text);
    m_Patterns = g_TemporalPatterns;
}

CRainfallEditSnapshot::~CRainfallEditSnapshot()
{
    if (!m_Done) Restore();
}

void CRainfallEditSnapshot::Commit()
{
    if (m_Done) return;
    m_Copies.clear();
    m_Done = true;
}

void CRainfallEditSnapshot::Restore()
{
    if (m_Done) return;
    // The list is emptied without deleting anything, and the set remembers which storms were still
    // in it.
    std::unordered_set<CStorm*> present;
    while (!m_List.IsEmpty()) present.insert(m_List.RemoveHead());
    // Walking the originals brings back the old order as well. If A, B, C became A, C, D, the
    // result is A, a new B, C, and D is left in the set. An original's address is only looked up,
    // and is followed only when the list still held it.
    for (std::size_t i = 0; i < m_Originals.size(); ++i) {
        CStorm* original = m_Originals[i];
        if (present.erase(original)) {
            *original = *m_Copies[i];
            m_List.AddTail(original);
        } else {
            m_List.AddTail(new CStorm(*m_Copies[i]));
        }
    }
    // The originals have been erased from the set by now, so what remains was added by the dialog.
    for (CStorm* added : present) delete added;
    std::copy(m_MajorStorms, m_MajorStorms + kRunStormChoices, g_MajorStorms);
    std::copy(m_MinorStorms, m_MinorStorms + kRunStormChoices, g_MinorStorms);
    std::copy(m_MajorEnsembleStorms, m_MajorEnsembleStorms + kRunStormChoices, g_MajorEnsembleStorms);
    std::copy(m_MinorEnsembleStorms, m_MinorEnsembleStorms + kRunStormChoices, g_MinorEnsembleStorms);
    for (const CatchmentChoices& saved : m_Choices) {
        saved.catchment->m_MinorStormChoice = saved.minor;
        saved.catchment->m_MajorStormChoice = saved.major;
    }
    for (const OutletLevels& saved : m_Levels) {
        SetLevelValues(saved.node->m_OutletLevels, saved.individual);
        SetLevelValues(saved.node->m_EnsembleOutletLevels, saved.ensemble);
    }
    const std::vector<std::string*> texts = RainfallTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) *texts[i] = m_Texts[i];
    g_TemporalPatterns = m_Patterns;
    m_Done = true;
}
