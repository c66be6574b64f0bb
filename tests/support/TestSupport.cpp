#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "model/Globals.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::string TestDataPath(const std::string& name) { return std::string(PLUVIX_TEST_DATA_DIR) + "/" + name; }

std::string TestOutputDir()
{
    std::filesystem::create_directories(PLUVIX_TEST_OUTPUT_DIR);
    return PLUVIX_TEST_OUTPUT_DIR;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pluvix-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    m_Path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

void StartFreshProject()
{
    const auto noMarkerFiles = [](const std::string&) { return false; };
    ResetProjectGlobals(ProjectGlobalsReset::Construct, noMarkerFiles);
    ResetProjectGlobals(ProjectGlobalsReset::Clear, noMarkerFiles);
    g_FileVersion = kNewestFormatVersion;
    g_ResultsAvailable = 0;
    g_RunStormCount = 0;
    g_LoadAborted = 0;
    g_SerializingProjectFile = 0;
}

std::string CaptureFileText(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    if (!file) return {};
    write(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}
