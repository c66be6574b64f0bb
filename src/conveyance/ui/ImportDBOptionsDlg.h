#pragma once
// "Import PLUVIX Data Base File (DB1)" (CImportDBOptionsDlg): how each data base of the file joins
// the project's: appended, replacing the project's (not offered while the drawing holds elements)
// or ignored.

#include "app/VessaDoc.h"
#include "conveyance/DataBaseEditing.h"

#include <QDialog>

class QButtonGroup;

class CImportDBOptionsDlg : public QDialog {
    Q_OBJECT

public:
    CImportDBOptionsDlg(CImportDBOptionsData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CImportDBOptionsData& m_Data;
    QButtonGroup* m_Groups[3] = {};
};

// "Select Default Data Base for New Projects" (CSelectDefaultDataBase): the database files of the
// program folder, one of which becomes the default data base.
class QComboBox;

class CSelectDefaultDataBase : public QDialog {
    Q_OBJECT

public:
    CSelectDefaultDataBase(CSelectDefaultDataBaseData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CSelectDefaultDataBaseData& m_Data;
    QComboBox* m_Files = nullptr;
    bool m_OldFileFound = false;   // a "PLUVIX_OLD.db1" was found (and is not listed)
};

// Makes both dialogs available.
void RegisterDataBaseFileDialogs();
