/*
 * Keeps the table of channels scheduled for local recording: a row for each channel with a tick
 * box, its last reported state and its last result. Reports from the operator add a row or update
 * the one already there, and data() turns the stored numbers into texts when a view asks. The rows
 * (guarded pointers) and the results (keyed by the channel's address) are separate containers, so
 * whatever drops a row must drop its result too. Starting and stopping only set IsStart on the
 * ticked channels under the schedule lock; the operator finds the change at its next tick. The
 * header's tick is a stored value that is recomputed after rows or ticks change.
 */
#include "lulocalrecordrunninginfomodel.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lurecordschemodelmanager.h"
#include "lulocalrecordfilemng.h"
#include "lulocalrecordoperator.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMutexLocker>

namespace {
LUGroupDevice *groupDeviceOf(const LUGroupChannel *channel)
{
    return channel ? channel->groupDevice() : nullptr;
}

// The group is simply the QObject parent of the device node. insertionRow() only compares its
// identity; data() casts it before reading a name.
QObject *groupOf(const LUGroupChannel *channel)
{
    LUGroupDevice *node = groupDeviceOf(channel);
    return node ? node->parent() : nullptr;
}
// The header's tick for 0 (none ticked), 1 (all) or 2 (some). No picture
// ships for it, and an empty icon left the header without the box that
// ticks every row; the style's own box also matches the rows' boxes.
QIcon headerTick(int state)
{
    const QIcon shipped(iconPath(QStringLiteral("CheckBox_%1").arg(state)));
    // isNull() would not do here: an icon built from a file name is not null even when the file
    // does not exist, while its list of sizes stays empty.
    if (!shipped.availableSizes().isEmpty())
        return shipped;
    QStyle *style = QApplication::style();
    if (!style)
        return {};
    QStyleOptionButton option;
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth);
    option.rect = QRect(0, 0, side, side);
    option.state = QStyle::State_Enabled |
                   (state == 1 ? QStyle::State_On
                               : state == 2 ? QStyle::State_NoChange : QStyle::State_Off);
    QPixmap picture(side, side);
    // A new pixmap holds undefined pixels, and the style may not paint the whole square.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    painter.end();
    return QIcon(picture);
}
} // namespace

LULocalRecordRunningInfoModel *LULocalRecordRunningInfoModel::instance()
{
    static QPointer<LULocalRecordRunningInfoModel> s_instance;
    if (!s_instance) {
        // The pointer is set before the rows are filled, so a nested call of instance() during the
        // next two steps gets this object and does not build a second one.
        s_instance = new LULocalRecordRunningInfoModel;
        s_instance->fillFromSchedules();
        LULocalRecordFileMng::instance()->resumeIfPossible();
    }
    return s_instance;
}

LULocalRecordRunningInfoModel::LULocalRecordRunningInfoModel(QObject *parent)
    : LuTableModel(parent)
{
    // Nine texts, 493 for column 0 up to 501 for column 8, in the order of the columns in data().
    for (int id = 493; id <= 501; ++id)
        m_headers << languageText(id);
    LULocalRecordOperator *records = LULocalRecordOperator::instance();
    // Reports from the operator's thread arrive queued; those made by its
    // GUI-thread entry points arrive at once.
    connect(records, &LULocalRecordOperator::localRecordStatusChanegeReq, this,
            &LULocalRecordRunningInfoModel::localRecordStatusChanegeRes);
    connect(records, &LULocalRecordOperator::channelRemoved, this,
            &LULocalRecordRunningInfoModel::channelRemovedRes);
}

// Collects the channels under the schedule lock and builds the rows after releasing it, so the
// model's signals do not run their slots with the lock held.
void LULocalRecordRunningInfoModel::fillFromSchedules()
{
    LURecordScheModelManager *manager = LURecordScheModelManager::instance();
    QList<LUGroupChannel *> scheduled;
    {
        QMutexLocker locker(&manager->mutex);
        for (LULocalRecordStrategy *strategy : manager->strategies())
            scheduled += strategy->channels;
    }
    // A new row starts with state -1 and result 2 (stopped or waiting) until the operator reports.
    // For a channel that has a row already, this unevaluated -1 leaves its state alone.
    for (LUGroupChannel *channel : std::as_const(scheduled))
        localRecordStatusChanegeRes(LocalRecordStatus{channel->ID, -1, 2});
}

// Keeps a device's channels together in ascending NO, and the devices of a group together. If a
// device has NO 0, 1 and 3 in rows 4 to 6, a new NO 2 gets row 6 and pushes 3 down, and a new NO 5
// gets row 7. Without a row of the same device the channel goes below the last row of its group,
// and without one of the group to the end.
int LULocalRecordRunningInfoModel::insertionRow(const LUGroupChannel *channel) const
{
    const LUGroupDevice *node = groupDeviceOf(channel);
    const QObject *group = groupOf(channel);
    int afterDevice = -1;
    int afterGroup = -1;
    for (int row = 0; row < m_channels.size(); ++row) {
        const LUGroupChannel *other = m_channels.at(row);
        if (!other)
            continue;
        if (node && groupDeviceOf(other) == node) {
            if (other->NO >= channel->NO)
                return row;
            afterDevice = row + 1;
        }
        if (group && groupOf(other) == group)
            afterGroup = row + 1;
    }
    if (afterDevice >= 0)
        return afterDevice;
    if (afterGroup >= 0)
        return afterGroup;
    return m_channels.size();
}

