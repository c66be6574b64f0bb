#pragma once
// The plan's undo history for tests of Edit Data without a plan view: the steps that an element's
// dialog records land in m_History.

#include "app/UndoHistory.h"
#include "model/PlanViewAccess.h"

#include <memory>
#include <vector>

class UndoRecorder : public CPlanViewAccess {
public:
    std::unique_ptr<CDC> CreateViewDC(CPluvixView*) override { return nullptr; }
    CDC* GetSymbolDC(CPluvixView*, PlanSymbol, int) override { return nullptr; }
    CRect GetVisibleRect(CPluvixView*) override { return {}; }
    cadshape* GetSelectedElement(CPluvixView*) override { return nullptr; }
    CVessaDoc* GetDocument(CPluvixView*) override { return nullptr; }
    CRect GetBlockRect(CPluvixView*) override { return {}; }
    void SetBlockRect(CPluvixView*, const CRect&) override {}
    void DiscardUndoHistory(CPluvixView*) override {}
    CUndoHistory* GetUndoHistory(CPluvixView*) override { return &m_History; }
    // The kinds of the steps recorded, newest first.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (int i = 0; i < CUndoHistory::kStepCount && m_History.m_Kind[i] != CUndoHistory::kEmpty; ++i)
            kinds.push_back(m_History.m_Kind[i]);
        return kinds;
    }
    CUndoHistory m_History{nullptr, nullptr};
};
