#pragma once
// Where the merge of a project's companion file of changes (shapelist::MergeModFile) looks and
// writes.

#include <string>

// The companion of a project file: the project's folder, its file name up to the first point, and
// ".MOD". File names in the folder are compared ignoring case; the upper-case name is given when no
// such file exists.
std::string ModFilePathOf(const std::string& projectPath);

// The list of lines of a change file that named no pipe or pit of the network: beside the project,
// "<project name>_BAD_DATA.TXT".
std::string BadDataFilePath(const std::string& projectPath);
