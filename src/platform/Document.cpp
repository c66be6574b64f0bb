#include "platform/Document.h"

#include "platform/Files.h"
#include "platform/Services.h"

#include <filesystem>
#include <system_error>

CDocument::CDocument(std::string fileFilter, std::string defaultExtension)
    : m_Title(kUntitled), m_FileFilter(std::move(fileFilter)), m_DefaultExtension(std::move(defaultExtension))
{
}

CDocument::~CDocument() = default;

void CDocument::SetPathName(const std::string& path, bool addToRecentList)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) full = path;
    m_PathName = full.lexically_normal().string();
    SetTitle(std::filesystem::path(m_PathName).filename().string());
    if (addToRecentList && m_RecentFileHook) m_RecentFileHook(m_PathName);
}

void CDocument::ClearPathName()
{
    m_PathName.clear();
    SetTitle(kUntitled);
}

void CDocument::SetTitle(const std::string& title)
{
    m_Title = title;
    if (m_TitleHook) m_TitleHook();
}

void CDocument::SetModifiedFlag(bool modified) { m_Modified = modified; }

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_PathName.clear();
    SetModifiedFlag(false);
    return true;
}

void CDocument::DeleteContents() {}

bool CDocument::SaveModified()
{
    if (!IsModified()) return true;
    const std::string name = m_Title.empty() ? std::string(kUntitled) : m_Title;
    switch (AfxMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

bool CDocument::DoSave(const std::string& path, bool replace)
{
    std::string name = path;
    if (name.empty()) {
        // Save As: offer the document's own name, or for a document without one its title cut
        // before anything that cannot stand in a file name, with the document's extension.
        std::string initial = m_PathName;
        if (replace && initial.empty()) {
            initial = m_Title.substr(0, m_Title.find_first_of(":/\\"));
            if (!initial.empty() && !m_DefaultExtension.empty()) initial += "." + m_DefaultExtension;
        }
        FileChoice choice;
        choice.open = false;
        choice.filter = m_FileFilter;
        choice.defaultExtension = m_DefaultExtension;
        choice.initialPath = initial;
        std::optional<std::string> chosen = FileDialogService().ChooseFile(choice);
        if (!chosen || chosen->empty()) return false;
        name = *chosen;
    }
    if (!OnSaveDocument(name)) return false;
    SetModifiedFlag(false);
    if (replace) SetPathName(name);
    return true;
}

bool CDocument::DoFileSave()
{
    // A file marked read-only is saved under a new name instead.
    const bool writable = !m_PathName.empty() && !IsReadOnly(m_PathName);
    return DoSave(writable ? m_PathName : std::string());
}

bool CDocument::NewDocumentFile()
{
    if (!SaveModified()) return false;
    SetTitle(kUntitled);
    return OnNewDocument();
}

bool CDocument::OpenDocumentFile(const std::string& path)
{
    if (path.empty()) return false;
    if (!SaveModified()) return false;
    // The file as read is unmodified, unless the reading itself changed it (it then sets the flag);
    // a failed read leaves the open document's flag as it was.
    const bool wasModified = m_Modified;
    m_Modified = false;
    if (!OnOpenDocument(path)) {
        m_Modified = wasModified;
        return false;
    }
    SetModifiedFlag(m_Modified);
    SetPathName(path);
    return true;
}
