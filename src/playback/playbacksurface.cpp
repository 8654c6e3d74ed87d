/*
 * Remembers the session and player instance being played; clearing them also switches off direct
 * screen painting and requests a repaint.
 */
#include "playback/playbacksurface.h"

PlaybackSurface::PlaybackSurface(QWidget *parent) : RODedeVideoSurface(parent)
{
    setObjectName(QStringLiteral("video"));
}

void PlaybackSurface::setPlaying(QLUFactory *session, qint32 playerInstance)
{
    m_session = session;
    m_playerInstance = playerInstance;
}

void PlaybackSurface::clearPlaying()
{
    m_session = nullptr;
    m_playerInstance = 0;
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}
