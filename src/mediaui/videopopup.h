#pragma once

class LUGroupChannel;
class QWidget;

// The live video popup of one channel (the content that a Dialog_Base
// hosts) without naming the live view, which sits above the alarm list and
// beside the map. The composition root installs the maker; with none
// installed no popup opens. GUI thread only.
namespace VideoPopup {

using Maker = QWidget *(*)(LUGroupChannel *channel);

// Null removes the maker.
void install(Maker maker);
// A new popup content without parent, its stream started; null when no
// maker is installed or the channel is null.
QWidget *create(LUGroupChannel *channel);

} // namespace VideoPopup
