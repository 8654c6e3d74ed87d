#pragma once

#include "rodede/rodedevideosurface.h"

struct PlayHandle;

// The surface a live pane hands the player: the player paints its pictures,
// marks and draw callbacks here in the GUI thread. While no video is shown
// it paints the idle picture of the editions that have one.
class VideoScreen : public RODedeVideoSurface
{
    Q_OBJECT
public:
    explicit VideoScreen(QWidget *parent = nullptr);

    void showVideo(PlayHandle *handle);
    void hideVideo();
    bool videoShown() const { return m_videoShown; }
    bool idlePicture() const { return m_idlePicture; }

    void *session = nullptr;
    PlayHandle *playHandle = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_videoShown = false;
    bool m_idlePicture = false;
};
