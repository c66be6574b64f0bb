#pragma once
// "Find a System Component": the label of the element that Edit / Find scrolls to. The view runs it
// by name through the dialog service ("CFindDlg").

#include "platform/Services.h"

#include <QDialog>

#include <string>

class QLineEdit;

// What the Find dialog exchanges: the typed label (control 143), empty at first.
class CFindData : public CDialogData {
public:
    std::string m_Label;
};

class CFindDlg : public QDialog {
    Q_OBJECT

public:
    explicit CFindDlg(const std::string& label, QWidget* parent = nullptr);
    std::string Label() const;

private:
    QLineEdit* m_Label = nullptr;
};

// Makes the dialog available to the view.
void RegisterFindDialog();
