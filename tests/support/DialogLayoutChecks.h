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

// OK, Cancel and Help of the dialog itself (a page's own Help button is one of the page's controls).
inline bool IsButtonRowButton(QWidget* widget, QWidget* dialog)
{
    auto* button = qobject_cast<QPushButton*>(widget);
    if (!button || button->parentWidget() != dialog) return false;
    const QString text = button->text().remove('&');
    return button->objectName() == "1" || button->objectName() == "2" || text == "OK" || text == "Cancel" ||
           text == "Help";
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

// Tab visits the shown controls top to bottom (a column before the column to its right) and the
// OK / Cancel / Help row after every other control. Presses Tab in the dialog, which must be the
// active window.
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
        return {"no control has the focus (" + std::string(focus ? Describe(focus) : "none") + ", active " +
                std::string(QApplication::activeWindow() ? Describe(QApplication::activeWindow()) : "none") + ")"};
    }
    // The round starts after the OK / Cancel / Help row (or, without one, at the control a person
    // reads first: the top one, the left one of a row).
    auto last = std::find_if(cycle.rbegin(), cycle.rend(), [dialog](QWidget* w) { return IsButtonRowButton(w, dialog); });
    if (last != cycle.rend()) {
        auto next = last.base();
        std::rotate(cycle.begin(), next == cycle.end() ? cycle.begin() : next, cycle.end());
    } else {
        auto readsBefore = [dialog](QWidget* a, QWidget* b) {
            const QRect ra = RectIn(a, dialog), rb = RectIn(b, dialog);
            if (ra.bottom() < rb.center().y()) return true;
            if (rb.bottom() < ra.center().y()) return false;
            return ra.left() < rb.left();
        };
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end(), readsBefore), cycle.end());
    }
    bool inButtonRow = false;
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        QWidget* w = cycle[i];
        if (IsButtonRowButton(w, dialog)) inButtonRow = true;
        else if (inButtonRow && !qobject_cast<QPushButton*>(w))
            faults.push_back("Tab visits " + Describe(w) + " after the OK / Cancel / Help row");
        if (i > 0 && !InReadingOrder(RectIn(cycle[i - 1], dialog), RectIn(w, dialog)))
            faults.push_back("Tab goes from " + Describe(cycle[i - 1]) + " back to " + Describe(w));
    }
    return faults;
}

} // namespace dialogchecks
