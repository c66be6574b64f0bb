// The merge of a project's companion file of changes (".MOD") after the project is read: pipes take
// new names and pits new pressure-change coefficients; lines that name a pipe or pit the network
// does not hold are listed in BAD_DATA.TXT.

#include "model/ModMerge.h"

#include "model/Shapelist.h"

#include "app/VessaDoc.h"
#include "model/Cadshape.h"
#include "model/ElementKinds.h"
#include "platform/RegularFile.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Pit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A line of a change file holds at most this many characters; the rest of a longer line is read as
// the next line.
constexpr int kModLineBuffer = 200;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Splits a line at the separators; empty tokens are dropped.
std::vector<std::string> SplitTokens(const char* line, const char* separators)
{
    std::vector<std::string> tokens;
    const char* p = line;
    while (*p) {
        p += std::strspn(p, separators);
        if (!*p) break;
        const std::size_t length = std::strcspn(p, separators);
        tokens.emplace_back(Windows1252ToUtf8(std::string_view(p, length)));
        p += length;
    }
    return tokens;
}

// An unmatched line goes to a scratch file rather than into memory, so a huge change file of names
// the network does not hold costs no memory.
class UnmatchedList {
public:
    bool Add(const std::string& text)
    {
        if (!m_File) m_File.reset(std::tmpfile());
        if (!m_File) return false;
        m_Empty = false;
        return std::fwrite(text.data(), 1, text.size(), m_File.get()) == text.size();
    }
    bool Empty() const { return m_Empty; }
    // Copies the list into the writer (each "\n" stored as "\r\n").
    bool CopyTo(CTextFileWriter& writer)
    {
        if (!m_File) return m_Empty;
        std::rewind(m_File.get());
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_File.get())) > 0)
            if (!writer.WriteString(std::string_view(buffer, got))) return false;
        return !std::ferror(m_File.get());
    }

private:
    FilePtr m_File;
    bool m_Empty = true;
};

}  // namespace

std::string ModFilePathOf(const std::string& projectPath)
{
    // The companion is named after the project's file: its name up to the first point, then ".MOD".
    // The folder stays as it is, so a point in a folder's name does not cut the path.
    const std::filesystem::path path(projectPath);
    std::string stem = path.filename().string();
    if (const auto dot = stem.find('.'); dot != std::string::npos) stem.erase(dot);
    const std::string wanted = ToUpperAscii(stem + ".MOD");
    const std::filesystem::path folder = path.parent_path();

    // File names are compared ignoring case, as the files of a project copied from a file system
    // that ignores case may carry any case: the upper-case name is preferred, then the first other.
    std::error_code error;
    const std::filesystem::path exact = folder / wanted;
    if (std::filesystem::is_regular_file(exact, error)) return exact.string();
    std::string found;
    std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (ToUpperAscii(name) != wanted || !it->is_regular_file(error)) continue;
        const std::string candidate = (folder / name).string();
        if (found.empty() || candidate < found) found = candidate;
    }
    return found.empty() ? exact.string() : found;
}

std::string BadDataFilePath(const std::string& projectPath)
{
    // Beside the project, named after it.
    const std::filesystem::path path(projectPath);
    std::string name = path.filename().string();
    name = name.substr(0, name.find('.'));
    return (path.parent_path() / (name + "_BAD_DATA.TXT")).string();
}

int shapelist::MergeModFile(CPluvixView* /*view*/, CVessaDoc* document, const std::string& projectPath)
{
    if (!document) return 0;
    const std::string& path = projectPath.empty() ? document->GetPathName() : projectPath;
    if (path.empty()) return 0;
    const std::string modPath = ModFilePathOf(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(modPath, error)) return 0;
    FilePtr file(OpenRegularFile(modPath));
    if (!file) return 0;

    const std::string modName = std::filesystem::path(modPath).filename().string();
    if (AfxMessageBox("Do you wish to merge data from " + modName + " into this file?", MB_YESNO, "PLUVIX") != IDYES)
        return 0;

    document->SetModifiedFlag(true);
    int result = 0;
    enum class Section { None, Pipes, Pits } section = Section::None;
    UnmatchedList badPipes;
    UnmatchedList badPits;
    bool listFailed = false;
    char line[kModLineBuffer];
    while (std::fgets(line, sizeof line, file.get())) {
        // The line end (a "\r\n" of a file written on another system too) is no part of a token.
        line[std::strcspn(line, "\r\n")] = '\0';
        if (std::strstr(line, "**PIPES")) {
            section = Section::Pipes;
            continue;
        }
        if (std::strstr(line, "**PITS")) {
            section = Section::Pits;
            continue;
        }
        if (section == Section::Pipes) {
            const auto tokens = SplitTokens(line, ", \t");
            if (tokens.empty()) continue;  // a blank line names no pipe
            result = 1;
            const std::string upstream = tokens[0];
            const std::string downstream = tokens.size() > 1 ? tokens[1] : std::string();
            cadshape* pipe = tokens.size() > 1 ? FindLinkBetween(upstream, downstream, kKindPipe) : nullptr;
            if (!pipe) {
                listFailed |= !badPipes.Add(Format("%s %s\n", Utf8ToWindows1252(upstream).c_str(),
                                                   Utf8ToWindows1252(downstream).c_str()));
            } else if (tokens.size() > 2 && tokens[2] != "!") {
                pipe->SetName(tokens[2]);
            }
        } else if (section == Section::Pits) {
            const auto tokens = SplitTokens(line, ", \t\n");
            if (tokens.empty()) continue;  // a blank line names no pit
            Node* node = FindPitByName(tokens[0]);
            if (!node) {
                listFailed |= !badPits.Add(Utf8ToWindows1252(tokens[0]) + "\n");
            } else if (auto* pit = dynamic_cast<CPit*>(node); pit && tokens.size() > 2) {
                pit->m_Ku = static_cast<float>(std::atof(Utf8ToWindows1252(tokens[2]).c_str()));
            }
        }
    }
    if (std::ferror(file.get())) {
        AfxMessageBox("The file " + modPath + " could not be read to its end.  The lines after the error were not merged.",
                      MB_ICONERROR);
    }
    file.reset();

    if (!badPipes.Empty() || !badPits.Empty()) {
        const std::string badPath = BadDataFilePath(path);
        CTextFileWriter writer;
        if (writer.Open(badPath)) {
            bool written = true;
            if (!badPipes.Empty()) {
                written &= writer.WriteString("The following pipes were not found in the network\n");
                written &= badPipes.CopyTo(writer);
            }
            if (!badPits.Empty()) {
                written &= writer.WriteString("\n\nThe following pits were not found in the network\n");
                written &= badPits.CopyTo(writer);
            }
            written &= writer.Close();
            if (!written || listFailed) {
                AfxMessageBox("The file " + badPath + " could not be written in full.", MB_ICONERROR);
            }
            AfxMessageBox("The .MOD file contains pipes and/or pits which were not found in the network.  "
                          "These nodes are listed in the file " + badPath + ".  These lines were ignored.",
                          MB_ICONERROR, "Warning");
        } else {
            AfxMessageBox("The .MOD file contains pipes and/or pits which were not found in the network.  These "
                          "lines were ignored.  Their list could not be written to the file " + badPath + ".",
                          MB_ICONERROR, "Warning");
        }
    }

    AfxMessageBox("We recommend that you rename the file " + modPath +
                      " to avoid being asked if you wish to wish to merge the files every time you open this data file.",
                  MB_ICONINFORMATION, "Hint");
    return result;
}
