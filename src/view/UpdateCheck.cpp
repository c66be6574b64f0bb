/*
 * Judges an update server's settings, reads the list it sends back and words the result for the
 * person. DecideUpdateCheck leads: it looks for a reason to refuse the answer, has ReadUpdateList
 * sort the entries newer than programTime into UpdateCounts, and passes these to UpdateReportText.
 * Failures travel as a problem string in which empty means no problem, so a later test runs only
 * while it is still empty. UpdateServerProblem has to pass before UpdateListAddress is used, which
 * joins the parts unchecked.
 */
#include "view/UpdateCheck.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

const char* const kNoInformation = ".  No information is available on updates.  Suggest you update manually from time to time.";

// The fields of an update line: runs of tabs separate them. The description (field 10) is the rest
// of the line after the ninth field's separator.
std::vector<std::string> SplitUpdateLine(const std::string& line)
{
    // A run of tabs counts as one separator, so an empty field can't be expressed: 5, tab, tab, 3
    // gives two fields, with the 3 in second place.
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size() && fields.size() < 9) {
        at = line.find_first_not_of('\t', at);
        if (at == std::string::npos) break;
        std::size_t end = line.find('\t', at);
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    if (fields.size() == 9 && at < line.size()) {
        at = line.find_first_not_of('\t', at);
        if (at != std::string::npos) fields.push_back(line.substr(at));
    }
    return fields;
}

// Accepts a decimal number only when it fills the whole text apart from outer blanks and a
// trailing carriage return: "12" and "+12 " pass, "12a" and an empty text fail.
bool ReadInteger(std::string text, int& value)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

} // namespace

std::string UpdateServerProblem(const UpdateServerSettings& settings)
{
    if (settings.server.empty()) return "no update server is configured";
    // The characters are unsigned because isalnum is undefined for negative values. Refusing colon
    // and slash keeps a scheme, port or path out of the host part of the address.
    for (unsigned char c : settings.server)
        if (!(std::isalnum(c) || c == '.' || c == '-')) return "the update server \"" + settings.server + "\" is not a host name";
    if (settings.port < 1 || settings.port > 65535) return "the update server's port is not between 1 and 65535";
    if (settings.requestPath.empty() || settings.requestPath[0] != '/')
        return "the path of the update list does not begin with /";
    for (unsigned char c : settings.requestPath)
        if (c <= ' ' || c == 0x7F || c == '#') return "the path of the update list holds a blank or a control character";
    return std::string();
}

std::string UpdateListAddress(const UpdateServerSettings& settings)
{
    return "https://" + settings.server + ":" + std::to_string(settings.port) + settings.requestPath;
}

std::string UpdateMarkerFilePath() { return JoinPath(ProgramDataFolder(false), kUpdateMarkerFileName); }

bool UpdateCheckSwitchedOff()
{
    std::ifstream marker(UpdateMarkerFilePath());
    return marker.is_open();
}

