/*
 * Mirrors the map table in memory and keeps an index from channel ID to map IDs, built from the
 * hot spot rows at load. Adding and updating write the row first and touch memory only when that
 * succeeds, so the two agree. Changes to the index write no rows; whoever places or deletes hot
 * spots has to report them here. The channel nodes are the tree's, so the model drops its pointers
 * when the tree announces a deletion.
 */
#include "luemapsmodel.h"

#include "emapnotice.h"
#include "emapobjecttable.h"
#include "emaptable.h"
#include "luemap.h"
#include "luemapobject.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"

LUEMapsModel::LUEMapsModel(QObject *parent) : QObject(parent)
{
    // A channel deleted from the tree takes its hot spots with it (the rows
    // cascade); the index must not keep the node.
    if (LUGroupsModel *groups = Service::getGroupsModel())
        connect(groups, &LUGroupsModel::deleteItemForhotSpotDeleted, this,
                &LUEMapsModel::forgetChannels);
    load();
}

LUEMapsModel::~LUEMapsModel()
{
    qDeleteAll(m_maps);
}

void LUEMapsModel::load()
{
    // A reload frees the old map objects, so pointers taken from maps() or mapById() before it are
    // dead afterwards.
    qDeleteAll(m_maps);
    m_maps = EmapTable().allMaps();
    m_channels.clear();
    m_channelIndex.clear();
    QList<int> ids;
    const QList<LUEmapObject *> objects = EmapObjectTable().channelObjects();
    for (const LUEmapObject *object : objects) {
        if (object->Type != LUEmapObject::HotSpot)
            continue;
        ids.append(int(object->ChannelID));
        addChannelMap(int(object->ChannelID), int(object->EmapID));
    }
    // The index holds copies of the numbers, so the objects read from the table can go now.
    qDeleteAll(objects);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        m_channels = groups->channelsByIds(ids);
}

bool LUEMapsModel::addMap(LUEmap *map)
{
    if (!map)
        return false;
    if (!EmapTable().insertMap(map)) {
        emapNotice(452);
        return false;
    }
    // The list frees its maps with qDeleteAll, so a QObject parent must not own the map as well.
    map->setParent(nullptr);
    m_maps.append(map);
    return true;
}

bool LUEMapsModel::updateMap(const LUEmap *edited)
{
    if (!edited)
        return false;
    LUEmap *map = mapById(edited->ID);
    if (!map)
        return false;
    if (!EmapTable().updateMap(edited)) {
        emapNotice(453);
        return false;
    }
    *map = *edited;
    return true;
}

bool LUEMapsModel::removeMap(LUEmap *map)
{
    return m_maps.removeOne(map);
}

LUEmap *LUEMapsModel::mapById(qint64 id) const
{
    for (LUEmap *map : m_maps)
        if (map->ID == id)
            return map;
    return nullptr;
}

bool LUEMapsModel::hasMap(int id) const
{
    return id == -1 || mapById(qint64(id));
}

bool LUEMapsModel::hasMapName(const QString &name) const
{
    for (const LUEmap *map : m_maps)
        if (map->Name == name)
            return true;
    return false;
}

void LUEMapsModel::addChannelMap(int channelId, int mapId)
{
    // A new channel starts with an empty list. Duplicates stay, so two hot spots on map 3 give [3,
    // 3].
    m_channelIndex[channelId].append(mapId);
}

bool LUEMapsModel::removeChannelMap(int channelId, int mapId)
{
    if (mapId == -1) {
        m_channelIndex.remove(channelId);
        return false;
    }
    auto entry = m_channelIndex.find(channelId);
    // A channel without an entry already lies on no map, which is what true stands for.
    if (entry == m_channelIndex.end())
        return true;
    entry->removeAll(mapId);
    if (!entry->isEmpty())
        return false;
    m_channelIndex.erase(entry);
    m_channels.remove(channelId);
    return true;
}

QList<int> LUEMapsModel::releaseMap(int mapId)
{
    QList<int> released;
    // With 4:[2], 7:[2, 3] and 9:[3], releasing map 2 returns 4 and leaves 7:[3] and 9:[3]. The
    // loop goes on from erase's return value because an erased iterator can't be advanced.
    for (auto entry = m_channelIndex.begin(); entry != m_channelIndex.end();) {
        if (entry->removeAll(mapId) > 0 && entry->isEmpty()) {
            released.append(entry.key());
            entry = m_channelIndex.erase(entry);
        } else {
            ++entry;
        }
    }
    for (int channelId : std::as_const(released))
        m_channels.remove(channelId);
    return released;
}

void LUEMapsModel::clearOnMapFlags(const QList<int> &channelIds)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups || channelIds.isEmpty())
        return;
    // Looked up in the tree, not in a kept pointer: a node may have gone.
    for (LUGroup *group : groups->groups())
        for (LUGroupDevice *node : group->groupDevices())
            for (LUGroupChannel *channel : node->channels())
                if (channelIds.contains(int(channel->ID)) && channel->onEmap) {
                    channel->onEmap = false;
                    groups->updateChannelItem(channel);
                }
}

void LUEMapsModel::forgetChannels(const QList<int> &channelIds)
{
    for (int channelId : channelIds) {
        m_channelIndex.remove(channelId);
        m_channels.remove(channelId);
    }
}
