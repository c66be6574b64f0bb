/*
 * Puts a list of names through CheckModelName and expects a refused name to give one message and
 * one SetFocus call on the control, and an accepted name to give neither. The model list is filled
 * once and shared by the cases, while the scripted services and the focus counter are new for each
 * case, so their counts start at zero. A last call passes no control and must still refuse with
 * the message.
 */
#include "app/ModelNameCheck.h"
#include "app/ProjectGlobals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/DialogControl.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FocusCounter final : public CDialogControl {
public:
    void SetFocus() override { ++m_Count; }
    int m_Count = 0;
};

TEST(ModelNameCheck, MessagesAndFocus)
{
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    // Has to follow the reset, so that the list the names are checked against is the one that
    // holds this model.
    g_HydrologicalModels.AddTail(new CLossModel("ILCL urban", 2));

    struct Case {
        std::string name;
        bool accepted;
        std::string message; // empty: none
    };
    const std::string kEmpty = "Please enter a name for this model";
    const std::string kTaken = "A model with this name already exists.  Please enter a different name.";
    const std::vector<Case> cases = {
        {"", false, kEmpty},
        {"Rational Method", false, kTaken},
        {"ILCL urban", false, kTaken},
        {"rational method", true, ""},  // names are compared with their case
        {"Rational Method ", true, ""}, // and whole
        {"Rational", true, ""},
        {"Okrim", true, ""},
    };
    for (const Case& c : cases) {
        CScriptedServices services;
        ScopedServices use(services.Services());
        FocusCounter control;
        EXPECT_EQ(CheckModelName(c.name, &control), c.accepted) << "[" << c.name << "]";
        if (c.message.empty()) {
            EXPECT_EQ(services.Messages().Count(), 0) << "[" << c.name << "]";
            EXPECT_EQ(control.m_Count, 0) << "[" << c.name << "]";
        } else {
            // Asserted, not expected, because Last() below needs a message to return.
            ASSERT_EQ(services.Messages().Count(), 1) << "[" << c.name << "]";
            EXPECT_EQ(services.Messages().Last().text, c.message);
            EXPECT_EQ(control.m_Count, 1) << "[" << c.name << "]";
        }
    }

    // Without a control the name is still refused with its message.
    CScriptedServices services;
    ScopedServices use(services.Services());
    EXPECT_FALSE(CheckModelName("ILCL urban", nullptr));
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{kTaken});
}

} // namespace
