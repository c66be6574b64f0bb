#pragma once
// The update check's decisions, without windows or network: where the server is, whether the check
// is switched off, what the server's update list says and what the person is told.
//
// The connection itself is the internet session of the user interface (app/ui/HttpSession.h); it
// hands its answer here, and the view shows what DecideUpdateCheck says.
//
// Update list: text lines separated by line feeds (a carriage return before one is allowed). The
// first two lines are ignored; each further line is one update, up to the end of the text or the
// first completely empty line. Fields are separated by runs of tabs: day, month, year, six
// importance codes (3 critical, 2 recommended, anything else minor) and a description, of which
// the text up to the first full stop or carriage return is kept.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kUpdateAgentName = "Merelane PLUVIX";
// While this file exists in the program-data folder the check never connects.
inline constexpr const char* kUpdateMarkerFileName = "CheckUpdates.no";
// The longest update list the check reads; a longer answer is refused.
inline constexpr std::size_t kUpdateListLimit = 1024 * 1024;
inline constexpr int kDefaultUpdatePort = 443;

inline constexpr const char* kCheckingForUpdatesText = "Checking for updates to PLUVIX.  Please wait...";
inline constexpr const char* kUpToDateReport = "You have the latest version of PLUVIX";
inline constexpr const char* kUpdateReportCaption = "PLUVIX Updates since your Version";

// Where the update list is. Nothing of any server is built into the program: an installation
// configures these (the password, if the server needs one, is never kept with them).
struct UpdateServerSettings {
    std::string server;        // host name only
    int port = kDefaultUpdatePort;
    std::string requestPath;   // path of the update list on the server, beginning with "/"
    std::string userName;      // empty: the server needs no log-in
};

// Why the settings cannot be used (no server, a host name with a scheme, path or blank in it, a
// port outside 1 to 65535, a path not beginning with "/"), or empty when they can.
std::string UpdateServerProblem(const UpdateServerSettings& settings);
// "https://" + server + ":" + port + path. Only for settings without a problem.
std::string UpdateListAddress(const UpdateServerSettings& settings);

// The marker file's path in the program-data folder, and whether it exists (it can be opened).
std::string UpdateMarkerFilePath();
bool UpdateCheckSwitchedOff();

// The modification time of a file in seconds since 1970, or 0 when it cannot be read.
std::int64_t FileModificationTime(const std::string& path);

// A server answer that holds "not found" in any letter case is a missing file, not an update list.
bool IsMissingFileAnswer(const std::string& body);

struct UpdateCounts {
    int critical = 0;
    int recommended = 0;
    int minor = 0;
    std::string criticalList;      // "\r\n" + description for each critical update
    std::string recommendedList;
};

// Counts the updates of a list published after programTime (the local midnight that starts an
// update's day must be later). False, with the reason, for a line whose codes are not numbers or
// whose date is outside day 1 to 31, month 1 to 12, year 1900 or later, or is no day of the
// calendar; the counts are then not to be used.
bool ReadUpdateList(const std::string& body, std::int64_t programTime, UpdateCounts& counts, std::string& problem);

// The report of the counts: the critical, recommended and minor lines and the advice, or
// kUpToDateReport when nothing is new.
std::string UpdateReportText(const UpdateCounts& counts);

// What the session brought back from the server.
struct UpdateAnswer {
    bool connected = false;   // false: no connection was made (also while the marker file exists)
    bool received = false;    // a complete answer with a success status came back
    std::string body;
    std::string problem;      // why no answer came back (error status, too large, ...)
};

// What the view does at the end of a check.
struct UpdateCheckOutcome {
    std::string failureMessage;   // shown in a message box when not empty
    std::string report;           // shown in the report window when showReport
    bool showReport = false;
    bool recordTime = false;      // the check succeeded: keep its time and write the settings file
};

// The decision of one check. A check whose connection, answer or list failed reports the failure
// (when failures are wanted) and records no time; only a readable list can say the program is up
// to date.
UpdateCheckOutcome DecideUpdateCheck(const std::string& server, const UpdateAnswer& answer, std::int64_t programTime,
                                     bool reportUpToDate, bool reportConnectFailure);
