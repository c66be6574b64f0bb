#pragma once
// Merge files (".mrg"): a whole network with its background drawing, written by one project and
// joined into another on two nodes that both share by name. The file is an object archive: a
// heading, the sizes of the pipe, pit and overflow cross-section data bases, the format version,
// the names and positions of the nodes, every element (kind code, own record, data-base names) in
// container order, and the background drawing.

inline constexpr const char* kMergeFileHeading = "This file is for merging into PLUVIX";
inline constexpr const char* kMergeFileVersion = "2020.05";
inline constexpr const char* kMergeFileFilter = "PLUVIX Merge Files (*.mrg) ||";
// Element records of files older than this cannot be joined.
inline constexpr double kOldestMergeFileVersion = 2001.134;

inline constexpr const char* kMergeSaveFirstMessage =
    "We recommend that you save this PVX file before attempting to merge. Do you want to proceed with the merge now?";
inline constexpr const char* kMergeNotValidMessage = "This is not a valid PLUVIX merge file";
inline constexpr const char* kMergeHintMessage =
    "\r\n\r\nHint:  If the data bases are too dissimilar it might be easier to use the spreadsheet interface "
    "instead of merge files.  You will still need to ensure that all pipes, pits and overflow routes in the "
    "spreadsheet are included in the main file data base.  You should manually add such items to the main file "
    "data base before pasting the additional data.  You should delete all pit, node, basin, overflow route ids in "
    "the spreadsheet before copying and pasting the data into PLUVIX.";
inline constexpr const char* kMergePipeDataBaseMessage =
    "The pipe data base in the merge file, must match this data base exactly.  Please adjust the data bases to "
    "match, and try again.";
inline constexpr const char* kMergePitFamilyCountMessage =
    "The pit data base in the merge file, must match this data base exactly.  The number of pit types does not "
    "match.  Please adjust the data bases to match, and try again.";
inline constexpr const char* kMergePitSizeCountMessage =
    "The pit data base in the merge file, must match this data base exactly. The number of pits in %s. Please "
    "adjust the data bases to match, and try again.";
inline constexpr const char* kMergeOldPitDataBaseMessage =
    "The pit data base in the merge file, must match this data base exactly.  Please adjust the data bases to "
    "match, and try again.";
inline constexpr const char* kMergeCrossSectionMessage =
    "The overflow route data base in the merge file, must match this data base exactly. They do not match.  "
    "Please adjust the data bases to match, and try again.";
inline constexpr const char* kMergeOldVersionMessage =
    "This file was created from an earlier version of PLUVIX.  Please open the original .PVX file and recreate "
    "the merge file.  Then try again.";
inline constexpr const char* kMergeJoinCountMessage =
    "%d nodes with the same name were found.  There must be 2, and only 2, nodes with the same name.";
inline constexpr const char* kMergeUnintendedMatchesMessage = "  Check for unintended matches such as Outlet.";
// Two join nodes on one point give no scale and no direction to fit the file's part by.
inline constexpr const char* kMergeCoincidentJoinMessage =
    "The nodes %s and %s lie on the same point %s, so the network in the merge file cannot be fitted to them.  "
    "Move one of them apart, and try again.";
