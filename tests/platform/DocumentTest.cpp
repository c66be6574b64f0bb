/*
 * Tests how CDocument handles its name, title and modified flag when a document is made new,
 * opened or saved. CDocument decides the order of steps, and TestDocument stands at its end: it
 * records the paths it is given and succeeds or fails as told. Questions and file dialogs go to
 * scripted services, so a test queues the answers before the call and afterwards looks at what was
 * asked. An answer is needed wherever a modified document is about to be replaced.
 */
#include "platform/Document.h"

#include "platform/Scripted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A document whose reading and writing succeed or fail as the test says, and which records them.
class TestDocument : public CDocument {
public:
    TestDocument() : CDocument("Test Files (*.tst)|*.tst||", "tst") {}
    bool OnOpenDocument(const std::string& path) override
    {
        // The path is recorded before the outcome is given, so a failed attempt shows up too, and
        // an empty list means the step was never reached. OnSaveDocument works the same way.
        m_Opened.push_back(path);
        return m_ReadSucceeds;
    }
    bool OnSaveDocument(const std::string& path) override
    {
        m_Saved.push_back(path);
        return m_WriteSucceeds;
    }
    void DeleteContents() override { ++m_Deletes; }

    bool m_ReadSucceeds = true;
    bool m_WriteSucceeds = true;
    std::vector<std::string> m_Opened;
    std::vector<std::string> m_Saved;
    int m_Deletes = 0;
};

class DocumentTest : public ::testing::Test {
protected:
    // The order of these members matters: m_Use is built from m_Scripted, so it must come after it
    // and is destroyed before it. The document goes before both.
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    TestDocument m_Document;
    std::vector<std::string> m_Recent;

    void SetUp() override
    {
        m_Document.SetRecentFileHook([this](const std::string& path) { m_Recent.push_back(path); });
    }
};

} // namespace

TEST_F(DocumentTest, ANewDocumentIsUntitledUnnamedAndUnmodified)
{
    EXPECT_EQ(m_Document.GetTitle(), "Untitled");
    m_Document.SetPathName("/projects/a.tst");
    m_Document.SetModifiedFlag();
    // The document is modified, so NewDocumentFile asks first. Answering no lets it go on without
    // a save.
    m_Scripted.Messages().QueueAnswer(IDNO);
    ASSERT_TRUE(m_Document.NewDocumentFile());
    EXPECT_EQ(m_Document.GetTitle(), "Untitled");
    EXPECT_EQ(m_Document.GetPathName(), "");
    EXPECT_FALSE(m_Document.IsModified());
    EXPECT_EQ(m_Document.m_Deletes, 1);
}

