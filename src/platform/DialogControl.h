#pragma once
// The edit control of a dialog to which a check moves the focus when it refuses a value. The Qt
// dialogs adapt their widgets to it; a null control makes a check silent.

class CDialogControl {
public:
    virtual ~CDialogControl() = default;
    virtual void SetFocus() = 0;
};
