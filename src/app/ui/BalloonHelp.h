#pragma once
// A balloon tool-tip: a small framed window with a bold title over a text, its corner at a point of
// its parent window. The plan view shows an element's data in one while the pointer rests on it.

#include "platform/Geometry.h"

#include <QFrame>

#include <string>

class QLabel;
class QTimer;

class CBalloonHelp : public QFrame {
    Q_OBJECT

public:
    CBalloonHelp();
    ~CBalloonHelp() override;

    // Shows the balloon in the parent with its top-left corner at the anchor (the parent's client
    // coordinates), moved left or up when it would leave the parent. The second text, when not
    // empty, follows the content on a line of its own; a timeout above 0 hides the balloon after
    // that many milliseconds. The options and the icon are kept for the callers' sake: this balloon
    // has one look. False without a parent.
    bool Create(const std::string& title, const std::string& content, CPoint anchor, unsigned options, QWidget* parent,
                const std::string& secondText = std::string(), unsigned timeout = 0, int icon = 0);
    void Hide();

    std::string GetTitle() const;
    std::string GetContent() const;

private:
    QLabel* m_Title = nullptr;
    QLabel* m_Content = nullptr;
    QTimer* m_Timer = nullptr;
};
