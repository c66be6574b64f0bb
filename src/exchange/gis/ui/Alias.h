#pragma once
// The type alias dialog: asks which pipe type or pit family of the data base stands in for an
// imported name the data base does not hold.

#include <QDialog>

#include <string>

class QComboBox;

class CAlias : public QDialog {
    Q_OBJECT

public:
    explicit CAlias(QWidget* parent = nullptr);
    // Caption from the title; list 288 filled with the pipe types (title holding "pipe") or the pit
    // families, in data-base order.
    void OnInitDialog();
    int DoModal();

    std::string m_Title;
    int m_Choice = -1;  // index in the list; -1 for none

    // OK: refuses no choice, and a type or family that already stands in for another imported name.
    void accept() override;

private:
    bool ListsPipeTypes() const { return m_Title.find("pipe") != std::string::npos; }
    QComboBox* m_List;
};

// Makes the dialog available to the import builders.
void RegisterAliasDialog();
