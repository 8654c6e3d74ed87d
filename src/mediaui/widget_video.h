#pragma once

#include <QWidget>

class QLUFactory;

// The render surface of the playback windows: the player draws into it
// while video runs; otherwise it shows the idle picture of the editions
// that have one. Its owner writes the session and player instance when the
// playback starts and clears them (and WA_PaintOnScreen) when it stops.
class Widget_Video : public QWidget
{
public:
    explicit Widget_Video(QWidget *parent = nullptr);

    QPaintEngine *paintEngine() const override;

    QLUFactory *session = nullptr;
    qint32 playerInstance = 0;
    bool videoShown = false;
    bool idlePicture = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};
