#pragma once
// The pipe data base editor: CPipeDataBaseDlg (the types and the sizes of the selected type, with
// their buttons) and the dialogs of one type (CPipeTypeDlg), one circular size (CPipeDataDlg) and one
// rectangular size (CRectPipeDataDlg). The editor changes g_PipeTypeList at once; after the first
// change its Cancel button is hidden and the changes stand however it is closed. The three record
// dialogs are run by name through the dialog service and exchange the data classes below.

#include "conveyance/DataBaseEditing.h"

#include <QDialog>

#include <string>

class CPipeType;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// "CPipeTypeDlg": the texts as typed; shape 0 circular, 1 rectangular.
class CPipeTypeDlgData : public CDialogData {
public:
    std::string m_Name;
    std::string m_MinCover;   // mm
    std::string m_k;          // mm
    std::string m_n;
    int m_Shape = 0;
    int m_HasSizes = 0;       // the shape cannot change
    int m_Changed = 0;
};

// "CPipeDataDlg" (circular sizes) and "CRectPipeDataDlg" (rectangular sizes); the texts as typed.
class CPipeDataDlgData : public CDialogData {
public:
    std::string m_NominalSize;       // circular: mm
    std::string m_InternalDiameter;  // circular: mm
    std::string m_Width;             // rectangular: mm
    std::string m_Height;            // rectangular: mm
    std::string m_WallThickness;     // mm
    std::string m_MinSlope;          // %
    std::string m_TrenchWidth;       // mm
    int m_NotForDesign = 0;          // "Not available for selection in Design runs"
    int m_Changed = 0;
};

class CPipeDataBaseDlg : public QDialog {
    Q_OBJECT

public:
    CPipeDataBaseDlg(CPipeDataBaseDlgData& data, QWidget* parent = nullptr);

    void OnAddType();
    void OnTypeProperties();
    void OnRemoveType();
    void OnAddSize();
    void OnSizeProperties();
    void OnRemoveSize();
    void OnHelp();
    int SelectedType() const { return m_SelectedType; }

private:
    // Step 1 (opening and after a type was added, changed or removed) and step 2 of the editor.
    void FillLists();
    void RefreshSizeList();
    void MarkChanged();
    CPipeType* CurrentType() const;

    CPipeDataBaseDlgData& m_Data;
    int m_SelectedType = 0;
    QListWidget* m_Types = nullptr;
    QListWidget* m_Sizes = nullptr;
    QLabel* m_SizeLabel = nullptr;
    QPushButton* m_Cancel = nullptr;
};

class CPipeTypeDlg : public QDialog {
    Q_OBJECT

public:
    CPipeTypeDlg(CPipeTypeDlgData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CPipeTypeDlgData& m_Data;
    CPipeTypeDlgData m_Opening;
    QButtonGroup* m_Shape = nullptr;
};

class CPipeDataDlg : public QDialog {
    Q_OBJECT

public:
    // rectangular: the CRectPipeDataDlg layout (width and height, no design check box).
    CPipeDataDlg(CPipeDataDlgData& data, bool rectangular, QWidget* parent = nullptr);
    void accept() override;

private:
    CPipeDataDlgData& m_Data;
    bool m_Rectangular;
    QCheckBox* m_NotForDesign = nullptr;
};

// Makes the four dialogs available.
void RegisterPipeDataBaseDialogs();
