#pragma once
// The "Animation" dialog (CAnimation): the water levels of the last run played along a long
// section, one frame per stored time step of the chosen storm. A timer steps through the frames
// with the wait of the speed; Pause, Faster and Slower act while it plays.

#include "view/Animation.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class CDC;
class QComboBox;
class QPushButton;
class QTimer;

class CAnimationArea : public QWidget {
public:
    explicit CAnimationArea(QWidget* parent);
    // The last frame drawn, shown until the next.
    QImage m_Image;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CAnimation : public QDialog {
public:
    explicit CAnimation(CAnimationData& data, QWidget* parent = nullptr);
    ~CAnimation() override;
    // Draws the current frame on the drawing area; false when it failed (the dialog then ends).
    bool DrawFrame();
    // Draws the current frame on a device context of the drawing area's kind (its size in pixels).
    bool DrawFrame(CDC& dc);
    bool IsPlaying() const;

    void Play();
    void Pause();
    void Restart();
    void Faster();
    void Slower();

private:
    void Step();
    void StopPlaying();
    void PaintWhite();

    CAnimationData& m_Data;
    CAnimationArea* m_Area = nullptr;
    QComboBox* m_Storms = nullptr;
    QTimer* m_Timer = nullptr;
    int m_FrameCount = 0;
};

void RegisterAnimationDialog();
