#pragma once
// What the element dialogs of the pipes and channels do around an edit.

class CPluvixView;
class cadshape;

// Records a data-change step for the element in the view's undo history before its data change.
// Nothing without a view.
void RecordDataChangeStep(CPluvixView* view, cadshape& element);

// The copies that a dialog works on, and the copies made for what it shows, are not elements of the
// project: while this object lives they may be made, and when it goes the element id counter is
// put back, so that a cancelled dialog leaves the project as it was. No element made in the scope
// may outlive it.
class CTemporaryElementIds {
public:
    CTemporaryElementIds();
    ~CTemporaryElementIds();
    CTemporaryElementIds(const CTemporaryElementIds&) = delete;
    CTemporaryElementIds& operator=(const CTemporaryElementIds&) = delete;

private:
    int m_SavedNextId;
};
