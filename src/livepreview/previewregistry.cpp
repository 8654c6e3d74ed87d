/*
 * Keeps two process-wide maps from channels to the panes showing them, one keyed by channel node
 * and one by device ID and channel number. Panes enter themselves with insertPreviewVideo and
 * leave with removePreviewVideo, and the two lookups return null for an unknown key. There is no
 * locking, and a pane must be removed before it is destroyed, or the maps keep a dangling pointer.
 */
#include "livepreview/previewregistry.h"

#include "livepreview/liveviewlog.h"

#include "data/lugroupchannel.h"

#include <QPair>

#include <map>

namespace {

using DeviceChannel = std::pair<qint64, quint16>;

std::map<const LUGroupChannel *, PreviewVideo *> &byChannel()
{
    static std::map<const LUGroupChannel *, PreviewVideo *> map;
    return map;
}

std::map<DeviceChannel, PreviewVideo *> &byDeviceChannel()
{
    static std::map<DeviceChannel, PreviewVideo *> map;
    return map;
}

qint64 deviceIdOf(const LUGroupChannel *channel)
{
    return channel->realDevice ? channel->realDevice->ID : 0;
}

} // namespace

PreviewVideo *getPreviewVideo(const LUGroupChannel *channel)
{
    const auto it = byChannel().find(channel);
    return it == byChannel().end() ? nullptr : it->second;
}

PreviewVideo *getPreviewVideoByDevChannel(qint64 deviceId, quint16 channelNo)
{
    const auto it = byDeviceChannel().find({deviceId, channelNo});
    PreviewVideo *pane = it == byDeviceChannel().end() ? nullptr : it->second;
    qCDebug(lcLiveView) << "getPreviewVideo:" << deviceId << "ch:" << channelNo
                        << "pvideo:" << static_cast<void *>(pane);
    return pane;
}

void insertPreviewVideo(LUGroupChannel *channel, PreviewVideo *pane)
{
    // emplace does not replace an entry. For a node already registered this returns before the
    // device map is touched, so both maps keep what they had.
    if (!channel || !byChannel().emplace(channel, pane).second)
        return;
    if (!channel->realDevice || channel->realDevice->ID == -1)
        return;
    const qint64 deviceId = channel->realDevice->ID;
    // Here the newer pane wins: a second node showing the same device channel takes over the key.
    byDeviceChannel()[{deviceId, channel->NO}] = pane;
    qCDebug(lcLiveView) << "insert chid:" << channel->ID << "ch:" << channel->NO
                        << "devid:" << deviceId << "video:" << static_cast<void *>(pane)
                        << "size:" << byDeviceChannel().size();
}

// The device key is worked out again from the channel, so call this while its realDevice and NO
// are still those of the insert. Otherwise the entry is not found and stays behind.
void removePreviewVideo(const LUGroupChannel *channel, const PreviewVideo *pane)
{
    if (!channel)
        return;
    // Only the pane's own entries go: a popup or a stale pane must not
    // unregister the pane that shows the node now.
    if (const auto it = byChannel().find(channel); it != byChannel().end() && it->second == pane)
        byChannel().erase(it);
    // The same device channel may be shown through a second node (the
    // device placed in two groups): that pane keeps its key.
    const DeviceChannel key{deviceIdOf(channel), channel->NO};
    const auto it = byDeviceChannel().find(key);
    if (it != byDeviceChannel().end() && it->second == pane)
        byDeviceChannel().erase(it);
    qCDebug(lcLiveView) << "delete id:" << key.first << "ch:" << key.second
                        << "size:" << byDeviceChannel().size();
}
