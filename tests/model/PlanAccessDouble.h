#pragma once
// The plan view as the elements see it, for tests: symbol bitmaps in memory device contexts of a
// device context the test gives, a visible rectangle, a selection, a document, a block rectangle
// and a count of undo-history discards. It records which symbols were asked for.

#include "model/PlanViewAccess.h"
#include "platform/DC.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The plan view as the elements see it: symbol bitmaps in memory device contexts of one recording
// device context, a visible rectangle, a selection, a document and a block rectangle.
class TestPlanAccess : public CPlanViewAccess {
public:
    std::unique_ptr<CDC> CreateViewDC(CPluvixView*) override { return nullptr; }
    CDC* GetSymbolDC(CPluvixView*, PlanSymbol symbol, int variant) override
    {
        m_Asked.push_back({static_cast<int>(symbol), variant});
        auto it = m_Symbols.find({static_cast<int>(symbol), variant});
        return it == m_Symbols.end() ? nullptr : it->second.get();
    }
    CRect GetVisibleRect(CPluvixView*) override { return m_Visible; }
    cadshape* GetSelectedElement(CPluvixView*) override { return m_Selected; }
    CVessaDoc* GetDocument(CPluvixView*) override { return m_Document; }
    CRect GetBlockRect(CPluvixView*) override { return m_Block; }
    void SetBlockRect(CPluvixView*, const CRect& rect) override { m_Block = rect; }
    void DiscardUndoHistory(CPluvixView*) override { ++m_UndoDiscarded; }

    // A symbol bitmap of 18 by 18 units in a memory device context of dc.
    void AddSymbol(CDC& dc, PlanSymbol symbol, int variant)
    {
        auto memory = dc.CreateCompatibleDC();
        auto bitmap = std::make_unique<CBitmap>();
        bitmap->CreateCompatibleBitmap(&dc, 18, 18);
        memory->SelectObject(bitmap.get());
        m_Bitmaps.push_back(std::move(bitmap));
        m_Symbols[{static_cast<int>(symbol), variant}] = std::move(memory);
    }

    std::map<std::pair<int, int>, std::unique_ptr<CDC>> m_Symbols;
    std::vector<std::unique_ptr<CBitmap>> m_Bitmaps;
    CRect m_Visible{0, 0, 640, 480};
    cadshape* m_Selected = nullptr;
    CVessaDoc* m_Document = nullptr;
    CRect m_Block;
    int m_UndoDiscarded = 0;
    std::vector<std::pair<int, int>> m_Asked; // symbol and variant of every GetSymbolDC
};

