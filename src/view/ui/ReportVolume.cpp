/*
 * Shows two given strings as centred labels, one above the other, in a dialog with an empty
 * caption.
 */
#include "view/ui/ReportVolume.h"

#include "app/ui/DialogLayout.h"

#include <QLabel>
#include <QVBoxLayout>

CReportVolume::CReportVolume(const std::string& line1, const std::string& line2, QWidget* parent) : QDialog(parent)
{
    setObjectName("CReportVolume");
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    // The pairs hold pointers to spare copies of the strings; each label takes its own text.
    for (const auto& [id, text] : {std::pair{1030, &line1}, std::pair{1293, &line2}}) {
        auto* label = new QLabel(QString::fromStdString(*text), this);
        label->setObjectName(QString::number(id));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(330);
        layout->addWidget(label);
    }
    ArrangeDialog(this);
}
