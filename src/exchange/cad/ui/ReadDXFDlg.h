#pragma once
// "Import Pipes and Pits from DXF File": the layers of the pipes, the pits and (optionally) the
// background of a DXF network import.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

class CReadDXFDlg : public QDialog {
    Q_OBJECT

public:
    explicit CReadDXFDlg(QWidget* parent = nullptr);
    // Fills the three sorted lists with the layer names.
    void OnInitDialog(const std::vector<std::string>& layerNames);
    int DoModal(const std::vector<std::string>& layerNames);

    std::string m_PipeLayer;        // list 199
    std::string m_PitLayer;         // list 105
    std::string m_BackgroundLayer;  // list 202, may stay empty

    // OK: a pipe layer and a pit layer must be chosen; the dialog stays open otherwise.
    void accept() override;

private:
    QComboBox* m_PipeList = nullptr;
    QComboBox* m_PitList = nullptr;
    QComboBox* m_BackgroundList = nullptr;
};

// Makes the dialog available to File / Import / DXF File....
void RegisterReadDXFDialog();
