#pragma once

#include <QString>

// Toasts of the remote playback page and its windows.
namespace playback {
void toastText(const QString &text);
void toast(int textId);
// A toast naming a channel: text head, the channel number, text tail.
void toastChannel(int head, int channelNumber, int tail);
// A picture (kind 1) or video (kind 2) file as a link.
void toastFile(const QString &path, int kind);
} // namespace playback
