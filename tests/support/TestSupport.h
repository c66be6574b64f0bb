#pragma once
// Small helpers shared by the test executables.

#include <cstdio>
#include <functional>
#include <string>

// The state of a freshly started program with a new project: every project-wide global at its
// default (no marker files), the newest project-file version being read, no results of a run and no
// aborted load.
void StartFreshProject();

// Ensembles of storms for the major storms, each ensemble's median storm the result: two ensembles of
// the 1 % AEP in the burst storm list ("Burst 1-1" to "Burst 2-4"), each of four constant bursts in
// 5-minute periods: 10 minutes at 40, 70, 100 and 130 mm/h and 15 minutes at 30, 60, 90 and
// 120 mm/h.
void UseTwoBurstEnsembles();

// Folder of the small fixture files (tests/data).
std::string TestDataPath(const std::string& name);

// What the writer puts into a temporary file, read back whole.
std::string CaptureFileText(const std::function<void(std::FILE*)>& write);

// Folder under the build tree where tests leave files for a person to look at (screenshots, outputs).
// Created on first use.
std::string TestOutputDir();

// A fresh empty folder under the system's temporary folder, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