std::int64_t FileModificationTime(const std::string& path)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    // The file clock's epoch depends on the library, so the time is converted to the system clock,
    // which counts from 1970.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool IsMissingFileAnswer(const std::string& body)
{
    static const std::string kNotFound = "not found";
    return std::search(body.begin(), body.end(), kNotFound.begin(), kNotFound.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != body.end();
}

bool ReadUpdateList(const std::string& body, std::int64_t programTime, UpdateCounts& counts, std::string& problem)
{
    counts = UpdateCounts();
    problem.clear();
    std::size_t at = 0;
    for (int lineNumber = 1; at < body.size(); ++lineNumber) {
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        const std::string line = body.substr(at, end - at);
        at = end + 1;
        if (lineNumber <= 2) continue;
        if (line.empty()) break;   // two line feeds in a row end the list

        const std::vector<std::string> fields = SplitUpdateLine(line);
        int day = 0;
        // A line whose first field is no number or is 0 is skipped, not refused, so headings may
        // stand in the list. A line holding just a carriage return also ends up here, as it is not
        // empty for the test above.
        if (fields.empty() || !ReadInteger(fields[0], day) || day == 0) continue;
        int numbers[8];
        // Fields 1 to 8 land in numbers: month, year, then the six codes. Checking the field count
        // first keeps fields[i + 1] within the vector.
        bool numeric = fields.size() >= 9;
        for (int i = 0; numeric && i < 8; ++i) numeric = ReadInteger(fields[i + 1], numbers[i]);
        if (!numeric) {
            problem = "line " + std::to_string(lineNumber) + " of the update list is not a date and six codes";
            return false;
        }
        const int month = numbers[0];
        const int year = numbers[1];
        if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900) {
            problem = "line " + std::to_string(lineNumber) + " of the update list has a date that does not exist";
            return false;
        }
        std::tm midnight{};
        midnight.tm_mday = day;
        midnight.tm_mon = month - 1;
        midnight.tm_year = year - 1900;
        // -1 lets mktime work out whether daylight saving applies, so the result is that day's
        // local midnight.
        midnight.tm_isdst = -1;
        const std::time_t published = std::mktime(&midnight);
        // A day the calendar does not have (31 April) comes back moved to another day.
        if (published == static_cast<std::time_t>(-1) || midnight.tm_mday != day || midnight.tm_mon != month - 1) {
            problem = "line " + std::to_string(lineNumber) + " of the update list has a date that does not exist";
            return false;
        }
        // With a programTime of 10:00 on 5 March, an update dated 5 March is not counted, as its
        // midnight is earlier, but one dated 6 March is.
        if (static_cast<std::int64_t>(published) <= programTime) continue;

        std::string description = fields.size() > 9 ? fields[9] : std::string();
        // Without a full stop or carriage return find_first_of gives npos and the whole text
        // stays; "Fixes crash. See notes" is cut to "Fixes crash" and gets its full stop back
        // below.
        description = description.substr(0, description.find_first_of(".\r"));
        description += ".";
        const int* codes = numbers + 2;
        // One 3 among the six codes outranks a 2, so the codes 2, 3, 1, 1, 1, 1 add one critical
        // update and no recommended one.
        if (std::find(codes, codes + 6, 3) != codes + 6) {
            ++counts.critical;
            counts.criticalList += "\r\n" + description;
        } else if (std::find(codes, codes + 6, 2) != codes + 6) {
            ++counts.recommended;
            counts.recommendedList += "\r\n" + description;
        } else {
            ++counts.minor;
        }
    }
    return true;
}

std::string UpdateReportText(const UpdateCounts& counts)
{
    std::string text;
    if (counts.critical > 0)
        text += Format("There have been %d critical updates to PLUVIX.  These include:  %s\r\n\r\n", counts.critical,
                       counts.criticalList.c_str());
    if (counts.recommended > 0)
        text += Format("There have been %d recommended updates to PLUVIX. These include:  %s\r\n\r\n", counts.recommended,
                       counts.recommendedList.c_str());
    if (counts.minor > 0) text += Format("There have been %d minor updates to PLUVIX.\r\n\r\n", counts.minor);
    // The gravest kind present picks the single advice sentence. The last branch must yield
    // exactly kUpToDateReport, because DecideUpdateCheck compares the report with it.
    if (counts.critical > 0)
        text += "We strongly recommend you upgrade to the latest version.";
    else if (counts.recommended > 0)
        text += "We recommend you upgrade to the latest version.";
    else if (counts.minor > 0)
        text += "You may wish to upgrade to the latest version.";
    else
        text = kUpToDateReport;
    return text;
}

UpdateCheckOutcome DecideUpdateCheck(const std::string& server, const UpdateAnswer& answer, std::int64_t programTime,
                                     bool reportUpToDate, bool reportConnectFailure)
{
    UpdateCheckOutcome outcome;
    if (!answer.connected) {
        if (reportConnectFailure)
            outcome.failureMessage = "Failed to connect to " + (server.empty() ? std::string("the update server") : server) + kNoInformation;
        return outcome;
    }
    std::string problem = answer.problem;
    UpdateCounts counts;
    // The tests run from the session's own reason to the list's contents, and the first problem
    // found is the one reported.
    if (problem.empty() && !answer.received) problem = "no answer came back";
    if (problem.empty() && answer.body.empty()) problem = "the answer was empty";
    if (problem.empty() && IsMissingFileAnswer(answer.body)) problem = "the update list was not found";
    if (problem.empty()) ReadUpdateList(answer.body, programTime, counts, problem);
    if (!problem.empty()) {
        if (reportConnectFailure)
            outcome.failureMessage = "The update server " + server + " gave no usable answer: " + problem + kNoInformation;
        return outcome;
    }
    outcome.report = UpdateReportText(counts);
    // With reportUpToDate false the check stays quiet when nothing is new, yet its time is still
    // recorded.
    outcome.showReport = reportUpToDate || outcome.report != kUpToDateReport;
    outcome.recordTime = true;
    return outcome;
}
