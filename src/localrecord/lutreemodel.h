#pragma once

#include "data/localplaybackmarks.h"
#include "localrecord/lulocalrecordfileinfo.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTime>

class LUGroup;
class LUGroupChannel;
class LUGroupDevice;
class LUModel_Base;

// One file of a window's day, in start order.
struct LocalPlayFileItem
{
    QString filePath;
    QDateTime startTime;
    QDateTime endTime;
};

// The files of one chosen channel for the day being played.
struct LocalPlaySlot
{
    qint64 channelId = 0;
    bool filled = false;
    QList<LocalPlayFileItem> files;
};

// The 296-byte block per file that the player's file-list opening takes.
struct LocalPlayFileBlock
{
    char path[260];
    char reserved[20];
    qint64 startUs;
    qint64 endUs;
};
static_assert(sizeof(LocalPlayFileBlock) == 296, "LocalPlayFileBlock layout");

// The tree of channels with indexed record files (group > device >
// channel; its own nodes carrying the groups model's IDs and names), and
// the local playback page's working state: the chosen channels, the day,
// and the files of each chosen channel in one of 32 slots mapped to the
// page's windows. Lives in the GUI thread; the record side reaches it
// through queued signals carrying copies of index entries.
//
// Slots belong to channels, not to positions in the chosen list: a channel
// chosen after another one was dropped gets a free slot of its own.
class LUTreeModel : public QAbstractItemModel, public LocalPlaybackMarks
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 32;
    static constexpr int CheckRole = Qt::UserRole + 1; // 33

    // The one model, created on first use.
    static LUTreeModel *instance();
    ~LUTreeModel() override;

    // True while the local playback page exists.
    bool localPlaybackOpen = false;
    QTime dayStart;
    QTime dayEnd;

    // Builds the tree and the files per channel from the index; connects the
    // record side on its first call.
    void reload();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int localPlaybackMark(qint64 channelId) const override;
    bool containsChannel(LUGroupChannel *channel) const;
    bool hasRecordFiles(qint64 channelId) const;
    QList<LocalRecordFileEntry> filesOfChannel(qint64 channelId) const;

    QList<LUGroupChannel *> chosenChannels() const { return m_chosen; }
    bool addChosenChannel(LUGroupChannel *channel);
    bool removeChannelFromWindow(int window, LUGroupChannel *channel);
    void uncheckAllChosen();
    QList<QDate> recordDaysOfChannel(LUGroupChannel *channel);
    void loadChannelDay(LUGroupChannel *channel, const QDate &day, int window);
    void loadDay(const QDate &day);
    void clearSlots();
    void setWindowSlot(int window, int slot);
    void rebindWindow(LUGroupChannel *channel, int window);
    const QList<LocalPlayFileItem> *filesOfWindow(int window) const;
    const LocalPlaySlot *slotOfChannel(LUGroupChannel *channel) const;
    // The caller frees the array with delete[]; null and count 0 when the
    // slot holds no file.
    static LocalPlayFileBlock *fileBlocksOfSlot(const LocalPlaySlot *slot, int *count);
    void recomputeDayRange();
    // Re-reads the end of every loaded file whose index entry is still open
    // (the recorder is writing it); emits loadedFilesGrew when one moved.
    void refreshGrowingFiles();
    int countOpenedFiles(const QStringList &paths) const;
    QModelIndex channelIndex(LUGroupChannel *channel) const;
    // The tree's channel node with that ID, or null when the tree has none
    // (a drag naming a channel whose files went away meanwhile).
    LUGroupChannel *channelById(qint64 channelId) const;
    LUModel_Base *itemOfIndex(const QModelIndex &index) const;
    // 0 invalid, 1 group, 2 group device, 3 channel.
    int nodeKind(const QModelIndex &index) const;
    // The window's slot, -1 when it has none.
    int slotOfWindow(int window) const { return m_windowSlots.value(window, -1); }
    QList<LUGroup *> roots() const { return m_roots; }

    // Places an item into a list in start order; false when the item lies
    // inside a file already listed.
    static bool insertPlayFile(QList<LocalPlayFileItem> &list, const LocalPlayFileItem &item);

signals:
    void LocalRecordChannleCheckBoxChange();
    // The end of a loaded file moved: it grew, or its record was closed.
    void loadedFilesGrew();

public slots:
    void addRecordFile(const LocalRecordFileEntry &entry);
    void recordFileClosed(const LocalRecordFileEntry &entry);
    void delRecordFile(const LocalRecordFileEntry &entry);
    void modifyItemResponse(int kind, qint64 id, const QString &name);
    void recordVideoFilePathChange();

private:
    LUTreeModel();

    void clearTree();
    void addAllEntryNodes();
    void addEntryNodes(const LocalRecordFileEntry &entry);
    void addRecordFileUpdateTree(const LocalRecordFileEntry &entry);
    void removeChannelNode(const LocalRecordFileEntry &entry);
    LUGroup *rootGroupFor(qint64 groupId, const QString &name);
    LUGroupDevice *deviceNode(qint64 id) const;
    // A channel node at its place among the device's channels; source is
    // the groups model's channel, null when the device no longer has it.
    LUGroupChannel *insertChannel(LUGroupDevice *device, qint64 id, const LUGroupChannel *source,
                                  const QString &name);
    LUGroupDevice *appendDevice(LUGroup *root, qint64 id, const QString &name);
    QModelIndex indexOfNode(LUModel_Base *node) const;
    int freeSlotFor(qint64 channelId) const;
    void freeWindowSlot(int window);
    void removeWindowMapping(int window, int slot);
    // Reads the span of a file still growing; false when it has none.
    static bool readOpenSpan(LocalRecordFileEntry &entry);
    // Gives the loaded items of the entry's file the entry's end; true when
    // one changed.
    bool updateLoadedEnd(const LocalRecordFileEntry &entry);

    bool m_connected = false;
    QHash<qint64, QList<LocalRecordFileEntry>> m_channelFiles;
    QList<LUGroupChannel *> m_chosen;
    LocalPlaySlot m_slots[SlotCount];
    QDate m_currentDay;
    QMap<int, int> m_windowSlots;
    QList<LUGroup *> m_roots;
};
