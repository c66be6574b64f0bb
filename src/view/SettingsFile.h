#pragma once
// The settings file "Pluvix.cfg" in the program-data folder: the program's own settings, kept from
// one run to the next. It is a plain sequence of archive fields without a header or count (a string
// with its length prefix, 4-byte ints, the time as 8 bytes, all little-endian); a field that came
// with a later version of the program is present only when the file's version is above its
// threshold.
//
// Fields in file order (thresholds compare with the number of the version text, strictly above):
//   1 version text ("2014.14" from this writer)        2-4 option integers 1 to 3
//   5 option integer 4 (> 1.32)                         6 option integer 5
//   7 option integer 6                                  8-9 option integers 7 and 8
//  10 pipe friction formula                            11 channel friction mode
//  12 cross-section friction mode                      13 chainage direction (> 98.3)
//  14 spare chainage integer (> 98.3)                  15 working folder (> 2000)
//  16 print-as-raster choice (> 2005.08)               17 property balloons (> 2008.06)
//  18 update-check interval in days                    19 time of the last update check
//  20 Large Text (> 2014.13)
//
// The working folder becomes the folder the file dialogs start in (DefaultFileFolder); the process's
// current folder is never changed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The view's eight option integers kept in the settings file, at their start values.
using ViewOptions = std::array<int, 8>;
inline constexpr ViewOptions kDefaultViewOptions{1, 1, 1, 0, 1, 1, 1, 0};

inline constexpr const char* kSettingsFileName = "Pluvix.cfg";
// The version text this program writes.
inline constexpr const char* kSettingsVersion = "2014.14";
// The longest working folder the file keeps; a longer one is stored empty.
inline constexpr std::size_t kMaxWorkingFolderLength = 260;

// The settings file's full path in the program-data folder (made when missing).
std::string SettingsFilePath();

// The number of a settings version text: the text up to its first 'B', 'e', 't' or 'a', read as a
// decimal number (0 when it is not one): "2014.14Beta" gives 2014.14, "Beta" gives 0.
double SettingsVersionNumber(const std::string& text);

// Reads the settings into the options and the program-wide globals. A file that is missing, cannot
// be read or is at most 2 bytes long changes nothing. A file that ends early or is damaged keeps the
// fields read before the damage and says "Failed to read <path>". Afterwards the update-check
// interval is 7 days and printing as raster is on, whatever the file held. Returns true when the
// file was read to its last field.
bool ReadSettingsFile(const std::string& path, ViewOptions& options);

// The bytes of the settings file for the options, the present globals and the working folder.
std::vector<std::uint8_t> SettingsFileBytes(const ViewOptions& options, const std::string& workingFolder);

// Writes the settings file with the default file folder (or, while none is set, the current folder)
// as the working folder. When the file cannot be written nothing is written, and with report the
// person is told. Returns true when written.
bool WriteSettingsFile(const std::string& path, const ViewOptions& options, bool report);
