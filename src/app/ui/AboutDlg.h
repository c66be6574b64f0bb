#pragma once
// Help / About PLUVIX: the program's version and build date.

#include <QDialog>

#include <string>

// "PLUVIX Version 2020.061 (64 bit) - 22 Dec 2020"
std::string AboutVersionText();

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
