#pragma once
// Fixture of the engine geometry tests: a freshly started program's globals, with the current
// procedures (2020.061), single storms (no ensembles) and section tables that stop at their last
// point; reset again afterwards.

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "rainfall/Globals.h"

#include <gtest/gtest.h>

#include <string>

class CurrentProceduresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        g_ProceduresVersion = 2020.061;
        g_EnsembleMode = 0;
        g_ExtrapolateSections = 0;
    }
    void TearDown() override { Reset(); }

private:
    static void Reset()
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    }
};
