/*
 * Puts project-wide globals into a known state and gives tests places for their files.
 * StartFreshProject sets the version and run flags after its two resets, so they hold whatever the
 * resets leave. UseTwoBurstEnsembles appends to the burst list without emptying it, so a second
 * call on the same list adds eight more storms.
 */
#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "model/Globals.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <iterator>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

void UseTwoBurstEnsembles()
{
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_EnsembleResultKind = 0;
    g_MajorAep = "1%";
    g_EnsembleStormList = &g_BurstStormList;
    std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
    g_SelectedDurations[1] = g_SelectedDurations[2] = 1;  // 10 and 15 minutes
    const float intensities[2][4] = {{40.0f, 70.0f, 100.0f, 130.0f}, {30.0f, 60.0f, 90.0f, 120.0f}};
    // For example, d = 1 and k = 2 give "Burst 2-3", 15 minutes at 90 mm/h.
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 4; ++k) {
            auto* burst = new CStorm(10.0f + 5.0f * static_cast<float>(d), 5.0f);
            burst->m_Name = Format("Burst %d-%d", d + 1, k + 1);
            burst->m_Aep = "1%";
            burst->m_DurationText = d == 0 ? "10 min" : "15 min";
            std::fill(burst->m_Pattern.begin(), burst->m_Pattern.end(), intensities[d][k]);
            g_BurstStormList.AddTail(burst);
        }
}

std::string TestDataPath(const std::string& name) { return std::string(PLUVIX_TEST_DATA_DIR) + "/" + name; }

std::string TestOutputDir()
{
    std::filesystem::create_directories(PLUVIX_TEST_OUTPUT_DIR);
    return PLUVIX_TEST_OUTPUT_DIR;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pluvix-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, which then
    // holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    m_Path = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // program.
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
    // The writer leaves the position after its last byte, and C requires repositioning between
    // writing and reading one stream.
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}
