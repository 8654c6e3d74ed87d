/*
 * Shows the IP channels of a device as table rows and writes each change to the device at once.
 * initPage() sizes the table and the per-row vectors, so it has to run before getParam(), which
 * reads the records, maps them to rows and fills the table. A click on an icon emits tableRequest;
 * tableReponse() checks whether the change is allowed, opens the dialog and hands over to
 * setParam(), whose write() reads the whole list again on success. Rows and records can be
 * numbered differently, so a row's record is looked up through recordOf().
 */
#include "ipcamerapage.h"

#include "ipcaddquick.h"
#include "ipcdialogs.h"
#include "ipchannels.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "widgets/model_msghelper.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <cstring>

using namespace IpChannels;

namespace {

constexpr int IconRole = Qt::UserRole;

QTableWidgetItem *iconItem(const QString &name)
{
    auto *item = new QTableWidgetItem(QIcon(iconPath(name)), QString());
    item->setData(IconRole, name);
    return item;
}

QTableWidgetItem *textItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

IPCamera::IPCamera(QWidget *parent)
    : ParamDlg(parent), m_table(new QTableWidget(this)),
      m_delete(new QPushButton(languageText(1629), this)),
      m_quickAdd(new QPushButton(languageText(180), this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(172));
    m_delete->setFixedSize(120, 23);
    m_quickAdd->setFixedSize(120, 23);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addSpacing(10);
    buttons->addWidget(m_quickAdd);
    auto *body = new QVBoxLayout;
    body->setSpacing(10);
    body->setContentsMargins(10, 10, 10, 0);
    body->addWidget(m_table);
    body->addLayout(buttons);
    auto *layout = infoColumn(30);
    layout->addLayout(body);

    connect(this, &IPCamera::tableRequest, this, &IPCamera::tableReponse);
    connect(m_table, &QTableWidget::cellClicked, this, &IPCamera::OnCellClicked);
    connect(m_table, &QTableWidget::cellChanged, this, &IPCamera::OnCellChanged);
    connect(m_delete, &QPushButton::clicked, this, &IPCamera::OnDeleteClicked);
    connect(m_quickAdd, &QPushButton::clicked, this, &IPCamera::OnQuickAddClicked);
}

void IPCamera::initPage()
{
    const int rows = channelCount();
    m_table->setRowCount(rows);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels(
        {QString(), languageText(1489), QString(), QString(), languageText(177),
         languageText(175), languageText(181), languageText(176), languageText(182),
         languageText(183), languageText(184), languageText(186), languageText(187)});
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::MultiSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    const int widths[] = {32, 60, 80, 32, 50};
    for (int column = 0; column < 5; ++column)
        m_table->setColumnWidth(column, widths[column]);
    // The flags follow the channel count, however many channels it is.
    m_configured = QVector<bool>(rows, false);
    m_rowChecked = QVector<bool>(rows, false);
    m_inUse = QVector<bool>(rows, false);
    m_rowRecord = QVector<int>(rows, -1);
    m_poeChannels = deviceInfo() ? deviceInfo()->byteAt(PoeChannelsOffset) : 0;
}

// A nonzero hybrid nibble means the analog channels lead the list: 4 of them occupy records 0 to
// 3, and the first IP channel is record 4.
int IPCamera::firstRecord() const
{
    return deviceInfo() && deviceInfo()->hybridNibble() != 0 ? deviceInfo()->analogChannels() : 0;
}

int IPCamera::recordOf(int row) const
{
    // The rows and the writes use the same map, so a row always writes its
    // own record.
    if (row < 0 || row >= m_rowRecord.size())
        return -1;
    const int index = m_rowRecord[row];
    return index >= 0 && index < m_records.size() ? index : -1;
}

bool IPCamera::hasRecord(int row) const
{
    return recordOf(row) >= 0;
}

// Hands out rows from the top without gaps and leaves the rest at -1; records beyond the last row
// are dropped. With 4 analog channels holding no cameras, 6 records, 6 rows and switches {on, off,
// on, off}, rows 0 and 1 get records 4 and 5, rows 2 and 3 get records 1 and 3, and rows 4 and 5
// stay empty.
void IPCamera::mapRows(const QVector<bool> &analogOn)
{
    m_rowRecord.fill(-1);
    int row = 0;
    const auto take = [this, &row](int index) {
        if (row < m_rowRecord.size())
            m_rowRecord[row++] = index;
    };
    const int first = firstRecord();
    for (int i = first; i < m_records.size(); ++i)
        take(i);
    // A hybrid recorder's analog channel switched off is free for a camera,
    // so it takes a row after the IP channels: without one, switching an
    // analog channel off freed nothing the user could bind. One that holds
    // a camera is listed too, so the camera can be removed.
    for (int ch = 0; ch < first && ch < m_records.size(); ++ch) {
        // A channel without a switch value counts as on, so after a failed switch read only the
        // analog channels that hold a camera are listed.
        const bool off = ch < analogOn.size() && !analogOn[ch];
        if (off || number(m_records.at(ch), Configured, 1) != 0)
            take(ch);
    }
}

// Returns 0 with the table rebuilt, or 1 with the table empty and the page disabled. The records,
// the row map and the table are dropped first, and m_queryOk stays false until the new read
// succeeds, which keeps setParam() from sending anything after a failed one.
int IPCamera::getParam()
{
    m_configured.fill(false);
    m_rowRecord.fill(-1);
    m_records.clear();
    m_table->clearContents();
    m_queryOk = false;
    RemoteConfig::ParamRead read;
    read.paramId = ParamId;
    read.elementSize = RecordSize;
    if (RemoteConfig::readElements(session(), read, &m_records) != 0) {
        setEnabled(false);
        return 1;
    }
    m_queryOk = true;
    // Has to sit between the read and fillTable(): mapRows() looks into the new records, and
    // fillTable() finds them through the map. The analog switches cost a further device read, made
    // only when analog records lead the list.
    mapRows(firstRecord() > 0 ? readAnalogSwitches() : QVector<bool>());
    fillTable();
    setPageReady();
    setEnabled(true);
    return 0;
}

void IPCamera::fillTable()
{
    const QSignalBlocker blocker(m_table);
    m_inUse.fill(false);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const int i = recordOf(row);
        if (i < 0)
            continue;
        const QByteArray &r = m_records.at(i);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        m_table->setItem(row, CheckColumn, check);
        m_table->setItem(row, LabelColumn, textItem(languageText(1487) + QString::number(row + 1)));
        if (number(r, Configured, 1) == 0) {
            m_table->setItem(row, AddDeleteColumn, iconItem(QStringLiteral("ipc_add")));
            m_inUse[row] = false;
            continue;
        }
        m_configured[row] = true;
        m_inUse[row] = true;
        m_table->setItem(row, AddDeleteColumn, iconItem(QStringLiteral("ipc_delete")));
        m_table->setItem(row, EditColumn, iconItem(QStringLiteral("ipc_edit")));
        m_table->setItem(row, StateColumn,
                         iconItem(number(r, State, 1) == 2 ? QStringLiteral("ipc_on")
                                                           : QStringLiteral("ipc_off")));
        // Eight texts fill the columns after StateColumn: index 0 goes to column 5 and index 7 to
        // column 12, the last of the 13.
        const QStringList cells = {text(r, Address, AddressWidth),
                                   paddedOctets(r, Netmask),
                                   QString::number(number(r, Port, 4)),
                                   text(r, Text212, TextWidth),
                                   text(r, Text176, TextWidth),
                                   protocolName(int(number(r, Protocol, 1))),
                                   text(r, Text104, TextWidth),
                                   text(r, Text248, TextWidth)};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, StateColumn + 1 + c, textItem(cells.at(c)));
    }
    // Columns narrower than their texts elided them ("Chann...",
    // "255.000.000.0..."): a text column widens to its longest text and
    // heading, never below the width the page gave it.
    for (int c = LabelColumn; c < m_table->columnCount(); ++c) {
        // Columns 2 to 4 hold icons without text, so they keep the widths they have.
        if (c > LabelColumn && c <= StateColumn)
            continue;
        const int given = m_table->columnWidth(c);
        m_table->resizeColumnToContents(c);
        m_table->setColumnWidth(c, qMax(given, m_table->columnWidth(c)));
    }
}

