/*
 * Turns the settings into a flat run of archive fields and back. A field is known only by its
 * position, so the reader and the writer must name the same fields in the same order, and the
 * version text at the front tells the reader which later fields to expect. Reading puts each value
 * straight into the caller's options or a global as it arrives. Writing builds the complete bytes
 * in memory first and hands them over for one file write.
 */
#include "view/SettingsFile.h"

#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Version.h"
#include "view/Globals.h"

#include <filesystem>
#include <system_error>

namespace {

// Folds the bytes from the last to the first, so the first byte ends lowest: 01 02 and six zeros
// give 0x0201, which is 513.
std::int64_t ReadTime(CArchive& ar)
{
    std::uint8_t bytes[8];
    ar.Read(bytes, sizeof bytes);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

void WriteTime(CArchive& ar, std::int64_t time)
{
    std::uint8_t bytes[8];
    // The shifts work on an unsigned copy, so a negative time also comes back unchanged from
    // ReadTime.
    auto value = static_cast<std::uint64_t>(time);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    ar.Write(bytes, sizeof bytes);
}

// The folder written as the working folder: the folder the file dialogs start in, else the current one.
std::string WorkingFolder()
{
    std::string folder = DefaultFileFolder();
    if (folder.empty()) {
        std::error_code error;
        // With the error code this call does not throw; a current folder that cannot be found
        // gives an empty text.
        folder = std::filesystem::current_path(error).string();
        if (error) folder.clear();
    }
    // A folder too long for the field is not cut to a folder that does not exist: none is kept.
    if (folder.size() > kMaxWorkingFolderLength) folder.clear();
    return folder;
}

void ReadFields(CArchive& ar, ViewOptions& options)
{
    const double version = SettingsVersionNumber(ar.ReadString());
    for (int i = 0; i < 3; ++i) {
        // The stored number is read only to move past its field; the option becomes 1 whatever the
        // file says.
        options[i] = ar.ReadInt();
        options[i] = 1;
    }
    // For an older file the option keeps the value the caller passed in.
    if (version > 1.32) options[3] = ar.ReadInt();
    options[4] = ar.ReadInt();
    options[4] = 1;
    options[5] = ar.ReadInt();
    for (int i = 6; i < 8; ++i) {
        options[i] = ar.ReadInt();
        options[i] = 1;
    }
    // The friction fields were written by every version of the program.
    g_FrictionFormula = ar.ReadInt();
    g_ChannelFrictionMode = ar.ReadInt();
    g_CrossSectionFrictionMode = ar.ReadInt();
    if (version > 98.3) {
        g_ChainageDownstream = ar.ReadInt();
        g_ChainageSpare = ar.ReadInt();
    }
    if (version > 2000) {
        const std::string folder = ar.ReadString();
        std::error_code error;
        // A folder that has since gone is passed over and the present one stays, but its text has
        // been read by then, so the next field still lines up.
        if (!folder.empty() && std::filesystem::is_directory(folder, error)) SetDefaultFileFolder(folder);
    }
    if (version > 2005.08) ar.ReadInt();   // the print-as-raster choice is not taken
    if (version > 2008.06) g_PropertyBalloons = ar.ReadInt();
    g_UpdateCheckInterval = ar.ReadInt();
    g_LastUpdateCheck = ReadTime(ar);
    if (version > 2014.13) g_LargeText = ar.ReadInt();
}

} // namespace

std::string SettingsFilePath() { return JoinPath(ProgramDataFolder(true), kSettingsFileName); }

double SettingsVersionNumber(const std::string& text) { return VersionNumber(CutVersionText(text)); }

bool ReadSettingsFile(const std::string& path, ViewOptions& options)
{
    std::vector<std::uint8_t> bytes;
    bool complete = false;
    if (ReadWholeFile(path, bytes) && bytes.size() > 2) {
        CArchive ar(std::move(bytes), path);
        try {
            ReadFields(ar, options);
            complete = true;
        } catch (const CArchiveException&) {
            AfxMessageBox("Failed to read " + path);
        }
    }
    // Set on every path, also after a failed read or without a file, so the interval taken by
    // ReadFields does not last.
    g_UpdateCheckInterval = 7;
    g_PrintAsRaster = 1;
    return complete;
}

std::vector<std::uint8_t> SettingsFileBytes(const ViewOptions& options, const std::string& workingFolder)
{
    CArchive ar(CArchive::store);
    // This version lies above the highest threshold in ReadFields (2014.13), so no field below may
    // be left out.
    ar.WriteString(kSettingsVersion);
    for (int option : options) ar.WriteInt(option);
    ar.WriteInt(g_FrictionFormula);
    ar.WriteInt(g_ChannelFrictionMode);
    ar.WriteInt(g_CrossSectionFrictionMode);
    ar.WriteInt(g_ChainageDownstream);
    ar.WriteInt(g_ChainageSpare);
    ar.WriteString(workingFolder);
    ar.WriteInt(g_PrintAsRaster);
    ar.WriteInt(g_PropertyBalloons);
    ar.WriteInt(g_UpdateCheckInterval);
    WriteTime(ar, g_LastUpdateCheck);
    ar.WriteInt(g_LargeText);
    return ar.GetBytes();
}

bool WriteSettingsFile(const std::string& path, const ViewOptions& options, bool report)
{
    const FileResult result = WriteFileSafely(path, SettingsFileBytes(options, WorkingFolder()));
    if (!result && report)
        AfxMessageBox("Pluvix needs to write to the file " + path +
                      ", but was unable to do so.  Please check that you have write permission for this file.  If "
                      "you cannot set permissions, ask your System Administrator to do it for you.");
    return static_cast<bool>(result);
}
