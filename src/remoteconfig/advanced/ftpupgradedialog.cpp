/*
 * Keeps one shared dialog that lists the devices offering an upgrade and sends the upgrade command
 * to the ticked ones. Device events enter through connectFtpUpgradeDialog: an offer adds a row, an
 * immediate offer also ticks and sends it, and a state report updates or removes the row.
 * m_entries, keyed by device ID and guarded by m_mutex, records each device's row, tick and
 * whether the command went out, and its row numbers must match the table. Code that changes the
 * table blocks its signals, because the cellChanged handler locks the same mutex.
 */
#include "remoteconfig/advanced/ftpupgradedialog.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "device/devicefacade.h"
#include "device/deviceevents.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QList>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int FtpUpgradeCommand = 320;
constexpr int StatusColumn = 4;

bool s_popupEnabled = false;
// Null until ftpUpgradeDialog is first called; after that the same dialog is hidden and shown
// again.
Dialog_Base *s_dialog = nullptr;

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

Widget_Ftp_Upgrade::Widget_Ftp_Upgrade(QWidget *parent)
    : QWidget(parent), m_table(new QTableWidget(this)), m_start(new QPushButton(this))
{
    resize(486, 357);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({languageText(525), languageText(448), languageText(449),
                                        languageText(450), languageText(447)});
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setColumnWidth(0, 80);
    m_table->setColumnWidth(3, 80);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_start->setObjectName(QStringLiteral("pushButton"));
    m_start->setText(languageText(116));
    m_start->setMinimumWidth(80);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 10, 0);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_start);
    layout->addLayout(row);
    setFixedSize(500, 350);

    connect(m_start, &QPushButton::clicked, this, &Widget_Ftp_Upgrade::OnClickBtnStart);
    // Ticking a row arrives here as a cell change, the one way the user's tick reaches m_entries.
    connect(m_table, &QTableWidget::cellChanged, this, &Widget_Ftp_Upgrade::OnFtpItemCheckeChanged);
}

void Widget_Ftp_Upgrade::addDevice(LUDevice *device)
{
    if (!device)
        return;
    {
        // Setting items emits cellChanged, and its handler would try to lock m_mutex while it is
        // held here.
        const QSignalBlocker blocker(m_table);
        QMutexLocker lock(&m_mutex);
        // A repeated offer adds no second row, keeps the tick and sent state, and does not bring
        // the dialog up again.
        if (m_entries.contains(device->ID))
            return;
        // Rows run from 0 without gaps, so the entry count is the next free row: with two entries
        // the new one gets row 2 and the number 3.
        const int row = int(m_entries.size());
        m_entries.insert(device->ID, FtpUpgradeEntry{device, row, false, false});
        m_table->setRowCount(row + 1);
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        number->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        number->setCheckState(Qt::Unchecked);
        m_table->setItem(row, 0, number);
        m_table->setItem(row, 1, centred(device->Name));
        m_table->setItem(row, 2, centred(device->Address));
        m_table->setItem(row, 3, centred(QString::number(device->Port)));
        m_table->setItem(row, StatusColumn, centred(languageText(1479)));
    }
    // Called after the block so that the mutex and the signal blocker are released first.
    showAdded();
}

void Widget_Ftp_Upgrade::showAdded()
{
    if (!s_popupEnabled || !s_dialog || s_dialog->isVisible())
        return;
    // Reports arrive inside a device's data handling: the question waits
    // for the event loop, so that handling ends before a modal loop starts.
    QMetaObject::invokeMethod(
        s_dialog,
        [] {
            // Tested again because several offers can queue this call before the first one runs;
            // the later ones then find the dialog visible.
            if (s_dialog && !s_dialog->isVisible())
                s_dialog->exec();
        },
        Qt::QueuedConnection);
}

