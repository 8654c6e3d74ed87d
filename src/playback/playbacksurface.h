#pragma once

#include "rodede/rodedevideosurface.h"

class QLUFactory;

// The surface a remote playback window hands the player: the player paints
// its pictures and the zoom selection here in the GUI thread. The window
// sets the session and player instance while it plays and clears them when
// it stops.
class PlaybackSurface : public RODedeVideoSurface
{
    Q_OBJECT
public:
    explicit PlaybackSurface(QWidget *parent = nullptr);

    void setPlaying(QLUFactory *session, qint32 playerInstance);
    void clearPlaying();
    bool isPlaying() const { return m_playerInstance != 0; }
    QLUFactory *session() const { return m_session; }
    qint32 playerInstance() const { return m_playerInstance; }

private:
    QLUFactory *m_session = nullptr;
    qint32 m_playerInstance = 0;
};
