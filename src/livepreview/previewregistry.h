#pragma once

#include <QtGlobal>

class LUGroupChannel;
class PreviewVideo;

// Which live pane shows which channel, for the whole process: by channel
// node (one live pane per node) and by {device ID, channel number} (device
// reports name a device and a channel). Plain pointers, nothing owned; GUI
// thread only.
PreviewVideo *getPreviewVideo(const LUGroupChannel *channel);
PreviewVideo *getPreviewVideoByDevChannel(qint64 deviceId, quint16 channelNo);
// Called by a pane as it binds the node; a node registered already keeps
// its first pane.
void insertPreviewVideo(LUGroupChannel *channel, PreviewVideo *pane);
// Called by a pane as it gives the node up; entries of other panes stay.
void removePreviewVideo(const LUGroupChannel *channel, const PreviewVideo *pane);