void Widget_Ftp_Upgrade::startUpgradeNow(LUDevice *device)
{
    // The operator or the device itself asked for the upgrade now: a new
    // row would otherwise be left unticked and nothing would be sent.
    if (device) {
        int row = -1;
        {
            QMutexLocker lock(&m_mutex);
            auto it = m_entries.find(device->ID);
            // An entry already sent is left alone, so a repeated request does not send the command
            // twice.
            if (it != m_entries.end() && !it->sent) {
                // Set directly, since the blocked signal below will not carry the tick into the
                // entry.
                it->checked = true;
                row = it->row;
            }
        }
        const QSignalBlocker blocker(m_table);
        if (QTableWidgetItem *item = row >= 0 ? m_table->item(row, 0) : nullptr)
            item->setCheckState(Qt::Checked);
    }
    m_start->setEnabled(false);
    // Sends to every entry that is ticked and not yet sent, not just to this device, and then
    // enables the button again.
    OnClickBtnStart();
}

void Widget_Ftp_Upgrade::OnClickBtnStart()
{
    // The devices are collected under the lock and contacted after it is released, so the mutex
    // isn't held during the command. The guarded pointers turn null if a device is deleted in
    // between.
    QList<QPointer<LUDevice>> devices;
    {
        QMutexLocker lock(&m_mutex);
        for (FtpUpgradeEntry &entry : m_entries) {
            if (entry.checked && !entry.sent) {
                // Marked before sending, so another click on Start does not pick the same entry
                // again.
                entry.sent = true;
                devices << entry.device;
            }
        }
    }
    for (const QPointer<LUDevice> &device : devices) {
        // The command's answer says nothing: progress reports tell.
        if (device && device->getLoginState() == LUDevice::Online && device->getSession())
            DevSimpleCmd(device->getSession(), 0, FtpUpgradeCommand, 0, 0);
    }
    m_start->setEnabled(true);
}

void Widget_Ftp_Upgrade::OnFtpItemCheckeChanged(int row, int column)
{
    // The tick box is in column 0; changes in other columns carry no choice.
    if (column != 0)
        return;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    bool keepTicked = false;
    {
        QMutexLocker lock(&m_mutex);
        for (FtpUpgradeEntry &entry : m_entries) {
            if (entry.row != row)
                continue;
            if (entry.sent)
                keepTicked = true;
            else
                entry.checked = checked;
            break;
        }
    }
    // A device that was told to upgrade cannot be taken back.
    if (keepTicked && !checked) {
        // Blocked, so that putting the tick back does not call this handler again.
        const QSignalBlocker blocker(m_table);
        item->setCheckState(Qt::Checked);
    }
}

// Handles both kinds of state report: with remove set it drops the device's row, otherwise it
// rewrites the status cell. An unknown device changes nothing, and the result is false on every
// path.
bool Widget_Ftp_Upgrade::removeDevice(LUDevice *device, int state, int percent, bool remove)
{
    if (!device)
        return false;
    if (remove) {
        bool empty = false;
        {
            const QSignalBlocker blocker(m_table);
            QMutexLocker lock(&m_mutex);
            auto it = m_entries.find(device->ID);
            if (it == m_entries.end())
                return false;
            const int row = it->row;
            m_entries.erase(it);
            m_table->removeRow(row);
            // Closes the gap the row leaves, so entries keep matching the table: after row 1 is
            // removed, rows 2 and 3 become 1 and 2.
            for (FtpUpgradeEntry &entry : m_entries) {
                if (entry.row > row)
                    --entry.row;
            }
            m_table->setRowCount(int(m_entries.size()));
            empty = m_entries.isEmpty();
        }
        // Hides the dialog with its last row, after the lock is released.
        if (empty && s_dialog && s_dialog->isVisible())
            s_dialog->hide();
        return false;
    }
    const int row = rowOf(device);
    if (row < 0)
        return false;
    QString status;
    // State 1 shows the low byte of percent, so 45 reads 45%. States 0 and 2 share one text, and
    // all others get the second.
    if (state == 1)
        status = QStringLiteral("%1%").arg(percent & 0xFF);
    else if (state == 0 || state == 2)
        status = languageText(649);
    else
        status = languageText(650);
    const QSignalBlocker blocker(m_table);
    // The table deletes the item it held in this cell when the new one is set.
    m_table->setItem(row, StatusColumn, centred(status));
    return false;
}

