/*
 * Turns the stored results of the last run into text tables, three files for each storm. The
 * elements are sorted once into three column lists; then, for each storm, the time step and row
 * count are worked out, and each file's text is built whole in memory before it is written. The
 * storm index ties everything together: g_RunStorms, g_StepCounts and the m_StormSeries of each
 * element must follow the same order. A path is the base, the part for the kind of element and the
 * storm part, and the first file that fails ends the export.
 */
#include "exchange/gis/Ts1Export.h"

#include "analysis/Globals.h"
#include "app/Numeric.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Shapelist.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Walks the list from its head; an index below 0 or past the end gives null.
CStorm* RunStorm(int index)
{
    int i = 0;
    POSITION pos = g_RunStorms.GetHeadPosition();
    while (pos) {
        CStorm* storm = g_RunStorms.GetNext(pos);
        if (i++ == index) return storm;
    }
    return nullptr;
}

std::string ModelLine()
{
    const CLossModel* model = g_DefaultHydrologicalModel;
    if (!model) return "! Default hydrological model: ";
    if (const auto* okrim = dynamic_cast<const COkrimLossModel*>(model))
        return Format("! Default OKRIM model: %s, %s, %s, %s, Soil Type = %g", okrim->m_Name.c_str(),
                      okrim->m_FirstInitialLoss.c_str(), okrim->m_SecondInitialLoss.c_str(),
                      okrim->m_ThirdInitialLoss.c_str(), static_cast<double>(okrim->m_SoilType));
    return Format("! Default hydrological model: %s", model->m_Name.c_str());
}

// The order of columns is the order of the index lines, the name line and the values in each row.
// The elements belong to the container.
struct Ts1File {
    const char* part;       // "_Pipes_", "_Channels_", "_Catchments_"
    const char* countLine;  // line 5
    std::vector<cadshape*> columns;
};

} // namespace

std::string Ts1BaseName(const std::string& chosenPath)
{
    std::string base = chosenPath;
    const std::size_t slash = base.find_last_of('/');
    const std::size_t dot = base.find_last_of('.');
    // A dot counts only behind the last slash: /runs.v2/Job keeps its full name, while
    // /out/Job_Pipes_10 year 20 min.ts1 loses the extension here and ends as /out/Job.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    for (const char* part : {"_Pipes_", "_Channels_", "_Catchments_"}) {
        const std::size_t at = base.find(part, slash == std::string::npos ? 0 : slash + 1);
        if (at != std::string::npos) {
            base.resize(at);
            break;
        }
    }
    return base;
}

std::string Ts1StormPart(int stormIndex)
{
    const CStorm* storm = RunStorm(stormIndex);
    if (!storm) return std::string();
    std::string part = g_EnsembleMode ? Format("%s.ts1", storm->m_Name.c_str())
                                      : Format("%s year %g min.ts1", storm->m_Ari.c_str(),
                                               static_cast<double>(storm->m_Duration));
    for (char& c : part) {
        // As a signed char, a byte of 128 or more would be negative and count as a control
        // character; the cast leaves accented letters alone.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return part;
}

bool WriteTs1Files(shapelist& container, const std::string& base, double stepMinutes, const std::string& projectPath,
                   std::string lastFiles[3], std::string& failedPath)
{
    Ts1File files[3] = {{"_Pipes_", "! Number of links: %d", {}},
                        {"_Channels_", "! Number of links: %d", {}},
                        {"_Catchments_", "! Number of catchments: %d", {}}};
    for (cadshape* e = container.GetHead(); e; e = e->m_Next) {
        // Links are sorted out first; elements that are neither links nor sub-catchments get no
        // column.
        if (e->m_IsLink) files[e->m_Kind == kKindPipe ? 0 : 1].columns.push_back(e);
        else if (e->m_Kind == kKindCatchment) files[2].columns.push_back(e);
    }
    const std::string modelLine = ModelLine();

    std::vector<std::string> partsWritten;
    for (int k = 0; k < g_RunStorms.GetCount(); ++k) {
        CStorm* storm = RunStorm(k);
        if (!storm) break;
        container.SelectStormResults(k);
        const double c = storm->m_ComputationStep;
        const double t = std::max(stepMinutes, c);
        const int steps = k < static_cast<int>(g_StepCounts.size()) ? g_StepCounts[static_cast<std::size_t>(k)] : 0;
        // With 120 steps of 0.5 min written at 1 min this gives 120 * 0.5 / 1 - 2 = 58 rows, so
        // the last row lies at least two written steps before the end of the run. A short run, or
        // a storm without a step count, gives 0 rows and files with headings only.
        const int m = std::max(0, static_cast<int>(steps * c / t - 2.0));
        // The name ends in .ts1, which the cut of four characters below relies on: a repeated 10
        // year 20 min.ts1 at index 3 becomes 10 year 20 min Run 4.ts1.
        std::string stormPart = Ts1StormPart(k);
        // Two storms of one ARI and duration would write the same files: the later storm's files
        // carry its run number, so that no storm's hydrographs replace another's.
        if (std::find(partsWritten.begin(), partsWritten.end(), stormPart) != partsWritten.end())
            stormPart = stormPart.substr(0, stormPart.size() - 4) + Format(" Run %d.ts1", k + 1);
        partsWritten.push_back(stormPart);
        for (int f = 0; f < 3; ++f) {
            Ts1File& file = files[f];
            const std::string path = base + file.part + stormPart;
            const int n = static_cast<int>(file.columns.size());
            std::string text = "! File created from: " + projectPath;
            text += "\n! Storm event:" + ReplaceAll(storm->m_Name, ", ", "_");
            text += "\n" + modelLine;
            text += Format("\n! Timestep: %g min", t);
            text += "\n" + Format(file.countLine, n);
            // Both counts must agree with the columns and rows written below.
            text += Format("\n%d,%d", n, m);
            text += "\nStart_Index";
            for (int j = 0; j < n; ++j) text += ",1";
            text += "\nEnd_Index";
            for (int j = 0; j < n; ++j) text += Format(",%d", m);
            text += "\nTime (min)";
            for (const cadshape* e : file.columns) text += "," + e->m_Name;
            // Each element's own series of storm k, also where the selection above stopped short at
            // an element without results of that storm.
            std::vector<StoredSeries> columns;
            columns.reserve(file.columns.size());
            for (const cadshape* e : file.columns) {
                // An element without an entry for this storm still gets its column, filled with
                // 0.000, so the values stay under their names.
                const POSITION entry = e->m_StormSeries.FindIndex(k);
                columns.emplace_back(entry ? e->m_StormSeries.GetAt(entry) : nullptr);
            }
            for (int i = 1; i <= m; ++i) {
                // Multiplied afresh for each row, so rounding errors do not add up; the first row
                // is at t, not at 0.
                const double time = i * t;
                text += Format("\n%.3f", time);
                for (const StoredSeries& column : columns) {
                    const float* series = column.Values();
                    const float flow = series ? InterpolateUniformTable(static_cast<float>(time), series,
                                                                        static_cast<float>(c))
                                              : 0.0f;
                    text += Format(",%.3f", static_cast<double>(flow));
                }
            }
            CTextFileWriter writer;
            if (!writer.Open(path) || !writer.WriteString(Utf8ToWindows1252(text)) || !writer.Close()) {
                failedPath = path;
                return false;
            }
            // Overwritten storm by storm; without storms the caller's values stay.
            lastFiles[f] = path;
        }
    }
    return true;
}
