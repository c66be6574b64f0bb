#pragma once
// The plan's undo history for tests of Edit Data without a plan view: the steps that an element's
// dialog records land in m_History.

#include "app/UndoHistory.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

// A test over a network of its own, put in place as the project's, with scripted services and the
// plan's undo history recording the steps that Edit Data records; a fresh project before and after.
class RecordedNetworkTest : public ::testing::Test {
protected:
    RecordedNetworkTest() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        m_Undo.m_History.m_ShapeList = &m_List;
        m_Previous = InstallPlanViewAccess(&m_Undo);
    }
    ~RecordedNetworkTest() override
    {
        InstallPlanViewAccess(m_Previous);
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CScriptedServices m_Services;
    ScopedServices m_Use;
    UndoRecorder m_Undo;
    CPlanViewAccess* m_Previous = nullptr;
};
