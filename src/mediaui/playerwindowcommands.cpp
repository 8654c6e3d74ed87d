/*
 * Carries out the zoom, selection drawing and button rules that several player windows share. It
 * keeps no state: the session, player, surface and play state come in with each call. startZoom
 * and endZoom form a pair around the player's draw callback and the surface's cursor.
 */
#include "mediaui/playerwindowcommands.h"

#include "core/iconpath.h"
#include "device/devicefacade.h"

#include <QAbstractButton>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace PlayerWindowCommands {

bool startZoom(QLUFactory *session, PlayerInstance player, DevDrawFun draw, void *user,
               QWidget *surface)
{
    // Registering comes first, so a refusal leaves the cursor as it was.
    if (DevRegisterDrawFun(session, player, draw, user, surface) != 0)
        return false;
    surface->setCursor(QCursor(QPixmap(iconPath(QStringLiteral("playback-zoomout")))));
    return true;
}

void endZoom(QLUFactory *session, PlayerInstance player, void *user, QWidget *surface)
{
    // A null callback stops the drawing before the view area goes back to the whole picture.
    DevRegisterDrawFun(session, player, nullptr, user, surface);
    const DevRect whole{0, 0, -1, -1};
    DevAdjustViewArea(session, player, &whole, 0, 0);
    surface->unsetCursor();
}

void paintSelection(QPainter *painter, const QRect &selection)
{
    painter->setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    // A drag up or to the left gives a negative width or height; normalized swaps the corners so
    // that the frame still encloses the area.
    painter->drawRect(selection.normalized());
}

std::optional<TransportButtons> transportButtons(PlayState state, bool hasFiles)
{
    switch (state) {
    case PlayState::Playing:
        return TransportButtons{false, true, true};
    case PlayState::Stopped:
        // A stopped window offers play only when there is something to play, and nothing else.
        return TransportButtons{hasFiles, false, false};
    case PlayState::Paused:
        return TransportButtons{true, false, true};
    case PlayState::Changed:
        return TransportButtons{true, true, true};
    case PlayState::Other:
        break;
    }
    // No value tells the window to leave its buttons alone, unlike three false flags, which would
    // disable them.
    return std::nullopt;
}

QString soundIconName(bool soundOn)
{
    return soundOn ? QStringLiteral("playback-sound_on") : QStringLiteral("playback-sound_off");
}

void showSound(QAbstractButton *button, bool soundOn)
{
    button->setIcon(QIcon(iconPath(soundIconName(soundOn))));
}

} // namespace PlayerWindowCommands
