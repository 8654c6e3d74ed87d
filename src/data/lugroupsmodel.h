#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>

#include <functional>

struct LUChannelAlarmStrategy;
class LUDevice;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;
class LULocalRecordStrategy;
class QRect;
struct LULocalRecordSchedule;

// Kind of a node that got a new name.
enum OBJECT_TYPE_E { OBJECT_GROUP = 1, OBJECT_GROUP_DEVICE = 2, OBJECT_CHANNEL = 3 };

// The one tree of groups, the devices placed in them and their channels,
// shown by every tree of the client. Owns the nodes; writes each change to
// the database when it happens.
class LUGroupsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        PlaybackCheckRole = Qt::UserRole + 1,       // 33
        PreviewIconRole = Qt::UserRole + 2,         // 34
        DropAboveRole = Qt::UserRole + 3,           // 35
        MapIconRole = Qt::UserRole + 4,             // 36
        RecordScheduleCheckRole = Qt::UserRole + 5, // 37
        LocalPlaybackCheckRole = Qt::UserRole + 6,  // 38
        AlarmStrategyCheckRole = Qt::UserRole + 8,  // 40
    };
    enum ItemType { ItemInvalid = 0, ItemGroup = 1, ItemGroupDevice = 2, ItemChannel = 3 };
    // Answer of the check roles on rows that have no check box.
    static const QString UnShowCheckBox;
    // Drag payload of tree nodes: their kinds and IDs.
    static const QString NodeMimeType;

    explicit LUGroupsModel(QObject *parent = nullptr);
    ~LUGroupsModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // Drag marker, written by a group view during a drag. Persistent, so a
    // marker on a row that goes away becomes invalid instead of stale.
    QPersistentModelIndex dropMarkerIndex;
    bool dropAbove = false;
    // Sets the marker and repaints the rows it leaves and reaches.
    void setDropMarker(const QModelIndex &index, bool above);
    void clearDropMarker();
    // Which half of a row's rectangle a pointer at y is in: 1 upper, 0 lower,
    // -1 neither (the middle line of an odd height).
    static int dropZone(const QRect &rowRect, int y);
    // The dragged nodes of a payload made by mimeData, as current indexes.
    QModelIndexList indexesFromMimeData(const QMimeData *data) const;
    // A drop is taken only from a widget of this process of the expected
    // class; drags from other programs have no source object.
    static bool isOwnDragSource(const QObject *source, const char *className);

    // Lookups.
    QList<LUGroup *> groups() const { return m_groups; }
    QObject *itemFromIndex(const QModelIndex &index) const;
    int itemType(const QModelIndex &index) const;
    QModelIndex groupIndex(LUGroup *group) const;
    QModelIndex groupDeviceIndex(LUGroupDevice *node) const;
    QModelIndex channelIndex(LUGroupChannel *channel) const;
    QModelIndex indexOfItem(QObject *node) const;
    QModelIndexList groupIndexes() const;
    QModelIndexList allGroupDeviceIndexes() const;
    QModelIndexList groupDeviceIndexesOf(const QModelIndex &index) const;
    QModelIndex nthChildIndex(const QModelIndex &index, int n) const;
    QModelIndex firstGroupIndex() const;
    LUGroup *previousGroup(LUGroup *group) const;
    LUGroupDevice *lastGroupDevice(LUGroup *group) const;
    bool hasGroupName(const QString &name) const;
    LUGroupChannel *findChannel(const QString &groupName, const QString &deviceName,
                                const QString &channelName) const;
    LUGroupChannel *channelById(LUGroupDevice *node, qint64 channelId) const;
    LUGroupDevice *groupDeviceById(int id) const;
    QMap<int, LUGroupChannel *> channelsByIds(const QList<int> &ids);
    QList<int> channelIdsOfGroup(LUGroup *group) const;
    QList<int> channelIdsOfGroupDevice(LUGroupDevice *node) const;
    QList<LUGroupChannel *> playbackChannels() const { return m_playbackList; }
    int playbackCount() const { return int(m_playbackList.size()); }

    // Repaints.
    int updateChannelItem(LUGroupChannel *channel);
    void updateChannelItems(const QList<LUGroupChannel *> &channels);
    void refreshChannel(LUGroupDevice *node, LUGroupChannel *channel);
    void refreshGroupDevice(LUGroup *group, LUGroupDevice *node);
    void refreshGroup(LUGroup *group);
    void refreshAll();

    // Editing; every change is written at once.
    LUGroup *addGroup(const QString &name);
    int renameItem(const QModelIndex &index, const QString &name);
    int removeItem(const QModelIndex &index);
    int importDevice(LUDevice *device, const QModelIndex &dropIndex);
    int addDeviceToGroup(LUDevice *device, const QModelIndex &dropIndex, LUGroup *group);
    int addVirtualDeviceToGroup(LUDevice *device, const QModelIndex &dropIndex, LUGroup *group);
    // Takes ownership of the prepared channel.
    int importChannel(LUGroupChannel *channel, const QModelIndex &dropIndex);
    int applyDeviceName(qint64 deviceId, const QString &name);
    int renameDevice(LUDevice *virtualDevice, const QString &name);
    // Takes the device's group devices out of the tree, under the schedule
    // manager's mutex.
    void removeDevice(LUDevice *device);
    // The same for a caller that already holds that mutex.
    void removeDeviceLocked(LUDevice *device);
    void destroyDevResponse(LUGroupDevice *node);
    void removeVirtualChannelNodes(qint64 virtualDeviceId, qint64 virtualChannelId);
    void removeChannelsBeyond(LUDevice *device);
    void grantChannelRight(LUGroupChannel *channel);

    // Check boxes and strategies.
    QList<LUGroupChannel *> takePlaybackChannels();
    void removeDeviceFromPlayback(LUDevice *device);
    void removeVirtualChannelFromPlayback(qint64 virtualChannelId);
    void setRecordStrategy(LULocalRecordStrategy *strategy);
    LULocalRecordStrategy *selectedRecordStrategy() const { return m_selectedRecordStrategy; }
    void removeRecordStrategy(LULocalRecordStrategy *strategy);
    void applyRecordSchedule(const QList<LULocalRecordSchedule *> &rows);
    bool saveRecordSchedule();
    void setAlarmStrategy(qint64 strategyId);
    qint64 selectedAlarmStrategyId() const { return m_selectedAlarmStrategyId; }
    void removeAlarmStrategy(qint64 strategyId);
    void applyAlarmStrategies(const QList<LUChannelAlarmStrategy *> &rows);
    bool saveAlarmStrategy();
    // Rewrites the membership tables from the tree, each only when its
    // memberships were read into the tree in this run.
    bool saveStrategyMembership();
    void updateGroupCheckState(LUGroup *group, bool record);
    void updateGroupDeviceCheckState(LUGroupDevice *node, bool record);

    // Moves and order.
    int moveItem(const QModelIndex &source, const QModelIndex &target, bool above);
    bool sortByName();
    bool renumberOrder();

    // The model a node belongs to (through its Qt parents), or null.
    static LUGroupsModel *modelOf(const QObject *node);
    // Lets go of every reference other parts hold to a channel that leaves
    // the tree: record operator, record strategy, playback list, cached
    // rights, alarm linkage. The caller holds the record operator's mutex.
    static void releaseChannel(LUGroupChannel *channel);
    void dropFromPlayback(LUGroupChannel *channel);