void LULocalRecordRunningInfoModel::localRecordStatusChanegeRes(const LocalRecordStatus &status)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroupChannel *channel = nullptr;
    for (const QPointer<LUGroupChannel> &row : std::as_const(m_channels)) {
        if (row && row->ID == status.channelId)
            channel = row;
    }
    // A channel without a row is looked up in the groups model; an ID unknown there too, such as a
    // late report for a deleted channel, is dropped.
    if (!channel && groups)
        channel = groups->channelsByIds({int(status.channelId)}).value(int(status.channelId));
    if (!channel)
        return;
    const int existing = m_channels.indexOf(channel);
    if (existing < 0) {
        const int row = insertionRow(channel);
        beginInsertRows(QModelIndex(), row, row);
        m_channels.insert(row, channel);
        // The result is stored before endInsertRows(), because views may read the new row as soon
        // as that call announces it.
        m_results.insert(channel, status);
        endInsertRows();
        // removeChannelRow() leaves this connection in place, so a channel that leaves the table
        // and returns would otherwise be connected twice.
        connect(channel, &QObject::destroyed, this,
                &LULocalRecordRunningInfoModel::purgeDeletedChannels, Qt::UniqueConnection);
        // Row numbers below the new row move.
        if (!m_channels.isEmpty())
            emit dataChanged(index(0, 0), index(m_channels.size() - 1, ColumnCount - 1));
    } else {
        LocalRecordStatus kept = status;
        // -1 means "no change of state" on a row that shows one already,
        // unless the operator evaluated it for the channel.
        if (kept.state == -1 && !status.evaluated)
            kept.state = m_results.value(channel).state;
        m_results.insert(channel, kept);
        refreshChannelRow(channel);
    }
    announceHeader();
}

void LULocalRecordRunningInfoModel::channelRemovedRes(qint64 channelId)
{
    for (const QPointer<LUGroupChannel> &row : std::as_const(m_channels)) {
        if (row && row->ID == channelId) {
            // The loop has to end here, since the removal changes the list it walks.
            removeChannelRow(row);
            return;
        }
    }
}

// Runs from a channel's destroyed() signal. Qt has cleared the guarded pointers by then, so the
// row is recognised by its null pointer and not by the channel's ID.
void LULocalRecordRunningInfoModel::purgeDeletedChannels()
{
    // Going backwards keeps the numbers of the rows still to be visited unchanged by a removal.
    for (int row = int(m_channels.size()) - 1; row >= 0; --row) {
        if (m_channels.at(row))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_channels.removeAt(row);
        endRemoveRows();
    }
    // The keys of dead channels still hold their old addresses. They are only compared, never
    // followed, and an entry without a living row goes.
    for (auto it = m_results.begin(); it != m_results.end();) {
        bool alive = false;
        for (const QPointer<LUGroupChannel> &channel : std::as_const(m_channels))
            alive = alive || channel.data() == it.key();
        it = alive ? std::next(it) : m_results.erase(it);
    }
    announceHeader();
}

void LULocalRecordRunningInfoModel::removeChannelRow(LUGroupChannel *channel)
{
    const int row = m_channels.indexOf(channel);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_channels.removeAt(row);
    m_results.remove(channel);
    endRemoveRows();
    announceHeader();
}

void LULocalRecordRunningInfoModel::refreshChannelRow(LUGroupChannel *channel)
{
    const int row = m_channels.indexOf(channel);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Sets IsStart on the ticked channels and returns false, with a message, when the right is missing
// or nothing is ticked. True means the request was taken, not that a file is being recorded.
bool LULocalRecordRunningInfoModel::switchChecked(bool start)
{
    // The acting slot checks the right, whatever enabled the button.
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasLocalRecordScheduleRight()) {
        UserPrompt::tell(languageText(1482));
        return false;
    }
    if (checkState() == 0) {
        UserPrompt::tell(languageText(502));
        return false;
    }
    // The operator reads the flags under the schedule lock each tick.
    QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
    int waiting = 0;
    for (const QPointer<LUGroupChannel> &channel : std::as_const(m_channels)) {
        if (!channel || !channel->IsChecked)
            continue;
        if (channel->IsStart != start) {
            channel->IsStart = start;
            refreshChannelRow(channel);
        }
        // Counted for channels that were started before as well, so pressing start again repeats
        // the hint while they are outside their saved times.
        if (start && !LULocalRecordOperator::savedScheduleHoldsNow(channel))
            ++waiting;
    }
    // Otherwise the row only goes on saying "Out of Schedule": a strategy
    // whose days were never saved is the usual cause.
    if (waiting > 0)
        UserPrompt::tell(languageText(93816).arg(waiting));
    return true;
}

