/*
 * Edits the records of the old pit types in place, one at a time, with no working copy and no way
 * to cancel. m_Position is the index of the shown record, -1 for none, and m_Current points to
 * that record. Choosing another record, adding one and closing first go through StoreCurrent,
 * which keeps the user on the record while its values are refused. Adding is a mode of its own:
 * the first OK names the new record and ends the mode, and a further OK closes the dialog.
 */
#include "structures/ui/PitDataBase.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QLabel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Must stay in the same order as the pointers in Coefficient, since one index serves both. Entries
// 0 to 2 are the sag values, 3 to 6 the on-grade ones.
constexpr int kCoefficientIds[7] = {CPitDataBase::kIdVcap1, CPitDataBase::kIdVcap2, CPitDataBase::kIdVcap3,
                                    CPitDataBase::kIdCap1,  CPitDataBase::kIdCap2,  CPitDataBase::kIdCap3,
                                    CPitDataBase::kIdCap4};

float* Coefficient(CPitSize& size, int i)
{
    // Gives the address inside the record, so callers both read and write through it; i must lie
    // in 0 to 6.
    float* values[7] = {&size.m_VCAP1, &size.m_VCAP2, &size.m_VCAP3, &size.m_CAP1, &size.m_CAP2, &size.m_CAP3, &size.m_CAP4};
    return values[i];
}

std::vector<std::unique_ptr<CPitSize>>& Types(COldPitDataBaseData& data)
{
    // Returned by reference: additions and deletions act directly on the caller's list, or on the
    // global one if the caller names none.
    return data.m_OldPitTypes ? *data.m_OldPitTypes : g_OldPitTypeList;
}

} // namespace

CPitDataBase::CPitDataBase(COldPitDataBaseData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitDataBase");
    setWindowTitle("Pit Data Base");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(NewDropList(this, kIdTypes), 0, 0, 1, 2);
    top->addWidget(NewLabel(this, "New name", kIdNewNameLabel), 1, 0);
    top->addWidget(NewEdit(this, kIdNewName), 1, 1);
    layout->addLayout(top);
    QGroupBox* sag = NewGroup(this, "Inlet Data for Sag Pits");
    auto* sagGrid = new QGridLayout(sag);
    const char* sagLabels[3] = {"VCAP1", "VCAP2", "VCAP3"};
    for (int i = 0; i < 3; ++i) AddLabelledEdit(sagGrid, i, sagLabels[i], kCoefficientIds[i]);
    sagGrid->addWidget(NewLabel(sag, "Inlet Capacity (cu.m/s) = VCAP1  +  VCAP2 x V ^ VCAP3"), 3, 0, 1, 2);
    sagGrid->addWidget(NewLabel(sag, "where V is ponded volume (cu.m)"), 4, 0, 1, 2);
    layout->addWidget(sag);
    QGroupBox* onGrade = NewGroup(this, "Inlet Data for On-Grade Pits");
    auto* gradeGrid = new QGridLayout(onGrade);
    const char* gradeLabels[4] = {"CAP1", "CAP2", "CAP3", "CAP4"};
    for (int i = 0; i < 4; ++i) AddLabelledEdit(gradeGrid, i, gradeLabels[i], kCoefficientIds[3 + i]);
    // For example, CAP1 = 0, CAP2 = 0.5, CAP3 = 0.05 and CAP4 = 0.5 at Q = 0.04 give 0.02 + 0.01 =
    // 0.03.
    gradeGrid->addWidget(NewLabel(onGrade, "Inlet Capacity = CAP1  +  CAP2 x Q  +  CAP3 x Q ^ CAP4"), 4, 0, 1, 2);
    gradeGrid->addWidget(NewLabel(onGrade, "where Q is approach flow (cu.m/s)"), 5, 0, 1, 2);
    layout->addWidget(onGrade);
    layout->addWidget(NewLabel(this, "Comments on this pit"));
    layout->addWidget(NewMultiEdit(this, kIdComments));
    auto* buttons = new QHBoxLayout;
    QPushButton* add = NewButton(this, "Add a Pit", kIdAdd);
    QPushButton* remove = NewButton(this, "Delete Pit", kIdDelete);
    QPushButton* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    for (QPushButton* button : {add, remove, ok}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &CPitDataBase::OnAddPit);
    connect(remove, &QPushButton::clicked, this, &CPitDataBase::OnDeletePit);
    connect(ok, &QPushButton::clicked, this, &CPitDataBase::accept);
    // activated reports the user's choices only, so moving the list from code does not lead back
    // into OnTypeChosen.
    connect(qobject_cast<QComboBox*>(DialogItem(this, kIdTypes)), QOverload<int>::of(&QComboBox::activated), this,
            [this](int position) { OnTypeChosen(position); });
    ArrangeDialog(this);
}

void CPitDataBase::FillList()
{
    auto* list = qobject_cast<QComboBox*>(DialogItem(this, kIdTypes));
    const QSignalBlocker block(list);
    list->clear();
    // A null record gets a blank entry, which keeps list rows and record indexes equal.
    for (const auto& type : Types(m_Data)) list->addItem(QString::fromStdString(type ? type->m_Name : std::string()));
    list->setCurrentIndex(m_Position);
}

