#pragma once

#include <QString>

class QAbstractButton;

namespace playback {
// Gives the button the named icon; a picture the resources lack leaves the
// button showing the text instead, so that it is not an empty square.
void setButtonIcon(QAbstractButton *button, const QString &icon, const QString &text);
// The back (slow) button's picture: sky-blue in the editions that want it.
QString backIconName();
} // namespace playback
