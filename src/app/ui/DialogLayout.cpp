#include "app/ui/DialogLayout.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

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

// ---------------------------------------------------------------------------------------------
// Fields as wide as what they hold

namespace {

// Marks a field sized on its own, which the finishing step then leaves alone.
const char* const kFittedProperty = "pluvixFittedText";

// The least width of a line edit that shows the text whole: the text, the edit's own margins and
// the frame the style draws around it.
int LineEditWidthFor(QLineEdit* edit, const QString& text)
{
    const QMargins margins = edit->textMargins();
    // The line edit keeps 2 pixels on each side of its text, and one for the cursor.
    const int inner = edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QSize size =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->fontMetrics().height()), edit);
    const QMargins widget = edit->contentsMargins();
    return size.width() + widget.left() + widget.right();
}

// The least width of a drop list that shows the text whole beside its arrow.
int ComboWidthFor(QComboBox* combo, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QSize size = combo->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(combo->fontMetrics().horizontalAdvance(text), combo->fontMetrics().height()),
        combo);
    return size.width();
}

void SetLeastWidth(QWidget* field, int width)
{
    if (field->minimumWidth() < width) field->setMinimumWidth(width);
}

void FitUnfittedField(QWidget* field)
{
    if (field->property(kFittedProperty).isValid()) return;
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // A line edit whose text is limited to a few characters shows that many; any other holds a
        // number (texts such as names are sized by their dialogs).
        constexpr int kUnlimited = 32767;
        const QString text = edit->maxLength() < kUnlimited ? QString(edit->maxLength(), QChar('0')) : WidestNumberText();
        SetLeastWidth(edit, LineEditWidthFor(edit, text));
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // The drop list's least size follows its items whenever they change.
        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
}

} // namespace

QString WidestNumberText() { return QStringLiteral("-9999.000"); }

void FitFieldToText(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        SetLeastWidth(edit, LineEditWidthFor(edit, text));
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        SetLeastWidth(combo, ComboWidthFor(combo, text));
        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    } else {
        return;
    }
    field->setProperty(kFittedProperty, text);
}

// A digit is wider than the average letter of ordinary text, so a text of that many digits stands
// for a typed name or text of that length.
void FitFieldToLength(QWidget* field, int characters) { FitFieldToText(field, QString(characters, QChar('0'))); }

// ---------------------------------------------------------------------------------------------
// The order of Tab

namespace {

// Widgets that hold other controls and take no part in Tab themselves (a checkable group box does:
// it is visited before its controls).
bool IsContainer(QWidget* widget)
{
    if (qobject_cast<QGroupBox*>(widget) || qobject_cast<QTabWidget*>(widget) ||
        qobject_cast<QStackedWidget*>(widget) || qobject_cast<QDialogButtonBox*>(widget))
        return true;
    if (qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QAbstractButton*>(widget))
        return false;
    return widget->layout() != nullptr;
}

bool TakesFocus(QWidget* widget) { return widget->focusPolicy() != Qt::NoFocus && !widget->isWindow(); }

struct LayoutOrder {
    QList<QWidget*> controls;
    // The layout that holds each control directly.
    QHash<QWidget*, QLayout*> holder;
};

void VisitWidget(QWidget* widget, QLayout* holder, LayoutOrder& order);

// The items of a layout in reading order.
QList<QLayoutItem*> ItemsInOrder(QLayout* layout)
{
    QList<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Placed {
            int row, column;
            QLayoutItem* item;
        };
        std::vector<Placed> placed;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            placed.push_back({row, column, grid->itemAt(i)});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Placed& p : placed) items.append(p.item);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(row, role)) items.append(item);
        }
    } else {
        for (int i = 0; i < layout->count(); ++i) items.append(layout->itemAt(i));
        if (auto* box = qobject_cast<QBoxLayout*>(layout);
            box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
            std::reverse(items.begin(), items.end());
    }
    return items;
}