signals:
    void modelCheckBoxChange();
    void deleteItemForhotSpotDeleted(QList<int> channelIds);
    void localRecordScheduleStateChange(QModelIndex index);
    void modifyItemRequest(OBJECT_TYPE_E kind, qint64 id, QString name);

public slots:
    void checkStateChangeResponce();
    void localRecordScheduleStateChangeRes(QModelIndex index);

private:
    enum Icon {
        IconGroup,
        IconDeviceOnline,
        IconDeviceConnecting,
        IconDeviceOffline,
        IconChannel0,
        IconMap0 = IconChannel0 + 4,
        IconCount = IconMap0 + 4,
    };

    void load();
    void makeIcons();
    void wireGroup(LUGroup *group);
    void wireGroupDevice(LUGroup *group, LUGroupDevice *node);
    QIcon deviceIcon(const LUGroupDevice *node) const;
    QIcon channelIcon(int state) const;
    void notify(const QString &text) const;
    bool hasGroupRight() const;
    LUGroup *groupOfIndex(const QModelIndex &index) const;
    void hashGroupDevice(LUGroupDevice *node);
    void unhashGroupDevice(LUGroupDevice *node);

    // Editing helpers (lugroupsmodel_edit.cpp).
    bool attachChannel(LUGroupDevice *node, int row, LUGroupChannel *channel, int sourceNo,
                       bool recordsOfKind6);
    LUGroupChannel *makeDeviceChannel(LUDevice *device, int channelNo, LUGroupDevice *node,
                                      quint16 order) const;
    LUGroupDevice *placeNewGroupDevice(LUDevice *device, LUGroup *group, int row);
    // Deletes a channel's row, then takes it out of the tree with every
    // reference to it. False (nothing changed) when the row stays.
    bool removeChannelNode(LUGroupDevice *node, int row);
    bool takeGroupDeviceOut(LUGroup *group, int row);
    // Renames every node of the device and the channels borrowed from it.
    int applyDeviceNameWalk(qint64 deviceId, const QString &name);
    // Writes the rows with the new name (inside the caller's write).
    static bool writeGroupDeviceNames(const QList<LUGroupDevice *> &nodes, const QString &name);
    void showGroupDeviceNames(const QList<LUGroupDevice *> &nodes, const QString &name);

    // Check helpers (lugroupsmodel_check.cpp).
    // Every channel below (or at) the index with the level of the index.
    void visitChannels(const QModelIndex &index,
                       const std::function<void(LUGroupChannel *, int)> &visit) const;
    bool setPlaybackCheck(LUGroupChannel *channel, int value, int role);
    bool setRecordCheck(const QModelIndex &index, int value);
    bool setAlarmCheck(const QModelIndex &index, int value);
    bool writeRecordRows(const QList<LUGroupChannel *> &channels,
                         const QList<LULocalRecordStrategy *> &strategies);
    bool writeAlarmRows(const QList<LUGroupChannel *> &channels, const QList<qint64> &strategies);
    void assignRecord(LUGroupChannel *channel);
    void unassignRecord(LUGroupChannel *channel);
    void clearAlarm(LUGroupChannel *channel);
    int childCheckState(const LUGroupDevice *node, bool record) const;

    // Order helpers (lugroupsmodel_move.cpp).
    int moveGroup(LUGroup *group, int sourceRow, const QModelIndex &target, bool above);
    int moveGroupDevice(LUGroupDevice *node, const QModelIndex &target, bool above);
    int moveChannel(LUGroupChannel *channel, const QModelIndex &target, bool above);
    bool writeGroupOrder(const QList<LUGroup *> &order);
    bool writeGroupDeviceOrder(const QList<LUGroupDevice *> &order, LUGroup *group);
    bool writeChannelOrder(const QList<LUGroupChannel *> &order);

    QList<LUGroupChannel *> m_playbackList;
    LULocalRecordStrategy *m_selectedRecordStrategy = nullptr;
    qint64 m_selectedAlarmStrategyId = -1;
    QList<LUGroup *> m_groups;
    QIcon m_icons[IconCount];
    QHash<int, LUGroupDevice *> m_groupDeviceHash;
    // Whether the memberships were read into the tree in this run; only then
    // does the end of the run rewrite their tables from the tree.
    bool m_recordScheduleLoaded = false;
    bool m_alarmStrategiesLoaded = false;
};
