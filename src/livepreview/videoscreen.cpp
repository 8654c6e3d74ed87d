/*
 * Switches one surface between the base class's painting and a still picture, by the flag that
 * showVideo() and hideVideo() set.
 */
#include "livepreview/videoscreen.h"

#include "mediaui/liveviewflags.h"

#include <QPainter>

VideoScreen::VideoScreen(QWidget *parent) : RODedeVideoSurface(parent)
{
    m_idlePicture = liveview::idlePictureEdition();
}

void VideoScreen::showVideo(PlayHandle *handle)
{
    m_videoShown = true;
    // A handle already held stays until hideVideo() clears it.
    if (!playHandle)
        playHandle = handle;
}

void VideoScreen::hideVideo()
{
    m_videoShown = false;
    playHandle = nullptr;
    update();
}

void VideoScreen::paintEvent(QPaintEvent *event)
{
    if (m_videoShown || boundState() || !m_idlePicture) {
        RODedeVideoSurface::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawPixmap(rect(), QPixmap(liveview::IdlePicture));
}