void VisitLayout(QLayout* layout, LayoutOrder& order)
{
    for (QLayoutItem* item : ItemsInOrder(layout)) {
        if (QWidget* widget = item->widget())
            VisitWidget(widget, layout, order);
        else if (QLayout* inner = item->layout())
            VisitLayout(inner, order);
    }
}

void VisitWidget(QWidget* widget, QLayout* holder, LayoutOrder& order)
{
    if (widget->isWindow() || order.controls.contains(widget)) return;
    if (!IsContainer(widget)) {
        if (TakesFocus(widget)) {
            order.controls.append(widget);
            order.holder.insert(widget, holder);
        }
        return;
    }
    if (TakesFocus(widget) && !widget->focusProxy()) order.controls.append(widget);
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // The tabs first, then each page.
        if (QWidget* bar = tabs->tabBar(); bar && TakesFocus(bar)) order.controls.append(bar);
        for (int i = 0; i < tabs->count(); ++i) VisitWidget(tabs->widget(i), nullptr, order);
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
        for (int i = 0; i < stack->count(); ++i) VisitWidget(stack->widget(i), nullptr, order);
        return;
    }
    if (auto* box = qobject_cast<QDialogButtonBox*>(widget)) {
        for (QAbstractButton* button : box->buttons()) {
            if (TakesFocus(button) && !order.controls.contains(button)) {
                order.controls.append(button);
                order.holder.insert(button, box->layout());
            }
        }
        return;
    }
    if (QLayout* layout = widget->layout()) VisitLayout(layout, order);
}

// The push buttons of the row that holds OK (or Cancel), in their order in the row.
QList<QWidget*> ButtonRow(QWidget* dialog, const LayoutOrder& order)
{
    QWidget* anchor = nullptr;
    for (const char* id : {"1", "2"}) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>(id)) {
            if (order.holder.contains(button)) {
                anchor = button;
                break;
            }
        }
        if (anchor) break;
    }
    QList<QWidget*> row;
    if (!anchor) {
        // A standard button box without identifiers is a button row too.
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QWidget* control : order.controls)
                if (box->isAncestorOf(control)) row.append(control);
        }
        return row;
    }
    QLayout* holder = order.holder.value(anchor);
    for (QWidget* control : order.controls)
        if (order.holder.value(control) == holder && qobject_cast<QPushButton*>(control)) row.append(control);
    return row;
}

// Whether the widget lies inside one of the controls (the parts of a compound control).
bool InsideControl(QWidget* widget, QWidget* dialog, const QList<QWidget*>& controls)
{
    for (QWidget* parent = widget->parentWidget(); parent && parent != dialog; parent = parent->parentWidget())
        if (controls.contains(parent) && !IsContainer(parent)) return true;
    return false;
}

} // namespace

QList<QWidget*> ControlsInLayoutOrder(QWidget* dialog)
{
    LayoutOrder order;
    if (QLayout* layout = dialog->layout()) VisitLayout(layout, order);
    const QList<QWidget*> buttons = ButtonRow(dialog, order);
    QList<QWidget*> controls;
    for (QWidget* control : order.controls)
        if (!buttons.contains(control)) controls.append(control);
    // Controls outside every layout keep their place in the present chain, before the buttons.
    QList<QWidget*> loose;
    for (QWidget* widget = dialog->nextInFocusChain(); widget && widget != dialog; widget = widget->nextInFocusChain()) {
        if (widget->window() != dialog->window() || !dialog->isAncestorOf(widget) || !TakesFocus(widget)) continue;
        if (order.controls.contains(widget) || loose.contains(widget) || InsideControl(widget, dialog, order.controls))
            continue;
        if (widget->focusProxy()) continue;
        loose.append(widget);
    }
    return controls + loose + buttons;
}

void ArrangeDialog(QWidget* dialog)
{
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        // The line edit inside an editable drop list or a spin box is sized by its owner.
        if (qobject_cast<QComboBox*>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            continue;
        FitUnfittedField(edit);
    }
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) FitUnfittedField(combo);

    const QList<QWidget*> controls = ControlsInLayoutOrder(dialog);
    for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}
