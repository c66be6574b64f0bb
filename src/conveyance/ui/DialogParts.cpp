/*
 * Builds labelled rows and buttons whose numeric identifiers later serve to read and write the
 * controls, and holds the slope and level checks that the dialogs share. No function here keeps
 * state: texts come from the dialog's controls or as arguments. Levels and slope travel as text
 * and become numbers only where they are compared. Two further functions take pasted text apart
 * into rows and lines.
 */
#include "conveyance/ui/DialogParts.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/SlopeCompletion.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// An empty text counts as blank too, because the search then finds nothing.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

} // namespace

QLineEdit* AddEditRow(QGridLayout* grid, int row, const QString& label, int id, QWidget* parent, int column, int labelId)
{
    QLabel* text = NewLabel(parent, label, labelId);
    QLineEdit* edit = NewEdit(parent, id);
    text->setBuddy(edit);
    grid->addWidget(text, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QPushButton* AddButton(QBoxLayout* layout, const QString& text, int id, QWidget* parent)
{
    QPushButton* button = NewButton(parent, text, id);
    layout->addWidget(button);
    return button;
}

std::string OpeningSlopeText(const std::string& slope, const std::string& length, const std::string& upstream,
                             const std::string& downstream)
{
    if (!Blank(slope) || Blank(length) || Blank(upstream) || Blank(downstream)) return slope;
    return Format("%.2f", SlopePercentOfLevels(TextToDouble(upstream), TextToDouble(downstream), TextToDouble(length)));
}

bool CheckSlopeIsNumber(QWidget* dialog)
{
    const std::string slope = SlopeNumberText(GetItemText(dialog, 144));
    if (Blank(slope) || IsWholeNumberText(slope)) return true;
    FocusItem(dialog, 144);
    AfxMessageBox(kNotANumberMessage);
    return false;
}

bool AcceptSlopeAgainstLevels(const std::string& slope, const std::string& length, const std::string& upstream,
                              const std::string& downstream)
{
    const double levels = SlopePercentOfLevels(TextToDouble(upstream), TextToDouble(downstream), TextToDouble(length));
    // The negated comparison also lets a difference that is not a number pass without a question.
    // A levels' slope of 1.00 accepts a typed 1.005 but asks about 1.02.
    if (!(std::fabs(levels - TextToDouble(SlopeNumberText(slope))) > 0.01)) return true;
    return AfxMessageBox("The upstream and downstream levels are not consistent with the slope.  The slope will be "
                         "changed. Is this OK?",
                         MB_YESNO | MB_ICONERROR, "Error") != IDNO;
}

bool CompleteLevelControls(QWidget* dialog, LevelField left)
{
    std::string upstream = GetItemText(dialog, 137), downstream = GetItemText(dialog, 138);
    std::string slope = GetItemText(dialog, 144);
    // The texts before completion are kept so that only controls whose text changed are written
    // back.
    const std::string before[3] = {upstream, downstream, slope};
    const bool looked = CompleteLevelsOrSlope(left, GetItemText(dialog, 136), upstream, downstream, slope);
    if (upstream != before[0]) SetItemText(dialog, 137, upstream);
    if (downstream != before[1]) SetItemText(dialog, 138, downstream);
    if (slope != before[2]) SetItemText(dialog, 144, slope);
    return looked;
}

int ClipboardRowCount(const std::string& text)
{
    int rows = 1;
    // For "a\r\nb\r\n" (6 characters) i stops at 3, so only the pair at 1 counts and the result is
    // 2 rows. An empty text gives 1.
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++rows;
    return rows;
}

std::vector<std::string> ClipboardTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Each separator ends a piece by itself, so a "\r\n" pair leaves an empty piece that is
        // dropped below. "a\r\n\r\nb" gives 2 lines here, while ClipboardRowCount gives 3.
        const std::size_t end = text.find_first_of("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}
