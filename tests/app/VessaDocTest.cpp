#include "app/VessaDoc.h"

#include "platform/Scripted.h"

#include <gtest/gtest.h>

// Until the project reader and writer exist, opening and saving refuse clearly and change nothing.
TEST(VessaDoc, OpeningAndSavingRefuseWithAClearMessageAndChangeNothing)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    CVessaDoc document;
    document.SetPathName("/projects/a.pvx", false);

    scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(document.OpenDocumentFile("/projects/b.pvx"));
    EXPECT_EQ(document.GetPathName(), "/projects/a.pvx");
    EXPECT_EQ(scripted.Messages().Last().text,
              "The file /projects/b.pvx cannot be read: this version of PLUVIX does not yet read project files.");
    EXPECT_EQ(scripted.Messages().Last().style, MB_OK | MB_ICONERROR);

    document.SetModifiedFlag();
    EXPECT_FALSE(document.DoFileSave());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(scripted.Messages().Last().text,
              "The file /projects/a.pvx cannot be written: this version of PLUVIX does not yet write project files.");
    EXPECT_EQ(scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(scripted.Messages().Count(), 2);
}