TEST_F(DocumentTest, SaveModifiedAsksOnlyForAModifiedDocumentAndFollowsTheAnswer)
{
    struct Case {
        const char* what;
        bool named;
        int answer;
        std::optional<std::string> chosenName;   // the Save As answer for an unnamed document
        bool writeSucceeds;
        bool expectedResult;
        std::vector<std::string> expectedSaves;
    };
    // A true result means the caller may replace the document. That holds after a no as well as
    // after a successful save, while a cancel at either step or a failed write gives false.
    const Case cases[] = {
        {"cancel stops", true, IDCANCEL, {}, true, false, {}},
        {"no goes on without saving", true, IDNO, {}, true, true, {}},
        {"yes saves under the name", true, IDYES, {}, true, true, {"/projects/a.tst"}},
        {"yes with a failed write stops", true, IDYES, {}, false, false, {"/projects/a.tst"}},
        {"yes without a name asks for one", false, IDYES, std::string("/projects/new.tst"), true, true, {"/projects/new.tst"}},
        {"yes, then cancelling the name stops", false, IDYES, std::nullopt, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own services in place of the fixture's, so the count of messages
        // starts at zero and no queued answer is left over from the case before.
        CScriptedServices scripted;
        ScopedServices use(scripted.Services());
        TestDocument document;
        if (c.named) document.SetPathName("/projects/a.tst");
        document.SetModifiedFlag();
        document.m_WriteSucceeds = c.writeSucceeds;
        scripted.Messages().QueueAnswer(c.answer);
        // The case that cancels the name queues nothing. The save then gets no path, and
        // OnSaveDocument is not reached.
        if (c.chosenName) scripted.Files().QueuePath(*c.chosenName);

        EXPECT_EQ(document.SaveModified(), c.expectedResult);
        EXPECT_EQ(document.m_Saved, c.expectedSaves);
        ASSERT_EQ(scripted.Messages().Count(), 1);
        RecordedMessage question = scripted.Messages().Last();
        EXPECT_EQ(question.text, c.named ? "Save changes to a.tst?" : "Save changes to Untitled?");
        EXPECT_EQ(question.caption, "PLUVIX");
        EXPECT_EQ(question.style, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        // Only a document that was really written loses its modified flag.
        EXPECT_EQ(document.IsModified(), !(c.answer == IDYES && c.expectedResult));
    }

    // No answer is queued, because an unmodified document must pass without a question.
    m_Document.SetModifiedFlag(false);
    EXPECT_TRUE(m_Document.SaveModified());
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

TEST_F(DocumentTest, SaveAsOffersTheTitleWithTheExtensionAndTakesTheChosenName)
{
    // The colon and what follows it cannot stand in the offered file name. The title is cut there
    // and the extension added, which gives "Drain.tst".
    m_Document.SetTitle("Drain: east/west");
    m_Scripted.Files().QueuePath("/work/east.tst");
    ASSERT_TRUE(m_Document.DoSave(std::string()));

    ASSERT_EQ(m_Scripted.Files().Requests().size(), 1u);
    FileChoice asked = m_Scripted.Files().Requests()[0];
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.initialPath, "Drain.tst");
    EXPECT_EQ(asked.filter, "Test Files (*.tst)|*.tst||");
    EXPECT_EQ(asked.defaultExtension, "tst");
    EXPECT_EQ(m_Document.GetPathName(), "/work/east.tst");
    EXPECT_EQ(m_Document.GetTitle(), "east.tst");
    EXPECT_EQ(m_Recent, std::vector<std::string>{"/work/east.tst"});
}

TEST_F(DocumentTest, AFailedSaveKeepsTheNameAndTheModifiedFlag)
{
    // The false keeps this name out of the recent files, which the end of the test expects to be
    // empty.
    m_Document.SetPathName("/projects/a.tst", false);
    m_Document.SetModifiedFlag();
    m_Document.m_WriteSucceeds = false;
    // A new name is chosen and then the write fails. The document must still be called a.tst, so
    // the new name may be taken over only after the write has succeeded.
    m_Scripted.Files().QueuePath("/projects/b.tst");
    EXPECT_FALSE(m_Document.DoSave(std::string()));
    EXPECT_EQ(m_Document.GetPathName(), "/projects/a.tst");
    EXPECT_TRUE(m_Document.IsModified());
    EXPECT_TRUE(m_Recent.empty());
}

// Read-only is the owner's write bit, so this holds for the superuser too.
TEST_F(DocumentTest, SavingAReadOnlyFileAsksForANewName)
{
    TempFolder folder;
    const std::string path = folder.File("locked.tst");
    std::ofstream(path) << "x";
    chmod(path.c_str(), S_IRUSR);
    m_Document.SetPathName(path);
    // The save turns to the file dialog instead of writing to the locked file. Cancelling there
    // ends it, with nothing handed to OnSaveDocument.
    m_Scripted.Files().QueueCancel();
    EXPECT_FALSE(m_Document.DoFileSave());
    EXPECT_EQ(m_Scripted.Files().Requests().size(), 1u);
    EXPECT_TRUE(m_Document.m_Saved.empty());
}

TEST_F(DocumentTest, OpeningTakesTheFilesNameOnlyWhenTheFileWasRead)
{
    m_Document.SetPathName("/projects/a.tst", false);
    m_Document.SetModifiedFlag();
    m_Scripted.Messages().QueueAnswer(IDNO);
    m_Document.m_ReadSucceeds = false;
    EXPECT_FALSE(m_Document.OpenDocumentFile("/projects/b.tst"));
    EXPECT_EQ(m_Document.GetPathName(), "/projects/a.tst");
    EXPECT_EQ(m_Document.GetTitle(), "a.tst");
    EXPECT_TRUE(m_Document.IsModified());
    EXPECT_TRUE(m_Recent.empty());

    m_Document.m_ReadSucceeds = true;
    // The failed opening left the document modified, so the second opening asks again and needs
    // its own answer.
    m_Scripted.Messages().QueueAnswer(IDNO);
    // The path is tidied before it is kept: "sub/.." drops out, and the recent files get the short
    // form as well.
    EXPECT_TRUE(m_Document.OpenDocumentFile("/projects/sub/../b.tst"));
    EXPECT_EQ(m_Document.GetPathName(), "/projects/b.tst");
    EXPECT_EQ(m_Document.GetTitle(), "b.tst");
    EXPECT_FALSE(m_Document.IsModified());
    EXPECT_EQ(m_Recent, std::vector<std::string>{"/projects/b.tst"});
}

TEST_F(DocumentTest, CancellingTheSaveQuestionStopsNewAndOpen)
{
    m_Document.SetPathName("/projects/a.tst", false);
    m_Document.SetModifiedFlag();
    // One cancel for each of the two calls below. The question has to come before anything is read
    // or deleted, which the empty m_Opened and the zero m_Deletes confirm.
    m_Scripted.Messages().QueueAnswer(IDCANCEL);
    m_Scripted.Messages().QueueAnswer(IDCANCEL);
    EXPECT_FALSE(m_Document.NewDocumentFile());
    EXPECT_FALSE(m_Document.OpenDocumentFile("/projects/b.tst"));
    EXPECT_TRUE(m_Document.m_Opened.empty());
    EXPECT_EQ(m_Document.m_Deletes, 0);
    EXPECT_EQ(m_Document.GetTitle(), "a.tst");
}

namespace {

// A reading that itself changes the document (merging data kept beside the file) leaves it modified;
// a failed reading leaves the open document's flag as it was.
class ChangingOnReadDocument : public TestDocument {
public:
    bool OnOpenDocument(const std::string& path) override
    {
        const bool read = TestDocument::OnOpenDocument(path);
        // The flag is set during the reading. OpenDocumentFile must therefore clear the old flag
        // before it calls this method, not after, and put it back if the reading fails.
        if (read && m_ChangesOnRead) SetModifiedFlag(true);
        return read;
    }
    bool m_ChangesOnRead = true;
};

TEST(DocumentOpen, AReadThatChangesTheProjectLeavesItModified)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    ChangingOnReadDocument document;
    ASSERT_TRUE(document.OpenDocumentFile("/projects/merged.tst"));
    EXPECT_TRUE(document.IsModified());

    document.m_ChangesOnRead = false;
    document.SetModifiedFlag(false);
    ASSERT_TRUE(document.OpenDocumentFile("/projects/plain.tst"));
    EXPECT_FALSE(document.IsModified());

    document.SetModifiedFlag(true);
    document.m_ReadSucceeds = false;
    // The flag was set by hand above, so this opening asks, unlike the two before it.
    scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(document.OpenDocumentFile("/projects/bad.tst"));
    EXPECT_TRUE(document.IsModified());
}

} // namespace
