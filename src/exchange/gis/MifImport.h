#pragma once
// Reading a six-layer MapInfo MIF/MID set (nodes, pipes, sub-catchments, overflow routes, survey
// points, service crossings) into the project. Each ".mif" header declares the attribute columns of
// its ".mid" rows; the import finds each column by the text of its declaration.

#include <istream>
#include <string>
#include <vector>

// True when every name stands somewhere in the file (compared without regard to case); at the first
// name missing shows "ERROR: The field '%s' was not found in the file %s" and returns false. The
// file is read from its start and rewound afterwards.
bool CheckMifFields(const std::string& fileName, std::istream& file, const std::vector<const char*>& names);

// The texts the import shows.
extern const char* const kMifImportIntroMessage;
extern const char* const kMifImportNeedsOkrimModelMessage;
extern const char* const kMifImportNoUnderscoreMessage;
extern const char* const kMifImportOpenFailedMessage;   // with the file name
extern const char* const kMifImportInUseMessage;        // with the file name
extern const char* const kMifImportNonPlottingMessage;
extern const char* const kMifImportPipePolylineMessage;  // with the object's number and vertex count
extern const char* const kMifImportRoutePolylineMessage; // with the object's number and vertex count
// The objects of a ".mif" file and the rows of its ".mid" file do not pair up (with both file names).
extern const char* const kMifImportRowsDoNotMatchMessage;