void CPitDataBase::Load(int position)
{
    auto& types = Types(m_Data);
    // A position outside the list becomes -1, which clears the boxes and leaves no current record.
    m_Position = position >= 0 && position < static_cast<int>(types.size()) ? position : -1;
    m_Current = m_Position >= 0 ? types[static_cast<std::size_t>(m_Position)].get() : nullptr;
    for (int i = 0; i < 7; ++i)
        SetItemText(this, kCoefficientIds[i], m_Current ? Format("%g", static_cast<double>(*Coefficient(*m_Current, i))) : "");
    SetItemText(this, kIdComments, m_Current ? m_Current->m_Comment : std::string());
    auto* list = qobject_cast<QComboBox*>(DialogItem(this, kIdTypes));
    const QSignalBlocker block(list);
    list->setCurrentIndex(m_Position);
}

void CPitDataBase::ShowAdding(bool adding)
{
    m_Adding = adding ? 1 : 0;
    ShowItem(this, kIdNewName, adding);
    ShowItem(this, kIdNewNameLabel, adding);
    // With Add and Delete hidden, a second record cannot be started, nor the new one deleted,
    // before it has its name.
    ShowItem(this, kIdAdd, !adding);
    ShowItem(this, kIdDelete, !adding);
}

void CPitDataBase::OnInitDialog()
{
    m_Position = Types(m_Data).empty() ? -1 : 0;
    FillList();
    Load(m_Position);
    // Deleting is offered only while the shape list has no head element.
    EnableItem(this, kIdDelete, !(g_ShapeList && g_ShapeList->GetHead()));
    ShowAdding(false);
}

int CPitDataBase::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPitDataBase::StoreCurrent()
{
    // With no record there is nothing to refuse, so the callers may go on.
    if (!m_Current) return true;
    // The checks come before the first write, so a refused entry leaves the record unchanged as a
    // whole.
    for (const int id : kCoefficientIds)
        if (!CheckItemIsNumber(this, id)) return false;
    float values[7];
    bool allZero = true;
    for (int i = 0; i < 7; ++i) {
        values[i] = static_cast<float>(TextToDouble(GetItemText(this, kCoefficientIds[i])));
        if (values[i] != 0.0f) allZero = false;
    }
    if (allZero) {
        AfxMessageBox("Please enter some non zero values for this grate.");
        return false;
    }
    for (int i = 0; i < 7; ++i) *Coefficient(*m_Current, i) = values[i];
    m_Current->m_Comment = GetItemText(this, kIdComments);
    return true;
}

void CPitDataBase::OnTypeChosen(int position)
{
    if (m_Adding) return;
    // Choosing the same record again must not reload it, or the typed values would be lost.
    if (position == m_Position) return;
    if (!StoreCurrent()) {
        // The record stays current with the values as typed.
        auto* list = qobject_cast<QComboBox*>(DialogItem(this, kIdTypes));
        const QSignalBlocker block(list);
        // The list has already moved to the new choice and is put back to match the boxes.
        list->setCurrentIndex(m_Position);
        return;
    }
    Load(position);
}

void CPitDataBase::OnAddPit()
{
    if (!StoreCurrent()) return;
    auto& types = Types(m_Data);
    types.push_back(std::make_unique<CPitSize>());
    // The vector holds pointers, so this address stays good when the list grows. With three
    // records before, the new one is at position 3.
    m_Current = types.back().get();
    m_Position = static_cast<int>(types.size()) - 1;
    for (int id : kCoefficientIds) SetItemText(this, id, "");
    SetItemText(this, kIdComments, "");
    // The new record has no entry in the list until accept fills it again.
    qobject_cast<QComboBox*>(DialogItem(this, kIdTypes))->setCurrentIndex(-1);
    SetItemText(this, kIdNewName, "");
    ShowAdding(true);
    FocusItem(this, kIdNewName);
}

void CPitDataBase::OnDeletePit()
{
    auto& types = Types(m_Data);
    if (m_Position < 0 || m_Position >= static_cast<int>(types.size())) return;
    // Destroys the record m_Current points to. Nothing may use that pointer until Load below sets
    // it again; the typed values are dropped with the record.
    types.erase(types.begin() + m_Position);
    m_Position = types.empty() ? -1 : 0;
    FillList();
    Load(m_Position);
}

void CPitDataBase::accept()
{
    // For a new record this stores the coefficients before the name; if they are refused, the
    // adding mode goes on.
    if (!StoreCurrent()) return;
    if (m_Adding) {
        if (m_Current) m_Current->m_Name = GetItemText(this, kIdNewName);
        FillList();
        Load(m_Position);
        ShowAdding(false);
        EnableItem(this, kIdDelete, !(g_ShapeList && g_ShapeList->GetHead()));
        return;
    }
    QDialog::accept();
}

// Escape and the window's close button end up here, so they store and check just as OK does.
void CPitDataBase::reject() { accept(); }
