#pragma once
// The edit control of a dialog as the model's entry checks see it: a check that refuses a value moves
// the keyboard focus to the control that holds it. The dialogs adapt their widgets to this interface;
// a check given no control is silent.

class CDialogControl {
public:
    virtual ~CDialogControl() = default;
    virtual void SetFocus() = 0;
};
