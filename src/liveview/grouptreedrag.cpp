/*
 * Packs a group-tree node into drag data as its kind and ID, and turns such data back into a live
 * node by searching the groups model. Reading goes through one helper that turns away unknown
 * kinds, so the acceptance test, the kind query and the node lookup agree on what counts as an
 * item.
 */
#include "liveview/grouptreedrag.h"

#include "livepreview/liveviewlog.h"
#include "mediaui/mimedata.h"

#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"

namespace grouptreedrag {

namespace {

std::optional<Item> itemOf(const QMimeData *data)
{
    std::optional<Item> item = MimeData<Item>::value(data, Format);
    // The range test relies on ItemGroup and ItemChannel being the lowest and highest kinds; a
    // kind added outside them would be refused here.
    if (item && (item->kind < LUGroupsModel::ItemGroup || item->kind > LUGroupsModel::ItemChannel)) {
        qCDebug(lcLiveView) << "grouptree-drag: unknown kind" << item->kind;
        return std::nullopt;
    }
    return item;
}

} // namespace

QMimeData *make(int kind, qint64 id)
{
    auto *data = new MimeData<Item>;
    Item item;
    item.kind = kind;
    item.id = id;
    data->setValue(Format, item);
    return data;
}

bool acceptable(const QObject *source, const QMimeData *data)
{
    return data && data->hasFormat(Format) && LUGroupsModel::isOwnDragSource(source, SourceClass)
           && itemOf(data).has_value();
}

int kind(const QMimeData *data)
{
    const std::optional<Item> item = itemOf(data);
    return item ? item->kind : 0;
}

QObject *node(const QMimeData *data)
{
    const std::optional<Item> item = itemOf(data);
    LUGroupsModel *model = Service::getGroupsModel();
    if (!item || !model)
        return nullptr;
    // IDs are compared only between nodes of the same kind, so a group and a channel that share an
    // ID are not confused.
    for (LUGroup *group : model->groups()) {
        if (item->kind == LUGroupsModel::ItemGroup && group->ID == item->id)
            return group;
        for (LUGroupDevice *groupDevice : group->groupDevices()) {
            if (item->kind == LUGroupsModel::ItemGroupDevice && groupDevice->ID == item->id)
                return groupDevice;
            if (item->kind != LUGroupsModel::ItemChannel)
                continue;
            for (LUGroupChannel *channel : groupDevice->channels())
                if (channel->ID == item->id)
                    return channel;
        }
    }
    return nullptr;
}

} // namespace grouptreedrag
