#pragma once
// The survey data dialog (CSurveyDataDlg): the chainages of a pipe's two ends, the ground levels
// surveyed along it and the services that cross it, in two scrolling tables, with paste and copy of
// the ground levels.

#include "app/ui/EditBoxTable.h"
#include "platform/Services.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class CPipe;

// What the survey dialog shows and returns: the tables' texts, row by row.
class CSurveyDataDlgData : public CDialogData {
public:
    const CPipe* m_Pipe = nullptr;   // for its name and its end nodes' names
    float m_UpstreamChainage = 0.0f;
    float m_DownstreamChainage = 0.0f;
    // The ground table: at least 99 rows; the first m_GroundCount hold the survey points.
    std::vector<std::string> m_GroundChainages;
    std::vector<std::string> m_GroundLevels;
    int m_GroundCount = 0;
    // The services table, the same way.
    std::vector<std::string> m_ServiceChainages;
    std::vector<std::string> m_ServiceLevels;
    std::vector<std::string> m_ServiceHeights;
    int m_ServiceCount = 0;
    int m_Changed = 0;
};

class CSurveyDataDlg : public QDialog {
    Q_OBJECT

public:
    CSurveyDataDlg(CSurveyDataDlgData& data, QWidget* parent = nullptr);
    void accept() override;

    void OnCopy();
    void OnPasteData();
    void OnHelp();

private:
    CSurveyDataDlgData& m_Data;
    CEditBoxTable m_Ground;
    CEditBoxTable m_Services;
};

// Makes the dialog available to the pipe dialog.
void RegisterSurveyDataDialog();
