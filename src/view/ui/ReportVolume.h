#pragma once
// The volume report of a graph window (Properties / Volume): two centred lines, 1030 and 1293.

#include <QDialog>

#include <string>

class CReportVolume : public QDialog {
    Q_OBJECT

public:
    CReportVolume(const std::string& line1, const std::string& line2, QWidget* parent = nullptr);
};
