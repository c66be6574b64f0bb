#pragma once
// The plan view's three menu bars: 128 for individual storms, 194 for ensembles of storms and 192 for
// the Rational Method. Each entry is a path of menu texts separated by "|" and its command id; a
// separator is the path of its menu followed by "|-" with id 0.

#include <vector>

struct MenuEntry {
    const char* path;
    int id;
};

// The menu resources of the plan view.
inline constexpr int kMainMenuResource = 128;
inline constexpr int kRationalMenuResource = 192;
inline constexpr int kEnsembleMenuResource = 194;

// The entries of a menu resource, in menu order; empty for an unknown resource.
const std::vector<MenuEntry>& MenuResource(int resource);

class CMainFrame;
class CVessaDoc;

