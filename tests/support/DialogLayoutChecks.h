#pragma once
// Checks of how a shown dialog looks to a person: fields wide enough for what they hold, Tab in the
// order of the layout with the OK / Cancel / Help row last, and no group box left mostly empty.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace dialogchecks {

// A realistic element name of 40 characters (the longest a name may be).
inline const QString kLongName = QStringLiteral("Pit at the corner of George and King Sts");
// The widest number a number field of the program shows.
inline const QString kWidestNumber = QStringLiteral("-9999.000");

inline std::string Describe(QWidget* widget)
{
    std::string text = widget->metaObject()->className();
    text += " '" + widget->objectName().toStdString() + "'";
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text += " \"" + button->text().toStdString() + "\"";
    return text;
}

inline QRect RectIn(QWidget* widget, QWidget* dialog)
{
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

// The width in which a line edit draws its text.
inline int TextRoomOf(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Two pixels of the line edit's own on each side of the text.
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

inline int TextRoomOf(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

// The label on the left of a field, in the same row of the dialog (null when there is none).
inline QLabel* LabelBeside(QWidget* field, QWidget* dialog)
{
    const QRect at = RectIn(field, dialog);
    QLabel* best = nullptr;
    int bestGap = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        const QRect rect = RectIn(label, dialog);
        if (rect.right() > at.left() || rect.bottom() < at.top() || rect.top() > at.bottom()) continue;
        const int gap = at.left() - rect.right();
        if (!best || gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best;
}

// Every shown line edit shows its own text whole and what it is there for: a field labelled as a
// name a name of 40 characters (or as many as it takes), a field limited to fewer characters that
// many digits, any other the widest number. Every shown drop list shows each of its items whole.
inline std::vector<std::string> FieldsCutShort(QWidget* dialog)
{
    std::vector<std::string> faults;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        QString needed = kWidestNumber;
        const QLabel* label = LabelBeside(edit, dialog);
        if (label && label->text().contains("name", Qt::CaseInsensitive)) needed = kLongName;
        if (edit->maxLength() < needed.size()) needed = QString(edit->maxLength(), QChar('9'));
        const int room = TextRoomOf(edit);
        for (const QString& text : {needed, edit->text()}) {
            const int width = edit->fontMetrics().horizontalAdvance(text);
            if (width > room)
                faults.push_back(Describe(edit) + " shows " + std::to_string(room) + " of the " + std::to_string(width) +
                                 " pixels of \"" + text.toStdString() + "\"");
        }
    }
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (!combo->isVisible()) continue;
        const int room = TextRoomOf(combo);
        for (int i = 0; i < combo->count(); ++i) {
            const int width = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (width > room)
                faults.push_back(Describe(combo) + " shows " + std::to_string(room) + " of the " + std::to_string(width) +
                                 " pixels of \"" + combo->itemText(i).toStdString() + "\"");
        }
    }
    return faults;
}

// Group boxes whose controls float in them: more than two lines of text above the first control or
// between two controls one above the other. (Spare height below the last control, as when group
// boxes side by side share the height of the tallest, leaves the controls where they belong.)
inline std::vector<std::string> FloatingGroups(QWidget* dialog)
{
    std::vector<std::string> faults;
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
        if (!group->isVisible()) continue;
        std::vector<QRect> controls;
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) controls.push_back(child->geometry());
        if (controls.empty()) continue;
        std::sort(controls.begin(), controls.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        const int allowed = 2 * group->fontMetrics().height();
        int gap = controls.front().top() - group->contentsRect().top();
        int lowest = controls.front().bottom();
        for (const QRect& rect : controls) {
            gap = std::max(gap, rect.top() - lowest);
            lowest = std::max(lowest, rect.bottom());
        }
        if (gap > allowed)
            faults.push_back("the controls of group \"" + group->title().toStdString() + "\" float " + std::to_string(gap) +
                             " pixels apart");
    }
    return faults;
}

// The control Tab goes to from this one when nothing takes the key: the next in the window's focus
// chain that is shown, enabled and stops Tab.
inline QWidget* NextTabStop(QWidget* from)
{
    QWidget* window = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window) && w->isEnabled() &&
            !w->focusProxy() && w->window() == window)
            return w;
    }
    return from;
}

// The controls that Tab visits, in its order, starting from the focus the dialog opened with and
// going round once. Where a control takes the Tab key for itself (the last cell of a scrolling table
// does), the walk goes on as Tab would elsewhere.
inline std::vector<QWidget*> TabCycle(QWidget* dialog)
{
    std::vector<QWidget*> cycle;
    QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != dialog->window()) return cycle;
    cycle.push_back(first);
    for (int presses = 0; presses < 400; ++presses) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now && now != first && std::find(cycle.begin(), cycle.end(), now) != cycle.end()) {
            // The key was taken by the control (or sent the focus back into its table).
            now = NextTabStop(before);
            now->setFocus(Qt::TabFocusReason);
        }
        if (!now || now == first) break;
        if (std::find(cycle.begin(), cycle.end(), now) != cycle.end()) break;
        cycle.push_back(now);
    }
    return cycle;
}

