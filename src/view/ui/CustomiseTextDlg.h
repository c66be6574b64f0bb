#pragma once
// "Customise Drawing Text ": what each family of elements shows as its label on the plan, and the
// "Hide zero flows" choice. The view runs it by name through the dialog service ("CCustomiseTextDlg").

#include "platform/Services.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;

// What the dialog exchanges: the index of the chosen button of each group, in the dialog's order of
// groups, and the check box.
class CCustomiseTextData : public CDialogData {
public:
    int m_PipeLabel = 1;          // group 1152
    int m_NodeLabel = 1;          // group 1158
    int m_IrregularLabel = 1;     // group 1165
    int m_ChannelLabel = 1;       // group 1160 (prismatic channels)
    int m_CatchmentLabel = 1;     // group 1169
    int m_OverflowRouteLabel = 1; // group 1179
    int m_HideZeroFlows = 0;      // check box 1175
};

class CCustomiseTextDlg : public QDialog {
    Q_OBJECT

public:
    explicit CCustomiseTextDlg(const CCustomiseTextData& data, QWidget* parent = nullptr);
    // The choices as the dialog shows them.
    CCustomiseTextData Values() const;

private:
    // A group of radio buttons: the group box is named by the group's first control, each button
    // "<first control>_<index>"; screenOrder lists the indices top to bottom.
    QButtonGroup* AddGroup(class QBoxLayout* layout, const char* caption, int firstControl, const std::vector<const char*>& texts,
                           const std::vector<int>& screenOrder, int chosen);

    QButtonGroup* m_Pipes = nullptr;
    QButtonGroup* m_Nodes = nullptr;
    QButtonGroup* m_Irregular = nullptr;
    QButtonGroup* m_Channels = nullptr;
    QButtonGroup* m_Catchments = nullptr;
    QButtonGroup* m_Routes = nullptr;
    QCheckBox* m_HideZeroFlows = nullptr;
    CCustomiseTextData m_Initial;  // a group without a chosen button keeps its value
};

// Makes the dialog available to the view.
void RegisterCustomiseTextDialog();
