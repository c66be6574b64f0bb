#include "app/ui/DialogLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <class W> W* Named(W* widget, int id)
{
    if (id != 0) widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

QLineEdit* NewEdit(QWidget* parent, int id) { return Named(new QLineEdit(parent), id); }

QPlainTextEdit* NewMultiEdit(QWidget* parent, int id)
{
    auto* edit = Named(new QPlainTextEdit(parent), id);
    edit->setTabChangesFocus(true);
    edit->setMinimumHeight(60);
    return edit;
}

QLabel* NewLabel(QWidget* parent, const QString& text, int id)
{
    auto* label = Named(new QLabel(text, parent), id);
    label->setWordWrap(text.size() > 60);
    return label;
}

QPushButton* NewButton(QWidget* parent, const QString& text, int id)
{
    auto* button = Named(new QPushButton(text, parent), id);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* NewCheck(QWidget* parent, const QString& text, int id) { return Named(new QCheckBox(text, parent), id); }

QGroupBox* NewGroup(QWidget* parent, const QString& title, int id) { return Named(new QGroupBox(title, parent), id); }

QComboBox* NewDropList(QWidget* parent, int id) { return Named(new QComboBox(parent), id); }

QButtonGroup* NewRadioGroup(QWidget* parent, std::initializer_list<std::pair<QString, int>> buttons, QBoxLayout* layout)
{
    auto* group = new QButtonGroup(parent);
    int index = 0;
    for (const auto& [text, id] : buttons) {
        auto* radio = Named(new QRadioButton(text, parent), id);
        group->addButton(radio, index++);
        if (layout) layout->addWidget(radio);
    }
    return group;
}

QRadioButton* RadioOf(QButtonGroup* group, int index) { return qobject_cast<QRadioButton*>(group->button(index)); }

QLineEdit* AddLabelledEdit(QGridLayout* grid, int row, const QString& label, int editId, int labelId)
{
    QWidget* parent = grid->parentWidget();
    grid->addWidget(NewLabel(parent, label, labelId), row, 0);
    QLineEdit* edit = NewEdit(parent, editId);
    grid->addWidget(edit, row, 1);
    return edit;
}

QBoxLayout* NewOkCancelRow(QDialog* dialog, int helpId, const QString& helpText, std::function<void()> onHelp)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = NewButton(dialog, "OK", 1);
    ok->setDefault(true);
    QPushButton* cancel = NewButton(dialog, "Cancel", 2);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    if (helpId != 0) {
        QPushButton* help = NewButton(dialog, helpText, helpId);
        if (onHelp) QObject::connect(help, &QPushButton::clicked, dialog, onHelp);
        row->addWidget(help);
    }
    return row;
}
