#pragma once
// The "Add a Long Section" dialog: the names of the two end nodes of a route. It accepts them only
// when both name nodes of the network and a route runs from the first down to the second (the
// checks and messages are CAddLongSectionData::AcceptNames); the callers (the DXF long-section
// workflow, the animation) run it by name through the dialog service ("CAddLongSection").

#include "view/LongSection.h"

#include <QDialog>

class shapelist;

class CAddLongSection : public QDialog {
    Q_OBJECT

public:
    // Shows the data's names; the data's caption, when not empty, is the dialog's title. OK checks
    // against the network and writes the names back to the data.
    CAddLongSection(CAddLongSectionData& data, const shapelist& network, QWidget* parent = nullptr);
    void accept() override;

private:
    CAddLongSectionData& m_Data;
    const shapelist& m_Network;
};

// Makes the dialog available to the model under its class name.
void RegisterAddLongSectionDialog();
