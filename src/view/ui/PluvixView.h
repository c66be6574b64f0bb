#pragma once
// The plan view: the scrolling window in the middle of the frame on which the network is drawn.

#include <QAbstractScrollArea>

class CVessaDoc;

class CPluvixView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CPluvixView(CVessaDoc& document, QWidget* parent = nullptr);
    ~CPluvixView() override;

    CVessaDoc& GetDocument() const { return m_Document; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CVessaDoc& m_Document;
};
