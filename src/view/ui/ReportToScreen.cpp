/*
 * Fills two report dialogs from strings handed to their constructors. The plain one evens out line
 * ends and shows the text unwrapped. The rich one has ReadRichTextInto fill its editor's document
 * and adds a hint beside a Copy button. Every widget has the dialog as its parent or enters its
 * layout, so Qt deletes it with the dialog. After construction the only action here is OnCopy, run
 * by the button.
 */
#include "view/ui/ReportToScreen.h"

#include "platform/qt/QtServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString PlainText(const std::string& text)
{
    QString result = QString::fromStdString(text);
    // Pairs go first: "a\r\nb\rc" becomes "a\nb\nc", while replacing single returns first would
    // turn each pair into two line breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QChar('\r'), QChar('\n'));
    return result;
}

} // namespace

CReportToScreen::CReportToScreen(const std::string& text, const std::string& caption, QWidget* parent)
    : QDialog(parent), m_Text(text), m_Caption(caption)
{
    setObjectName("CReportToScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    m_Report = new QPlainTextEdit(this);
    m_Report->setObjectName("1030");
    m_Report->setReadOnly(true);
    m_Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_Report->setPlainText(PlainText(m_Text));
    layout->addWidget(m_Report);
    // A small edit control out of sight takes the focus, so the report opens with nothing selected
    // and the caret outside it.
    m_FocusSink = new QLineEdit(this);
    m_FocusSink->setObjectName("1041");
    // Not in the layout, so it keeps this place outside the window; it is moved away rather than
    // hidden because a hidden widget cannot hold the focus.
    m_FocusSink->setGeometry(5000, 5000, 10, 10);
    setWindowTitle(QString::fromStdString(m_Caption));
    resize(1050, 350);
    m_FocusSink->setFocus();
}

CRichReportToScreen::CRichReportToScreen(const std::string& text, const std::string& caption, const std::string& hint,
                                         QWidget* parent)
    : QDialog(parent), m_Text(text), m_Caption(caption), m_Hint(hint)
{
    setObjectName("CRichReportToScreen");
    auto* layout = new QVBoxLayout(this);
    m_Report = new QTextEdit(this);
    m_Report->setObjectName("1526");
    m_Report->setReadOnly(true);
    QPalette palette = m_Report->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    m_Report->setPalette(palette);
    // RTF when the text begins with "{", else plain text.
    ReadRichTextInto(m_Text, *m_Report->document());
    layout->addWidget(m_Report);
    auto* row = new QHBoxLayout();
    m_HintLabel = new QLabel(QString::fromStdString(m_Hint.empty() ? std::string(kRichReportDefaultHint) : m_Hint), this);
    m_HintLabel->setObjectName("1471");
    // Keeps QLabel from reading a hint that contains tags as rich text.
    m_HintLabel->setTextFormat(Qt::PlainText);
    m_HintLabel->setWordWrap(true);
    row->addWidget(m_HintLabel, 1);
    m_Copy = new QPushButton("Copy", this);
    m_Copy->setObjectName("108");
    connect(m_Copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    row->addWidget(m_Copy);
    layout->addLayout(row);
    setWindowTitle(QString::fromStdString(m_Caption));
    resize(870, 400);
    m_Copy->setFocus();
}

void CRichReportToScreen::OnCopy()
{
    // Copying takes only what is selected, hence the whole text is selected first.
    m_Report->selectAll();
    m_Report->copy();
    QTextCursor cursor = m_Report->textCursor();
    // Moves caret and anchor together, which drops the selection; textCursor returned a copy, so
    // it must be set back.
    cursor.setPosition(0);
    m_Report->setTextCursor(cursor);
}
