#pragma once

class LUGroupChannel;
class QWidget;

// The content of the live video popup of one channel, which the alarm
// list's linkage and the map host in a Dialog_Base: the live preview
// (LUPreviewVideoForEmap), unless a test installed a maker of its own.
// GUI thread only.
namespace VideoPopup {

using Maker = QWidget *(*)(LUGroupChannel *channel);

// Replaces the live preview by another content (tests); null restores it.
void install(Maker maker);
// A new popup content without parent, its stream started; null when the
// channel is null.
QWidget *create(LUGroupChannel *channel);

} // namespace VideoPopup
