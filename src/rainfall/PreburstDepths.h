#pragma once
// Pre-burst depths of the ensemble storms, read from the rainfall data hub's site text file. The file's
// "[PREBURST]" section (or, when the file has one, its later "[PREBURST_TRANS]" section) is a table of
// one line per duration in minutes with one depth in mm per AEP class; every storm of the ensemble
// list in use takes the depth of its duration (at least 60 minutes) and AEP class.

#include <string>

enum class PreburstImportResult {
    Cancelled, // the question was answered No or the file choice cancelled: nothing changed
    Refused,   // the file was refused with a message: nothing changed
    Done,      // the storms took their depths (those without a row are named in a message)
};

// Reads the pre-burst table of a site file: the lines of the chosen section, each followed by "\n".
// False, with the message for the person, when the file has no "[PREBURST]" line, cannot be opened,
// holds a line that is too long, or holds a table row with an empty cell before its last value.
bool ReadPreburstTable(const std::string& path, std::string& table);

// The command: the Yes/No question, the file choice through the file service, the table, and then the
// depths of every storm of g_EnsembleStormList (CStorm::LookUpPreburstDepth). A storm whose duration
// has no row keeps its depth; the durations without a row are listed in one message.
PreburstImportResult ImportPreburstDepths();