// Whether Tab from a to b keeps to reading order: going up only into a column further right, going
// left only into a row further down.
inline bool InReadingOrder(const QRect& a, const QRect& b)
{
    const QPoint centre = b.center();
    const bool up = centre.y() < a.top(), down = centre.y() > a.bottom();
    const bool left = centre.x() < a.left(), right = centre.x() > a.right();
    if (up && !right) return false;
    if (left && !down) return false;
    return true;
}

// The dialog's row of OK and Cancel: the push buttons beside its OK button (or, without one, its
// Cancel button), left to right; or, where the buttons stand in a column, the push buttons of that
// column, top to bottom. Empty when the dialog has neither button.
inline std::vector<QWidget*> ButtonRow(QWidget* dialog, const std::vector<QWidget*>& controls)
{
    QPushButton* anchor = nullptr;
    for (const char* id : {"1", "2"})
        for (QWidget* w : controls)
            if (!anchor && w->objectName() == id && qobject_cast<QPushButton*>(w)) anchor = qobject_cast<QPushButton*>(w);
    std::vector<QWidget*> row, column;
    if (!anchor) return row;
    const QRect at = RectIn(anchor, dialog);
    for (QWidget* w : controls) {
        if (!qobject_cast<QPushButton*>(w) || w->parentWidget() != anchor->parentWidget()) continue;
        const QPoint centre = RectIn(w, dialog).center();
        if (centre.y() >= at.top() && centre.y() <= at.bottom()) row.push_back(w);
        if (centre.x() >= at.left() && centre.x() <= at.right()) column.push_back(w);
    }
    if (row.size() == 1 && column.size() > 1) {
        std::sort(column.begin(), column.end(),
                  [dialog](QWidget* a, QWidget* b) { return RectIn(a, dialog).top() < RectIn(b, dialog).top(); });
        return column;
    }
    std::sort(row.begin(), row.end(),
              [dialog](QWidget* a, QWidget* b) { return RectIn(a, dialog).left() < RectIn(b, dialog).left(); });
    return row;
}

// Tab visits the shown controls top to bottom (a column before the column to its right) and ends
// with the row of OK and Cancel. Presses Tab in the dialog, which must be the active
// window.
inline std::vector<std::string> TabOrderFaults(QWidget* dialog)
{
    std::vector<std::string> faults;
    std::vector<QWidget*> cycle = TabCycle(dialog);
    if (cycle.empty()) {
        const auto widgets = dialog->findChildren<QWidget*>();
        if (std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) {
                return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled();
            }))
            return faults;  // nothing to visit
        QWidget* focus = QApplication::focusWidget();
        return {"no control has the focus (" + std::string(focus ? Describe(focus) : "none") + ")"};
    }
    const std::vector<QWidget*> row = ButtonRow(dialog, cycle);
    std::size_t content = cycle.size();
    if (!row.empty()) {
        // A dialog with fields to fill opens on its first field, not on its buttons.
        const bool fields = !dialog->findChildren<QLineEdit*>().isEmpty() || !dialog->findChildren<QComboBox*>().isEmpty();
        if (fields && std::find(row.begin(), row.end(), cycle.front()) != row.end())
            faults.push_back("the dialog opens with the focus on " + Describe(cycle.front()));
        // The round starts after the row's last button that Tab reaches.
        auto last = std::find_first_of(cycle.rbegin(), cycle.rend(), row.begin(), row.end());
        std::rotate(cycle.begin(), last.base() == cycle.end() ? cycle.begin() : last.base(), cycle.end());
        content = cycle.size() - row.size();
        if (!std::equal(row.begin(), row.end(), cycle.begin() + static_cast<std::ptrdiff_t>(content))) {
            std::string visited;
            for (QWidget* w : cycle) visited += " " + Describe(w);
            faults.push_back("the row of OK and Cancel is not the last that Tab visits, in its order:" + visited);
        }
    } else {
        // Without such a row the round starts at the control a person reads first.
        auto readsBefore = [dialog](QWidget* a, QWidget* b) {
            const QRect ra = RectIn(a, dialog), rb = RectIn(b, dialog);
            if (ra.bottom() < rb.center().y()) return true;
            if (rb.bottom() < ra.center().y()) return false;
            return ra.left() < rb.left();
        };
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end(), readsBefore), cycle.end());
    }
    for (std::size_t i = 1; i < content; ++i)
        if (!InReadingOrder(RectIn(cycle[i - 1], dialog), RectIn(cycle[i], dialog)))
            faults.push_back("Tab goes from " + Describe(cycle[i - 1]) + " back to " + Describe(cycle[i]));
    return faults;
}

} // namespace dialogchecks