int Widget_Ftp_Upgrade::entryCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

bool Widget_Ftp_Upgrade::isChecked(LUDevice *device) const
{
    QMutexLocker lock(&m_mutex);
    return device && m_entries.value(device->ID).checked;
}

bool Widget_Ftp_Upgrade::isSent(LUDevice *device) const
{
    QMutexLocker lock(&m_mutex);
    return device && m_entries.value(device->ID).sent;
}

int Widget_Ftp_Upgrade::rowOf(LUDevice *device) const
{
    QMutexLocker lock(&m_mutex);
    // Returns -1 for a null or unlisted device, which removeDevice takes as nothing to update.
    if (!device || !m_entries.contains(device->ID))
        return -1;
    return m_entries.value(device->ID).row;
}

// Creates the dialog on first use and returns its content. As this builds widgets, it must be
// called on the GUI thread. The cast holds because the dialog is constructed around this very
// widget type.
Widget_Ftp_Upgrade *ftpUpgradeDialog()
{
    if (!s_dialog) {
        auto *widget = new Widget_Ftp_Upgrade;
        s_dialog = new Dialog_Base(widget, languageText(1764));
        s_dialog->raise();
        QObject::connect(s_dialog, &Dialog_Base::sendCloseReq, widget, &Widget_Ftp_Upgrade::CloseRsp);
    }
    return static_cast<Widget_Ftp_Upgrade *>(s_dialog->contentWidget());
}

bool hasFtpUpgradeDialog()
{
    return s_dialog != nullptr;
}

void setFtpUpgradePopupEnabled(bool enabled)
{
    s_popupEnabled = enabled;
    // Switching the popup on shows devices that were listed while it was off; switching it off
    // does not hide an open dialog.
    if (s_dialog && !s_dialog->isVisible() && enabled
        && static_cast<Widget_Ftp_Upgrade *>(s_dialog->contentWidget())->entryCount() > 0)
        s_dialog->show();
}

bool ftpUpgradePopupEnabled()
{
    return s_popupEnabled;
}

void addFtpUpgradeDevice(LUDevice *device)
{
    ftpUpgradeDialog()->addDevice(device);
}

void startFtpUpgradeNow(LUDevice *device)
{
    Widget_Ftp_Upgrade *dialog = ftpUpgradeDialog();
    // Comes first because startUpgradeNow ticks only an entry it can find; for a listed device it
    // does nothing.
    dialog->addDevice(device);
    dialog->startUpgradeNow(device);
}

bool updateFtpUpgradeState(LUDevice *device, int state, int percent, bool remove)
{
    // A removal must not create the dialog just to find no row in it.
    if (remove && !hasFtpUpgradeDialog())
        return false;
    return ftpUpgradeDialog()->removeDevice(device, state, percent, remove);
}

// Links device events to the dialog for as long as context lives. The direct connections run the
// handlers inside the emitting call, so these signals must be emitted on the GUI thread, where
// widgets may be touched.
void connectFtpUpgradeDialog(QObject *context)
{
    DeviceEvents *events = DeviceEvents::instance();
    QObject::connect(
        events, &DeviceEvents::ftpUpgradeOffered, context,
        [](LUDevice *d, bool now) { now ? startFtpUpgradeNow(d) : addFtpUpgradeDevice(d); },
        Qt::DirectConnection);
    QObject::connect(
        events, &DeviceEvents::ftpUpgradeState, context,
        [](LUDevice *d, int state, int percent, bool remove) {
            updateFtpUpgradeState(d, state, percent, remove);
        },
        Qt::DirectConnection);
}
