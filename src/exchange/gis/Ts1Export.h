#pragma once
// TUFLOW ".ts1" time series of the last run: per storm one file of the pipes' flows, one of the
// other links' flows and one of the sub-catchments' runoff, resampled at a chosen step.

#include <string>

class shapelist;

// The base of the set from a chosen path: without its extension and from the first of "_Pipes_",
// "_Channels_" or "_Catchments_" on, so that choosing a file of an earlier export names the same set.
std::string Ts1BaseName(const std::string& chosenPath);

// The storm part of the file names of storm index k of the last run ("<name>.ts1" under the ensemble
// procedures, "<ARI> year <duration> min.ts1" otherwise), with every character that a file name may
// not hold (a folder separator, a drive colon, wildcards, control characters) made "_", so that the
// files stay in the chosen folder.
std::string Ts1StormPart(int stormIndex);

// Writes the three files of every storm of the last run, the container's elements at their results
// of that storm; stepMinutes is the chosen step d (the step used is the larger of d and the storm's
// computation step). lastFiles receives the three file names of the last storm. False when a file
// cannot be created (failedPath names it; the files written before stay).
bool WriteTs1Files(shapelist& container, const std::string& base, double stepMinutes, const std::string& projectPath,
                   std::string lastFiles[3], std::string& failedPath);
