/*
 * Converts the inlet tables of a pit size to text cells and back, and runs the editing of the pit
 * data base around its dialogs. RunPitSizeSheet works on the text alone, so a size changes only
 * when ApplyPitSizeSheet is called after it. EditPitDataBase works on the shared g_PitFamilyList:
 * it copies the list before the editor opens, puts the copy back on Cancel, and after a change
 * offers to save the list and has the pits updated.
 */
#include "structures/PitDataBaseEditing.h"

#include "app/EntryChecks.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <memory>

namespace {

constexpr std::size_t kTableRows = 99;

bool NetworkHasPits()
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindPit) return true;
    return false;
}

// Both columns are padded with blank cells to one common length, and only complete pairs are
// filled. Five x values with four y values give 99 rows, four of them filled, and rows = 4.
void FillTable(const std::vector<float>& x, const std::vector<float>& y, std::vector<std::string>& xTexts,
               std::vector<std::string>& yTexts, int& rows)
{
    xTexts.assign(std::max(kTableRows, x.size()), std::string());
    yTexts.assign(xTexts.size(), std::string());
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        xTexts[i] = Format("%g", static_cast<double>(x[i]));
        yTexts[i] = Format("%g", static_cast<double>(y[i]));
    }
    rows = static_cast<int>(std::min(x.size(), y.size()));
}

void ReadTable(const std::vector<std::string>& xTexts, const std::vector<std::string>& yTexts, std::vector<float>& x,
               std::vector<float>& y)
{
    x.clear();
    y.clear();
    // The first empty x cell ends the table: the cells "0", "0.1", "", "0.3" give two points. Both
    // vectors grow in the same pass, so they come out equally long.
    for (std::size_t i = 0; i < xTexts.size() && !xTexts[i].empty(); ++i) {
        x.push_back(static_cast<float>(TextToDouble(xTexts[i])));
        y.push_back(static_cast<float>(i < yTexts.size() ? TextToDouble(yTexts[i]) : 0.0));
    }
}

} // namespace

CPitSizeSheetData::CPitSizeSheetData()
    : m_OnGradeFlow(kTableRows), m_OnGradeCaptured(kTableRows), m_SagDepth(kTableRows), m_SagCapacity(kTableRows)
{
}

void FillPitSizeSheet(const CPitSize& size, CPitSizeSheetData& data)
{
    data.m_Name = size.m_Name;
    data.m_Comment = size.m_Comment;
    FillTable(size.m_OnGradeFlow, size.m_OnGradeCaptured, data.m_OnGradeFlow, data.m_OnGradeCaptured, data.m_OnGradeRows);
    FillTable(size.m_SagDepth, size.m_SagCapacity, data.m_SagDepth, data.m_SagCapacity, data.m_SagRows);
}

void ApplyPitSizeSheet(const CPitSizeSheetData& data, CPitSize& size)
{
    size.m_Name = data.m_Name;
    size.m_Comment = data.m_Comment;
    ReadTable(data.m_OnGradeFlow, data.m_OnGradeCaptured, size.m_OnGradeFlow, size.m_OnGradeCaptured);
    ReadTable(data.m_SagDepth, data.m_SagCapacity, size.m_SagDepth, size.m_SagCapacity);
}

bool RunPitSizeSheet(CPitSizeSheetData& data)
{
    for (;;) {
        if (DialogService().RunDialog("CPitSizeSheet", data) != IDOK) return false;
        // ReadTable stops at an empty first cell, so a table accepted without one would come back
        // with no points. The same data object goes into the next round.
        if (data.m_OnGradeFlow.empty() || data.m_OnGradeFlow[0].empty()) {
            AfxMessageBox(kPitSizeNeedsOnGradeData);
            continue;
        }
        if (data.m_SagDepth.empty() || data.m_SagDepth[0].empty()) {
            AfxMessageBox(kPitSizeNeedsSagData);
            continue;
        }
        return true;
    }
}

bool EditPitDataBase()
{
    if (g_PitDataFormat <= 0) {
        COldPitDataBaseData data;
        data.m_OldPitTypes = &g_OldPitTypeList;
        DialogService().RunDialog("CPitDataBase", data);
        return false;
    }
    // 1. The backup that Cancel puts back.
    std::vector<std::unique_ptr<CPitFamily>> backup;
    // The families are held by unique_ptr, so the backup needs copies of its own. A null family is
    // backed up as an empty one, which keeps the later families at the positions that the pits
    // store in m_FamilyIndex.
    for (const auto& family : g_PitFamilyList) {
        auto copy = std::make_unique<CPitFamily>();
        if (family) {
            copy->m_Name = family->m_Name;
            for (const auto& size : family->m_Sizes)
                if (size) copy->AppendSize(std::make_unique<CPitSize>(*size));
        }
        backup.push_back(std::move(copy));
    }
    // 2.
    CPitDialogData data;
    data.m_NetworkHasPits = NetworkHasPits() ? 1 : 0;
    if (DialogService().RunDialog("CPitDialog", data) != IDOK) {
        // 3.
        g_PitFamilyList = std::move(backup);
        return false;
    }
    // 4.
    if (!data.m_Changed) return false;
    // Answering No leaves the changes in g_PitFamilyList and skips the file alone; the pits are
    // updated either way.
    if (AfxMessageBox("Do you want to save the pit data base changes in Pluvix.db1?  Pluvix.db1 is used each time you "
                      "start a new file.",
                      MB_YESNO) == IDYES)
        g_PipeTypeList.SaveDataBase(g_DefaultDataBasePath);
    if (g_ShapeList) g_ShapeList->UpdatePits();
    return true;
}
