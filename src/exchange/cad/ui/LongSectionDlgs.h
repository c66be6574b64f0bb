#pragma once
// The windows of the DXF long-section export: "Export DXF Long Section - Step 1"
// (CLongSectionDlg1), "Customise Long Section Drawing" (CLongSectionDlg2a) and
// "Long Section Drawing - Preview" (CDxfPreview).

#include "exchange/cad/LongSectionExport.h"

#include <QDialog>
#include <QWidget>

class QListWidget;
class QPushButton;

class CLongSectionDlg1 : public QDialog {
public:
    explicit CLongSectionDlg1(CLongSectionDlg1Data& data, QWidget* parent = nullptr);

private:
    void UpdateButtons();
    CLongSectionDlg1Data& m_Data;
    QListWidget* m_List = nullptr;
};

class CLongSectionDlg2a : public QDialog {
public:
    explicit CLongSectionDlg2a(CLongSectionDlg2aData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CLongSectionDlg2aData& m_Data;
    CLongSectionDlg2aData m_Opened;
};

// The owner-drawn drawing area ("Graph goes here") of the preview.
class CDxfPreviewArea : public QWidget {
public:
    CDxfPreviewArea(CDxfPreviewData& data, QWidget* parent);
    // Set when the last drawing failed.
    bool Failed() const { return m_Failed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDxfPreviewData& m_Data;
    bool m_Failed = false;
};

class CDxfPreview : public QDialog {
public:
    explicit CDxfPreview(CDxfPreviewData& data, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Print();
    CDxfPreviewData& m_Data;
    CDxfPreviewArea* m_Area = nullptr;
};

// Registers the three dialogs with the dialog service.
void RegisterLongSectionDialogs();
