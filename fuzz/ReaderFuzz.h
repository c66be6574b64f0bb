// What the fuzz targets of the readers of outside files share (Okrim, MIF/MID, XML, merge, DXF,
// shapefiles, spreadsheet paste, settings, change file, text imports).
//
// An input is one file, or for a reader of a set of files several: the files are the parts of the
// input between lines of kPartMarker. The parts are written as real files to a folder of the process
// (the readers read files by name, as the program does), the reader runs on the open project of a
// freshly started program, and afterwards the open project is put back for the next input.
//
// A fault is a crash, a sanitizer report, a hang, a huge allocation, an exception that leaves the
// reader, or (where the target says so) a refused file that leaves the open project changed.
#pragma once

#include "FuzzServices.h"

#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// The default data base the build writes, and the example project the program ships.
#ifndef PLUVIX_FUZZ_DATABASE
#define PLUVIX_FUZZ_DATABASE ""
#endif
#ifndef PLUVIX_FUZZ_EXAMPLE
#define PLUVIX_FUZZ_EXAMPLE ""
#endif

namespace fuzz {

// Between the files of one input: a line of its own.
inline constexpr std::string_view kPartMarker = "\n=====PVX-FILE=====\n";

inline std::vector<std::string_view> SplitParts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const std::size_t at = rest.find(kPartMarker);
        if (at == std::string_view::npos) {
            parts.push_back(rest);
            return parts;
        }
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kPartMarker.size());
    }
}

// A folder of this process for the files of one input; emptied before every input.
class InputFolder {
public:
    InputFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pluvix-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fault("fuzz", "no temporary folder");
        m_Path = pattern;
    }
    ~InputFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    void Clear()
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path, error))
            std::filesystem::remove_all(entry.path(), error);
    }
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        const std::string path = File(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) Fault("fuzz", "an input file could not be written");
        return path;
    }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// Questions are answered Yes or No as the target chooses (the change file and the rational depths
// ask before they read); every other box takes its default button. Nothing is shown.
class AnsweringMessages final : public CMessageService {
public:
    int ShowMessage(const std::string& text, const std::string&, unsigned style, const std::function<void()>&) override
    {
        // PLUVIX_FUZZ_SHOW_MESSAGES set: every message on standard error (to see why a seed is refused).
        static const bool show = std::getenv("PLUVIX_FUZZ_SHOW_MESSAGES") != nullptr;
        if (show) std::fprintf(stderr, "message: %s\n", text.c_str());
        const unsigned buttons = style & MB_TYPEMASK;
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return answerYes ? IDYES : IDNO;
        return DefaultButtonOfStyle(style);
    }
    bool answerYes = false;
};

// The file choice gives the files of the input in turn, then cancels.
class QueuedFiles final : public CFileDialogService {
public:
    std::optional<std::string> ChooseFile(const FileChoice&) override
    {
        if (next >= paths.size()) return std::nullopt;
        return paths[next++];
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::vector<std::string> paths;
    std::size_t next = 0;
};

class NoClipboard final : public CClipboardService {
public:
    std::optional<std::string> GetText() override { return text; }
    bool SetText(const std::string& value) override
    {
        text = value;
        return true;
    }
    std::optional<std::string> text;
};

struct ReaderState {
    DocumentState* state = nullptr;
    AnsweringMessages messages;
    QueuedFiles files;
    NoClipboard clipboard;
    InputFolder folder;
    std::vector<std::uint8_t> openProject;  // the open project as the document writes it

    CVessaDoc& Document() const { return *state->document; }
    std::vector<std::uint8_t> Save() const { return state->Save(); }
};

inline ReaderState* g_Reader = nullptr;

// The file when it is there, else empty.
inline std::string FuzzDataFile(const char* path)
{
    std::error_code error;
    return *path && std::filesystem::is_regular_file(path, error) ? std::string(path) : std::string();
}

// The document of a freshly started program with the default data base and, when withNetwork, the
// example project open (its network, storms and models), so that readers that join or change an
// existing network meet one.
inline ReaderState& StartReader(bool withNetwork)
{
    DocumentState& state = StartDocument();
    g_Reader = new ReaderState();
    g_Reader->state = &state;
    PlatformServices services;
    services.messages = &g_Reader->messages;
    services.reports = &state.reports;
    services.dialogs = &state.dialogs;
    services.files = &g_Reader->files;
    services.clipboard = &g_Reader->clipboard;
    InstallServices(services);
    std::atexit([] {
        delete g_Reader;
        g_Reader = nullptr;
    });
    CVessaDoc& document = state.document.operator*();
    const std::string example = withNetwork ? FuzzDataFile(PLUVIX_FUZZ_EXAMPLE) : std::string();
    if (!example.empty()) {
        if (!document.OnOpenDocument(example)) Fault("fuzz", "the example project does not open");
    } else if (const std::string dataBase = FuzzDataFile(PLUVIX_FUZZ_DATABASE); !dataBase.empty()) {
        if (!g_PipeTypeList.LoadDataBase(dataBase)) Fault("fuzz", "the default data base does not read");
    }
    // The open project as a read leaves it, so that every input meets the same project.
    if (!document.ReadProjectBytes(state.Save(), kInputPath)) Fault("fuzz", "the open project does not read back");
    g_Reader->openProject = state.Save();
    return *g_Reader;
}

// The open project as it is now becomes the one every input meets (after a target's own set-up).
inline void KeepOpenProject()
{
    ReaderState& reader = *g_Reader;
    if (!reader.Document().ReadProjectBytes(reader.Save(), kInputPath)) Fault("fuzz", "the open project does not read back");
    reader.openProject = reader.Save();
}

// After an input: the open project back as it was (when it changed), the questions answered No, the
// file queue empty, the input's files removed.
inline void EndInput(bool refused, bool refusalKeepsProject)
{
    ReaderState& reader = *g_Reader;
    const std::vector<std::uint8_t> now = reader.Save();
    if (refused && refusalKeepsProject && now != reader.openProject) Fault("reader", "a refused file changed the open project");
    if (now != reader.openProject) {
        if (!reader.Document().ReadProjectBytes(reader.openProject, kInputPath)) Fault("fuzz", "the open project does not read back");
        if (reader.Save() != reader.openProject) Fault("fuzz", "the open project read back differs");
    }
    reader.messages.answerYes = false;
    reader.files.paths.clear();
    reader.files.next = 0;
    reader.clipboard.text.reset();
    reader.folder.Clear();
}

} // namespace fuzz