bool LULocalRecordRunningInfoModel::startCheckedRecords()
{
    return switchChecked(true);
}

bool LULocalRecordRunningInfoModel::stopCheckedRecords()
{
    return switchChecked(false);
}

// Of three rows, none ticked gives 0, all three give 1 and two give 2. Testing for zero first
// makes an empty table 0; comparing the counts first would call it fully ticked.
int LULocalRecordRunningInfoModel::checkState() const
{
    int ticked = 0;
    int rows = 0;
    for (const QPointer<LUGroupChannel> &channel : std::as_const(m_channels)) {
        if (!channel)
            continue;
        ++rows;
        ticked += channel->IsChecked ? 1 : 0;
    }
    if (ticked == 0)
        return 0;
    return ticked == rows ? 1 : 2;
}

void LULocalRecordRunningInfoModel::setHeaderCheckState(int state)
{
    m_headerCheckState = state;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void LULocalRecordRunningInfoModel::announceHeader()
{
    setHeaderCheckState(checkState());
}

void LULocalRecordRunningInfoModel::setAllChecked(bool checked)
{
    for (int row = 0; row < m_channels.size(); ++row)
        setData(index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // setData() does not touch the header, so it is recomputed once after the loop.
    announceHeader();
}

// Null stands for a row out of range as well as for a channel already deleted; data() and
// setData() rely on this one check for both.
LUGroupChannel *LULocalRecordRunningInfoModel::channelAt(int row) const
{
    return row >= 0 && row < m_channels.size() ? m_channels.at(row).data() : nullptr;
}

// A channel without a stored report gets the defaults, state -1 and result -1, which read as texts
// 505 and 517.
LocalRecordStatus LULocalRecordRunningInfoModel::statusOf(const LUGroupChannel *channel) const
{
    return m_results.value(channel, LocalRecordStatus{});
}

int LULocalRecordRunningInfoModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_channels.size());
}

int LULocalRecordRunningInfoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LULocalRecordRunningInfoModel::stateText(int state)
{
    switch (state) {
    case -1:
        return languageText(505);
    case 0:
        return languageText(506);
    case 1:
        return languageText(507);
    default:
        return languageText(508);
    }
}

QString LULocalRecordRunningInfoModel::resultText(int result)
{
    // The result is the index into this list. The IDs skip 511, so they cannot be had by adding to
    // 509: result 1 gives 510, result 2 gives 512.
    static const int texts[] = {509, 510, 512, 513, 514, 515, 516};
    return languageText(result >= 0 && result <= 6 ? texts[result] : 517);
}

QVariant LULocalRecordRunningInfoModel::data(const QModelIndex &index, int role) const
{
    const LUGroupChannel *channel = index.isValid() ? channelAt(index.row()) : nullptr;
    if (!channel)
        return {};
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return channel->IsChecked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    const LUGroupDevice *node = groupDeviceOf(channel);
    const auto *group = qobject_cast<const LUGroup *>(groupOf(channel));
    const LocalRecordStatus status = m_results.value(channel);
    switch (index.column()) {
    case 0:
        // The number comes from the row's position and is stored nowhere, which is why an
        // insertion has to announce the rows below it as changed.
        return index.row() + 1;
    case 1:
        return group ? group->Name : QString();
    case 2:
        return node ? node->Name : QString();
    case 3:
        return channel->Name;
    case 4: {
        const LUDevice *device = channel->realDevice.data();
        return device ? device->Name : QString();
    }
    case 5:
        // NO counts from zero: channel 0 is shown as 1.
        return QStringLiteral("%1").arg(channel->NO + 1);
    case 6: {
        const LULocalRecordStrategy *strategy = channel->recordStrategy;
        // Without a strategy, or with a stream type other than 0 or 1, the cell stays blank.
        if (!strategy || strategy->LocalRecordStreamType < 0 || strategy->LocalRecordStreamType > 1)
            return QString();
        return languageText(strategy->LocalRecordStreamType == 0 ? 503 : 504);
    }
    case 7:
        return stateText(status.state);
    case 8:
        return resultText(status.result);
    default:
        return {};
    }
}

QVariant LULocalRecordRunningInfoModel::headerData(int section, Qt::Orientation orientation,
                                                   int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole && section == 0)
        return headerTick(m_headerCheckState);
    return LuTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LULocalRecordRunningInfoModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Qt::ItemIsUserCheckable is not among the flags, so Qt's standard delegate does not toggle
    // the box on a click; ticks change through a call of setData().
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemIsEnabled;
}

bool LULocalRecordRunningInfoModel::setData(const QModelIndex &index, const QVariant &value,
                                            int role)
{
    LUGroupChannel *channel = index.isValid() ? channelAt(index.row()) : nullptr;
    if (!channel || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked ticks the channel; a partly checked value counts as unticked.
    channel->IsChecked = value.toInt() == Qt::Checked;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}
