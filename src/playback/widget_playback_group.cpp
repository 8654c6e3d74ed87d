// Stand-in for the synchronous group of the page's windows, which the
// synchronous control replaces: until it exists no group is opened and the
// page says so instead of pretending the windows run on one clock.

#include "playback/widget_playback.h"

#include "playback/playbacktoast.h"

#include <QDebug>

bool Widget_Playback::startGroup()
{
    qDebug("playback: synchronous playback is not available; no group was opened");
    playback::toast(91601);
    return false;
}

void Widget_Playback::stopGroup()
{
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->stop();
    m_syncInstance = nullptr;
}
