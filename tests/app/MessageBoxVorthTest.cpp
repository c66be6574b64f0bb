/*
 * Checks how a message box handles its help topic, using scripted services that supply the answers
 * and record the boxes and help pages. Constructing a box puts its topic in a global, and DoModal
 * leaves that global empty, so one box's topic cannot reach the next.
 */
#include "app/MessageBoxVorth.h"

#include <gtest/gtest.h>

#include "app/Globals.h"
#include "platform/Scripted.h"

TEST(MessageBoxVorth, HelpOpensTheTopicThenForgetsIt)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    const unsigned style = MB_ICONWARNING | MB_OK | MB_HELP;

    // The second argument makes the scripted user ask for help before answering; the answer queued
    // without it in the next test opens no page.
    s.Messages().QueueAnswer(IDOK, true);
    CMessageBox_Vorth withTopic(nullptr, "Old data.\r\n\r\nClick Help for more information.",
                                "Old Catchment Data for IL-CL models will be updated", style,
                                "ARR2016 IL-CL hydrological model.html");
    EXPECT_EQ(withTopic.DoModal(), IDOK);
    EXPECT_TRUE(g_HelpTopic.empty());

    // A later box without a topic opens the introduction, not the previous topic.
    s.Messages().QueueAnswer(IDOK, true);
    CMessageBox_Vorth withoutTopic(nullptr, "text", "", style, "");
    EXPECT_EQ(withoutTopic.DoModal(), IDOK);

    EXPECT_EQ(s.Help().Pages(),
              (std::vector<std::string>{"ARR2016 IL-CL hydrological model.html", "Introduction.htm"}));
    std::vector<RecordedMessage> boxes = s.Messages().Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Old Catchment Data for IL-CL models will be updated");
    EXPECT_EQ(boxes[0].style, style);
    // An empty caption is replaced by the program's name.
    EXPECT_EQ(boxes[1].caption, "PLUVIX");
}

TEST(MessageBoxVorth, ReturnsTheButtonAndOpensNothingWithoutHelp)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    s.Messages().QueueAnswer(IDNO);
    CMessageBox_Vorth box(nullptr, "Continue?", "Question", MB_YESNO | MB_HELP, "Pump PS.html");
    // The topic is already set by the constructor, before the box is shown.
    EXPECT_EQ(g_HelpTopic, "Pump PS.html");
    EXPECT_EQ(box.DoModal(), IDNO);
    EXPECT_TRUE(s.Help().Pages().empty());
    EXPECT_TRUE(g_HelpTopic.empty());
}
