#pragma once
// The document of the document/view framework: the data behind the one window of the program, with
// its file name, its title and whether it has changed since it was last saved.
//
// A derived document says how it reads and writes its file (OnOpenDocument, OnSaveDocument) and
// what an empty document holds (OnNewDocument, DeleteContents). This class keeps the name and the
// modified flag, asks whether to save a changed document, and runs the steps of File / New,
// File / Open, Save and Save As. It talks to the person only through the platform services.

#include <functional>
#include <string>

class CDocument {
public:
    // The title of a document that has no file yet.
    static constexpr const char* kUntitled = "Untitled";

    // fileFilter and defaultExtension describe the document's files for the Save As dialog, e.g.
    // "PLUVIX Files (*.pvx)|*.pvx||" and "pvx".
    CDocument(std::string fileFilter, std::string defaultExtension);
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // The full path of the document's file; empty while it has none.
    const std::string& GetPathName() const { return m_PathName; }
    // Names the document after a file: the path is made absolute and the title becomes the file's
    // name. With addToRecentList the file joins the program's recent-file list.
    virtual void SetPathName(const std::string& path, bool addToRecentList = true);
    // Leaves the document without a file: no path, titled "Untitled", so that Save asks for a name.
    void ClearPathName();
    const std::string& GetTitle() const { return m_Title; }
    virtual void SetTitle(const std::string& title);

    bool IsModified() const { return m_Modified; }
    virtual void SetModifiedFlag(bool modified = true);

    const std::string& GetFileFilter() const { return m_FileFilter; }
    const std::string& GetDefaultExtension() const { return m_DefaultExtension; }

    // Empties the document for a new project: contents deleted, no path name, not modified.
    virtual bool OnNewDocument();
    // Reads the file into the document. A derived document must leave its contents as they were
    // when the file cannot be read, report the reason to the person and return false.
    virtual bool OnOpenDocument(const std::string& path) = 0;
    // Writes the document to the file; true when written (the modified flag is then cleared).
    // A derived document reports a failure to the person and returns false.
    virtual bool OnSaveDocument(const std::string& path) = 0;
    // Deletes the document's data.
    virtual void DeleteContents();

    // Asks "Save changes to <title>?" when the document is modified. Yes saves (asking for a name
    // when it has none), No goes on without saving, Cancel stops. True when the caller may go on:
    // the document was not modified, was saved, or the person chose No.
    virtual bool SaveModified();
    // Saves under path, or asks for a name (Save As) when path is empty. With replace the document
    // takes the new name. False when the person cancelled or the file was not written.
    virtual bool DoSave(const std::string& path, bool replace = true);
    // File / Save: saves under the document's name, or asks for one when it has none or its file is
    // marked read-only.
    bool DoFileSave();

    // File / New of the single-document program: asks to save the open document, then empties it
    // and names it "Untitled". False when the person cancelled or the new document failed.
    bool NewDocumentFile();
    // File / Open of a named file: asks to save the open document, then reads the file and takes its
    // name. False when the person cancelled or the file could not be read; the open document is then
    // left as it was.
    bool OpenDocumentFile(const std::string& path);

    // Called with the full path each time the document is named with addToRecentList; the program
    // keeps its recent-file list through it.
    void SetRecentFileHook(std::function<void(const std::string&)> hook) { m_RecentFileHook = std::move(hook); }
    // Called whenever the title changes, so the frame can show it.
    void SetTitleHook(std::function<void()> hook) { m_TitleHook = std::move(hook); }

private:
    std::string m_PathName;
    std::string m_Title;
    bool m_Modified = false;
    std::string m_FileFilter;
    std::string m_DefaultExtension;
    std::function<void(const std::string&)> m_RecentFileHook;
    std::function<void()> m_TitleHook;
};
