#pragma once
// "Customise GIS Files": the suffix of the result columns of a GIS export and the choice between
// new files and adding the results to the existing files.

#include <QDialog>

#include <string>

class CCustomiseGISResultNames : public QDialog {
    Q_OBJECT

public:
    explicit CCustomiseGISResultNames(QWidget* parent = nullptr);
    // Shows the members; with choice 0 "Add results to existing files" is disabled.
    void OnInitDialog();
    int DoModal();

    std::string m_Suffix;  // control 102, at most 5 characters
    int m_Choice = 0;      // 0 new files (131), 1 add results to existing files (132)

    // OK: a suffix with a blank is refused and the dialog stays open.
    void accept() override;
};

// Makes the dialog available to the GIS exports.
void RegisterCustomiseGISResultNamesDialog();
