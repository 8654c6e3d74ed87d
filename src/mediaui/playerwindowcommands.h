#pragma once

#include "device/devicerequests.h"

#include <QRect>
#include <QString>

#include <optional>

class QAbstractButton;
class QLUFactory;
class QPainter;
class QWidget;

// The actions that the player windows (remote playback, local playback,
// the single-file player) share, done one way for all three. Each window
// keeps its own state and its own one-sound and rights rules.
namespace PlayerWindowCommands {

// Digital zoom on: the player calls draw (with user) on every frame so
// that the window can frame its selection, and the surface shows the zoom
// cursor. False, and nothing changed, when the player refused.
bool startZoom(QLUFactory *session, PlayerInstance player, DevDrawFun draw, void *user,
               QWidget *surface);
// Digital zoom off: no more drawing, the whole picture again, the usual
// cursor.
void endZoom(QLUFactory *session, PlayerInstance player, void *user, QWidget *surface);
// The selection being dragged, framed in red.
void paintSelection(QPainter *painter, const QRect &selection);

// Where a window's playback stands, as its buttons see it; each window
// sorts its own play modes into these.
enum class PlayState {
    Playing,
    Stopped,
    Paused,
    Changed, // slower, faster or frame by frame
    Other,   // the buttons stay as they are
};
// Which transport buttons a state allows: play, pause, and the rest
// (stop, slower, faster, single frame and the tools).
struct TransportButtons
{
    bool play;
    bool pause;
    bool rest;
};
// The table of a window that plays on its own; hasFiles: whether a
// stopped window has something to play.
std::optional<TransportButtons> transportButtons(PlayState state, bool hasFiles);

// The sound button's picture: what a click does shows, on or off.
QString soundIconName(bool soundOn);
void showSound(QAbstractButton *button, bool soundOn);

} // namespace PlayerWindowCommands
