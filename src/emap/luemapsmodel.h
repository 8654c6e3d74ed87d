#pragma once

#include "core/serviceslot.h"

#include <QList>
#include <QMap>
#include <QObject>

class LUEmap;
class LUGroupChannel;

// Every electronic map, and for each channel placed on a map the maps that
// hold its hot spots (a map stands once per hot spot). Owns the maps.
class LUEMapsModel : public QObject
{
    Q_OBJECT
public:
    explicit LUEMapsModel(QObject *parent = nullptr);
    ~LUEMapsModel() override;

    void load();

    QList<LUEmap *> maps() const { return m_maps; }
    // Inserts the map's row and takes the map. On failure the map stays the
    // caller's and a toast tells the user.
    bool addMap(LUEmap *map);
    // Writes the edited copy's values and copies them into the model's map
    // of that ID.
    bool updateMap(const LUEmap *edited);
    // Takes the map out of the list (its row is the caller's); the caller
    // owns it from then on.
    bool removeMap(LUEmap *map);
    LUEmap *mapById(qint64 id) const;
    // -1, the map grid, always exists.
    bool hasMap(int id) const;
    bool hasMapName(const QString &name) const;

    void addChannelMap(int channelId, int mapId);
    // A hot spot of the channel on the map is gone (-1: all of them). True
    // when the channel lies on no map any more; its entry is gone then.
    bool removeChannelMap(int channelId, int mapId);
    // The map is deleted: every hot spot on it goes from the index. Returns
    // the channels that now lie on no map, in ascending order.
    QList<int> releaseMap(int mapId);
    QList<int> mapsOfChannel(int channelId) const { return m_channelIndex.value(channelId); }
    bool isChannelOnMap(int channelId) const { return m_channelIndex.contains(channelId); }
    // The tree's channel nodes that lie on some map, as found at the load.
    LUGroupChannel *channel(int channelId) const { return m_channels.value(channelId); }

    // Clears the on-map flag of channels that lie on no map any more and
    // repaints their tree items.
    static void clearOnMapFlags(const QList<int> &channelIds);

private:
    void forgetChannels(const QList<int> &channelIds);

    QList<LUEmap *> m_maps;
    QMap<int, LUGroupChannel *> m_channels;
    QMap<int, QList<int>> m_channelIndex;
};

namespace Service {
inline LUEMapsModel *getEMapsModel()
{
    return ServiceSlot<LUEMapsModel>::instance;
}
} // namespace Service
