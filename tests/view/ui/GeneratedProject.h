#pragma once
// A real project file for the window tests: the harness's generated network of two pits and one
// storm (Pit1 to the outlet Out by P1 and OF1, Pit2 to Pit1 by P2 and OF2, a sub-catchment at each
// pit), every element of it complete, or with Pit1 left without a pit family. It is written by the
// window's own document and then opened as File / Open opens a project.

#include "RunCommands.h"

#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "structures/Pit.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <string>

// Writes the project to path through the document (which it empties first), then opens it in the
// document as File / Open does: the document reads the file, then the view's initial update.
inline void OpenGeneratedProject(CVessaDoc& document, CPluvixView& view, const std::string& path, bool complete)
{
    GenerateDendriticProject(document, 2, 1);
    if (!complete)
        if (auto* pit = dynamic_cast<CPit*>(g_ShapeList->FindNodeByName("Pit1"))) pit->m_FamilyIndex = -1;
    ASSERT_TRUE(document.OnSaveDocument(path));
    document.OnNewDocument();
    document.SetModifiedFlag(false);
    ASSERT_TRUE(document.OpenDocumentFile(path));
    view.OnInitialUpdate();
    ASSERT_EQ(g_ShapeList->CountElements(), 9);
}