int IPCamera::getDefaultParam()
{
    return 0;
}

void IPCamera::toast(const QString &text) const
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

// The selection is recorded first, and for rows without a record too; the icon columns act only
// where a record exists. The range check on m_rowChecked also covers m_configured, as initPage()
// gives both the same size.
void IPCamera::OnCellClicked(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_rowChecked.size())
        return;
    if (bool selected = false; checkFollowsSelection(m_table, row, CheckColumn, &selected))
        m_rowChecked[row] = selected;
    if (!hasRecord(row))
        return;
    switch (column) {
    case AddDeleteColumn:
        emit tableRequest(m_configured[row] ? OPERATION_DELETE : OPERATION_ADD, row);
        break;
    case EditColumn:
        if (m_configured[row])
            emit tableRequest(OPERATION_EDIT, row);
        break;
    case StateColumn:
        switch (number(m_records.at(recordOf(row)), State, 1)) {
        case 0:
            toast(languageText(2189));
            break;
        case 1:
            toast(languageText(1694));
            break;
        case 3:
            toast(languageText(2190));
            break;
        case 4:
            toast(languageText(2191));
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void IPCamera::OnCellChanged(int row, int column)
{
    if (row < 0 || column != CheckColumn)
        return;
    selectionFollowsCheck(m_table, row, column);
}

// The lock goes by row position and takes the first record's flag for all PoE rows: with 4 PoE
// channels and that flag 0, rows 0 to 3 are locked and row 4 is not. Without records nothing is
// locked.
bool IPCamera::poeLocked(int row) const
{
    return row < m_poeChannels && m_poeChannels > 0 && !m_records.isEmpty() &&
           number(m_records.first(), PoeFree, 1) == 0;
}

int IPCamera::channelsInUse() const
{
    return int(std::count(m_inUse.cbegin(), m_inUse.cend(), true));
}

QVector<bool> IPCamera::readAnalogSwitches()
{
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    if (analog <= 0)
        return {};
    QByteArray records;
    if (readAnalogRecords(session(), analog, &records) != 0)
        return {};
    QVector<bool> on(analog, false);
    // Record i starts at i * AnalogRecordSize, and a nonzero byte at AnalogEnable within it means
    // on. The reply must hold all analog records, because at() requires an index inside the array.
    for (int i = 0; i < analog; ++i)
        on[i] = records.at(i * AnalogRecordSize + AnalogEnable) != 0;
    return on;
}

int IPCamera::analogChannelsOn()
{
    // Asks the device on each call, so a capacity check counts the switches as they are now, not
    // as they were when the table was filled.
    const QVector<bool> on = readAnalogSwitches();
    return int(std::count(on.cbegin(), on.cend(), true));
}

void IPCamera::tableReponse(int operation, int row)
{
    m_operation = operation;
    m_operationRow = row;
    if (!paramSetEnabled()) {
        toast(languageText(1482));
        return;
    }
    if (!hasRecord(row))
        return;
    const int index = recordOf(row);
    switch (operation) {
    case OPERATION_ADD: {
        if (!fits(deviceType(), channelCount(), channelsInUse(), analogChannelsOn(), 1)) {
            toast(QStringLiteral("Can't add IPCamera!"));
            return;
        }
        if (poeLocked(row)) {
            toast(QStringLiteral("POE you cant add IPC"));
            return;
        }
        writeFromDialog(new IPCAdd);
        break;
    }
    case OPERATION_DELETE: {
        if (poeLocked(row)) {
            toast(QStringLiteral("POE you cant delete IPC"));
            return;
        }
        Dialog_Base dialog(new Widget_ConfirmBox(languageText(188)), languageText(1630), this);
        if (dialog.exec() == RESULT_YES)
            setParam();
        break;
    }
    case OPERATION_EDIT: {
        if (poeLocked(row)) {
            toast(QStringLiteral("POE you cant edit IPC"));
            return;
        }
        auto *content = new IPCEdit(m_records.at(index));
        content->setList(m_records);
        writeFromDialog(content);
        break;
    }
    default:
        break;
    }
}

// Runs an add or edit dialog and writes its record. A dialog left without accepting, or a result
// object that is not an IpChannelResult, for which qobject_cast gives null, ends without a write.
void IPCamera::writeFromDialog(QWidget *content)
{
    Dialog_Base dialog(content, languageText(202), this);
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    auto *result = qobject_cast<IpChannelResult *>(dialog.resultObject());
    if (!result)
        return;
    m_pending = result->record;
    setParam();
}

// Sends the records joined end to end. After a success the list is read again, which rebuilds the
// records and the row map, so a caller must not go on using a record index it looked up before.
// The value returned is the write's result, not that of the second read.
int IPCamera::write(const QList<QByteArray> &records)
{
    const int result =
        RemoteConfig::writeList(session(), ParamId, records.join(), int(records.size()));
    qCDebug(lcDevice, "IP channels: write of %lld records: %d", qlonglong(records.size()), result);
    if (result == 0)
        getParam();
    return result;
}

int IPCamera::setParam()
{
    // Nothing to send without a list read, nor for an operation that was
    // written already.
    if (!m_queryOk || !hasRecord(m_operationRow))
        return m_operation == OPERATION_NONE && m_queryOk ? 0 : 1;
    // The record's index in the list doubles as its channel: with 4 analog channels leading the
    // list, row 0 writes channel 4 when an IP record exists.
    const int channel = recordOf(m_operationRow);
    QByteArray record;
    switch (m_operation) {
    case OPERATION_ADD:
        // Asked a second time, since the dialog may have stood open for a while;
        // analogChannelsOn() reads the switches from the device again.
        if (!fits(deviceType(), channelCount(), channelsInUse(), analogChannelsOn(), 1)) {
            toast(QStringLiteral("Can't add IPCamera!"));
            return 1;
        }
        [[fallthrough]];
    case OPERATION_EDIT:
        // The pending record must have exactly the record length; an empty one, as left after a
        // successful write, is refused.
        if (m_pending.size() != RecordSize)
            return 1;
        record = m_pending;
        setNumber(&record, Configured, 1, 1);
        break;
    case OPERATION_DELETE:
        // Removing a camera sends its record back as it was read, with Configured set to 0 and the
        // size and channel filled in below.
        record = m_records.at(channel);
        setNumber(&record, Configured, 1, 0);
        break;
    default:
        return m_operation == OPERATION_NONE ? 0 : 1;
    }
    setNumber(&record, Size, 4, RecordSize);
    setNumber(&record, Channel, 4, channelWord(channel));
    const int result = write({record});
    if (result == 0) {
        // Forgetting the operation makes a later setParam() return 0 without sending it again.
        // After a failure both members keep their values.
        m_operation = OPERATION_NONE;
        m_pending.clear();
    }
    return result;
}

// Removes the cameras of the checked rows in one write. The order matters: the rows are collected
// first, because the clearing that follows wipes the flags they are read from, and the limit is
// tested before any record is built.
void IPCamera::OnDeleteClicked()
{
    if (!paramSetEnabled()) {
        toast(languageText(1482));
        return;
    }
    if (channelCount() == 0)
        return;
    const bool skipPoe = deviceType() == 3 && m_poeChannels > 0 && !m_records.isEmpty() &&
                         number(m_records.first(), PoeFree, 1) == 0;
    QList<int> taken;
    for (int row = 0; row < m_rowChecked.size(); ++row) {
        if (!m_rowChecked[row] || !hasRecord(row))
            continue;
        if (skipPoe && row < m_poeChannels)
            continue;
        taken.append(row);
    }
    // The boxes and the selection follow the cleared flags, or a refused
    // delete would leave rows that look checked and are not.
    m_rowChecked.fill(false);
    {
        // Each box reset would emit cellChanged and start the selection handling row by row; with
        // signals blocked, the one clearSelection() below does it.
        const QSignalBlocker blocker(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (QTableWidgetItem *check = m_table->item(row, CheckColumn))
                check->setCheckState(Qt::Unchecked);
        }
        m_table->clearSelection();
    }
    if (taken.isEmpty())
        return;
    // One write holds 32 records; more are refused whole rather than cut.
    if (taken.size() > MaxRecordsPerWrite) {
        toast(QStringLiteral("At most %1 channels can be changed at once.").arg(MaxRecordsPerWrite));
        return;
    }
    QList<QByteArray> records;
    for (int row : taken) {
        QByteArray r = m_records.at(recordOf(row));
        setNumber(&r, Size, 4, RecordSize);
        setNumber(&r, Channel, 4, channelWord(recordOf(row)));
        setNumber(&r, Configured, 1, 0);
        records.append(r);
        m_inUse[row] = false;
    }
    write(records);
}

void IPCamera::OnQuickAddClicked()
{
    const int analogOn = analogChannelsOn();
    if (!fits(deviceType(), channelCount(), channelsInUse(), analogOn, 1)) {
        toast(QStringLiteral("Can't add IPCamera!"));
        return;
    }
    auto *content = new IPCAddQuick(this, deviceInfo());
    IPCAddQuick::Context context;
    // Only rows with a record of the list can take a camera.
    for (int row = 0; row < m_inUse.size() && hasRecord(row); ++row) {
        // The two lists run parallel: the position is the row, the value in channels the record
        // index. Rows mapped to records 4, 5 and 1 give channels {4, 5, 1}. Stopping at the first
        // row without a record loses nothing, as mapRows() leaves no gaps.
        context.inUse.append(m_inUse[row]);
        context.channels.append(recordOf(row));
    }
    context.channelCount = channelCount();
    context.poeChannels = m_poeChannels;
    context.analogOn = analogOn;
    context.deviceType = deviceType();
    content->setContext(context);
    Dialog_Base dialog(content, languageText(180), this);
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() == RESULT_YES)
        getParam();
}
