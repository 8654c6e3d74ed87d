/*
 * Shows one device as a title bar over a list of channel rows, and carries out the edit, delete
 * and remote configuration buttons of that bar. Rows are derived from the device by channelRowsOf;
 * fillChannels either creates them or updates them in place, and the fixed height of the widget
 * follows the row count and the expanded state. The device is held in a QPointer that can turn
 * null at any time, above all while a dialog runs, so the slots test it on entry and again after
 * each dialog. Buttons are enabled from the current user's rights and the login state, and the
 * slots check the rights again when clicked.
 */
#include "widget_device_item.h"

#include "channelicons.h"
#include "channelrows.h"
#include "deviceprompts.h"
#include "remoteconfiglauncher.h"
#include "widget_device_add.h"
#include "widget_device_item_titlebar.h"
#include "widget_device_items.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/luusersmodel.h"
#include "data/openviews.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegate.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

constexpr int NoRightText = 1482;

// Fetched anew for each check, so a change of user takes effect at once. May be null, and callers
// treat null as having no right.
const LUCurUserRight *rights()
{
    return Service::getCurUserRight();
}

bool hasDeviceRight()
{
    return rights() && rights()->hasDeviceRight();
}

} // namespace

Widget_Device_Item::Widget_Device_Item(LUDevice *device, Widget_Device_Items *owner,
                                       QWidget *parent)
    : QWidget(parent), m_device(device), m_owner(owner)
{
    setObjectName(QStringLiteral("Widget_Device_Item"));
    resize(540, 347);
    setWindowTitle(QStringLiteral("Form"));

    // Must exist before fillChannels runs, which writes the name and the state icon into the title
    // bar.
    m_titleBar = new Widget_Device_Item_TitleBar(owner, this);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->insertWidget(0, m_titleBar);
    m_titleBar->controlButton()->setEnabled(false);

    m_channelList = new QListWidget(this);
    m_channelList->setObjectName(QStringLiteral("realDevChannelList"));
    m_channelList->setItemDelegate(new LuItemDelegate(m_channelList));
    m_channelList->setIconSize(QSize(25, 25));
    m_channelList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is exactly as high as its rows; the page's scroll area scrolls.
    m_channelList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_channelList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillChannels(true);
    // With 16 channels the list is 16 * 20 = 320 pixels high; expandedHeight relies on this
    // height.
    m_channelList->setFixedHeight(RowHeight * m_channelList->count());
    layout->insertWidget(1, m_channelList);
    m_channelList->QWidget::hide();
    setFixedHeight(collapsedHeight());
    updateRights();

    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_Device_Item::curuserChangeRes);
    connect(m_titleBar->deleteButton(), &QPushButton::clicked, this,
            &Widget_Device_Item::deleteDevice);
    connect(m_titleBar->modifyButton(), &QPushButton::clicked, this,
            &Widget_Device_Item::modifyDevice);
    connect(m_titleBar->controlButton(), &QPushButton::clicked, this,
            &Widget_Device_Item::deviceRemoteConfig);
    // Mouse presses on an item view arrive at its viewport, not at the list, so the filter has to
    // sit there.
    m_channelList->viewport()->installEventFilter(this);
    connect(m_channelList, &QListWidget::itemClicked, m_titleBar,
            &Widget_Device_Item_TitleBar::itemClickedResponse);
}

Widget_Device_Item::~Widget_Device_Item() = default;

// Cuts the login and user signals first, then clears the pointer, so a button slot that still runs
// returns at its null test.
void Widget_Device_Item::retire()
{
    watchLogin(false);
    if (LUUsersModel *users = Service::getUsersModel())
        disconnect(users, nullptr, this, nullptr);
    m_device = nullptr;
}

// --- rows ------------------------------------------------------------------

void Widget_Device_Item::fillChannels(bool create)
{
    // With create set, the list must be empty, as each row is inserted at its index. Without it,
    // existing rows get a new icon and text, which keeps the user's selection.
    const QList<ChannelRow> rows = channelRowsOf(m_device);
    const QIcon on = cachedIcon(QStringLiteral("channel"));
    const QIcon off = cachedIcon(QStringLiteral("channel-disconnect"));
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem *row = create ? new QListWidgetItem : m_channelList->item(i);
        // Fewer items than channels: the surplus channels are left out here, and refreshFromDevice
        // rebuilds the list when the counts differ.
        if (!row)
            break;
        row->setIcon(rows[i].connected ? on : off);
        row->setText(rows[i].text);
        if (create) {
            row->setSizeHint(QSize(RowHeight, RowHeight));
            m_channelList->insertItem(i, row);
        }
    }
    // A virtual device is online while one of its borrowed channels is.
    if (m_device && m_device->IsVirtualDevice && anyRowConnected(rows))
        m_device->setLoginState(LUDevice::Online);
    // Runs after the login state of a virtual device may have been set to online above, so the
    // icon shows the new state.
    setNameLabel();
    m_titleBar->updateStateIcon(m_device);
}

// A device named Gate with 16 channels reads "Gate(16)". The number is the device's ChannelNum,
// not the count of rows in the list.
void Widget_Device_Item::setNameLabel()
{
    if (m_device)
        m_titleBar->nameLabel()->setText(
            QStringLiteral("%1(%2)").arg(m_device->Name).arg(m_device->ChannelNum));
}

void Widget_Device_Item::refreshFromDevice()
{
    if (!m_device)
        return;
    m_titleBar->updateStateIcon(m_device);
    const int count = int(channelRowsOf(m_device).size());
    // An equal count is updated in place. A count of 0 also ends here, so the rows already shown
    // stay as they are.
    if (count == 0 || count == m_channelList->count()) {
        fillChannels(false);
        return;
    }
    // A changed count rebuilds the list and drops its selection. Going from 4 to 8 rows raises the
    // list height from 80 to 160, and the widget grows with it only if it was expanded.
    const bool collapsed = !m_expanded;
    m_channelList->QWidget::hide();
    m_channelList->clear();
    fillChannels(true);
    m_channelList->setFixedHeight(RowHeight * count);
    if (collapsed) {
        setFixedHeight(collapsedHeight());
    } else {
        setFixedHeight(expandedHeight());
        m_channelList->QWidget::show();
    }
}

// The argument is only tested for null; the state comes from all rows of the virtual device.
// Unlike fillChannels alone, this can also take the device offline.
void Widget_Device_Item::updateFromRealDevice(LUDevice *real)
{
    if (!m_device || !m_device->IsVirtualDevice || !real)
        return;
    const QList<ChannelRow> rows = channelRowsOf(m_device);
    // Set before fillChannels, which draws the state icon from it.
    m_device->setLoginState(anyRowConnected(rows) ? LUDevice::Online : LUDevice::Offline);
    fillChannels(false);
}

// --- expanding -------------------------------------------------------------

int Widget_Device_Item::collapsedHeight() const
{
    return Widget_Device_Item_TitleBar::BarHeight + 2 * Margin;
}

// For 16 rows this is BarHeight + 4 for the margins + 320 for the list. It reads the fixed height
// of the list, so it is right even while the list is hidden.
int Widget_Device_Item::expandedHeight() const
{
    return collapsedHeight() + m_channelList->height();
}

// Hides the non-virtual QWidget::show: a call through this class expands the rows, while a call
// through a QWidget pointer makes the whole widget visible. The same split applies to hide.
void Widget_Device_Item::show()
{
    setFixedHeight(expandedHeight());
    m_channelList->QWidget::show();
    m_expanded = true;
}

void Widget_Device_Item::hide()
{
    setFixedHeight(collapsedHeight());
    m_channelList->QWidget::hide();
    m_expanded = false;
}

void Widget_Device_Item::showDevice()
{
    if (m_expanded)
        hide();
    else
        show();
}

// A row picked from outside must be visible, and a list shown inside a
// collapsed height would be cut off, so this expands fully.
void Widget_Device_Item::expandChannels()
{
    show();
}

// Replaces the selection in this list only; an index outside the list leaves it unchanged.
void Widget_Device_Item::selectChannel(int row)
{
    if (row < 0 || row >= m_channelList->count())
        return;
    m_channelList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// --- import ----------------------------------------------------------------

QList<LUGroupChannel *> Widget_Device_Item::selectedChannels() const
{
    // The result is also empty when the device is gone or when none of the selected rows has a
    // virtual channel behind it.
    QList<LUGroupChannel *> channels;
    if (!m_device)
        return channels;
    for (QListWidgetItem *row : m_channelList->selectedItems()) {
        const int number = m_channelList->row(row);
        if (!m_device->IsVirtualDevice) {
            auto *channel = new LUGroupChannel(nullptr);
            // Channel numbers count from 0 like the rows, so selecting rows 0 and 3 of a real
            // device gives records with NO 0 and 3.
            channel->NO = quint16(number);
            channel->realDevice = m_device.data();
            channels << channel;
            continue;
        }
        // A row without a virtual channel behind it has nothing to import;
        // the others still count.
        const LUVirtualChannel *entry = m_device->virtualChannelAt(number);
        if (!entry)
            continue;
        auto *channel = new LUGroupChannel(nullptr);
        // A row of a virtual device stands for a channel borrowed from a real one, so the record
        // takes the number and device of that source and keeps the virtual IDs beside them.
        channel->NO = quint16(entry->ChannelNo);
        channel->realDevice = entry->realDevice.data();
        channel->VirtualChID = entry->ID;
        channel->virtualDevice = m_device.data();
        channel->isVirtual = true;
        channels << channel;
    }
    return channels;
}

// --- buttons ---------------------------------------------------------------

void Widget_Device_Item::modifyDevice()
{
    if (!m_device)
        return;
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    if (m_device->IsVirtualDevice) {
        emit modifyVirtualDeviceRequest();
        return;
    }
    // Read before the dialog opens, since the login state can change while it runs.
    const bool wasOnline = m_device->getLoginState() == LUDevice::Online;
    auto *content = new Widget_Device_Add(m_device);
    Dialog_Base dialog(content, languageText(983));
    dialog.raise();
    dialog.activateWindow();
    content->focusByMode();
    const int result = dialog.exec();
    auto *edited = qobject_cast<LUDevice *>(dialog.resultObject());
    // The result object belongs to this method and is deleted on both ways out. The device may
    // have vanished during exec, which leaves nothing to apply the edit to.
    if (result != RESULT_ACCEPTED || !edited || !m_device) {
        delete edited;
        return;
    }
    // The old and new login data are compared here, before the model receives the edit. An online
    // device with the same user and password stays configurable, for example after a mere change
    // of name.
    QPushButton *control = m_titleBar->controlButton();
    if (!rights() || !rights()->canConfigDevice(m_device->ID)) {
        control->setEnabled(false);
    } else if (wasOnline && edited->User == m_device->User &&
               edited->Password == m_device->Password) {
        control->setEnabled(true);
    } else {
        // The device logs in again with what was typed; only a login that
        // succeeds makes it configurable.
        control->setEnabled(false);
        // Watching starts before modifyDevice is called, so a login result that comes during that
        // call is not missed.
        watchLogin(true);
    }
    if (LUDevicesModel *devices = Service::getDevicesModel())
        devices->modifyDevice(edited);
    delete edited;
}

void Widget_Device_Item::deleteDevice()
{
    if (!m_device)
        return;
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    // A plain copy for the calls below; m_device is tested again after each question because the
    // device can disappear while the question is open.
    LUDevice *device = m_device;
    if (device->IsVirtualDevice) {
        emit deleteVirtualDeviceRequest(device);
        return;
    }
    // The question names the device: several may look alike in the list.
    if (!DevicePrompts::askYes(languageText(978) + QLatin1Char('\n') + device->Name, 979) ||
        !m_device)
        return;
    // The second question comes only for a device that is in use; without installed views it is
    // skipped.
    const OpenViews *views = OpenViews::installed();
    if (views && views->isDeviceInUse(device) && (!DevicePrompts::askYes(982, 1630) || !m_device))
        return;
    // The owner is told before the model removes the device, while the pointer is still valid.
    m_owner->deleteDeviceResponse(device);
    if (LUDevicesModel *devices = Service::getDevicesModel())
        devices->removeDevices({device}, true);
}

void Widget_Device_Item::deviceRemoteConfig()
{
    // The checks run from right to state, so a user without the right learns nothing about the
    // login state. A device that asks for a new password gets that prompt instead of the
    // configuration, and this click ends there.
    if (!m_device || m_device->IsVirtualDevice)
        return;
    if (!rights() || !rights()->canConfigDevice(m_device->ID)) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    if (m_device->getLoginState() != LUDevice::Online) {
        DevicePrompts::tell(984);
        return;
    }
    if (m_device->askNewPassword) {
        RemoteConfigLauncher::askNewPassword(m_device);
        return;
    }
    RemoteConfigLauncher::open(m_device);
}

// --- rights ----------------------------------------------------------------

bool Widget_Device_Item::mayConfigure() const
{
    // The null test comes first and guards the rest. All conditions must hold: a real device that
    // is online, and a user who may configure this very device ID.
    return m_device && !m_device->IsVirtualDevice &&
           m_device->getLoginState() == LUDevice::Online && rights() &&
           rights()->canConfigDevice(m_device->ID);
}

// Edit and delete depend on the general device right alone, while the control button also needs
// the login state and a right for this device.
void Widget_Device_Item::updateRights()
{
    const bool may = hasDeviceRight();
    m_titleBar->modifyButton()->setEnabled(may);
    m_titleBar->deleteButton()->setEnabled(may);
    m_titleBar->controlButton()->setEnabled(mayConfigure());
}

void Widget_Device_Item::curuserChangeRes()
{
    updateRights();
}

void Widget_Device_Item::deviceLoginStatus(bool online)
{
    if (!m_device || m_device->IsVirtualDevice)
        return;
    // Uses the value carried by the signal instead of asking the device for its login state.
    m_titleBar->controlButton()->setEnabled(online && rights() &&
                                            rights()->canConfigDevice(m_device->ID));
}

// Repeated calls with the same value do nothing, so there is at most one connection. The stored
// handle lets this one be cut without touching other connections to the device.
void Widget_Device_Item::watchLogin(bool on)
{
    if (m_watchingLogin == on)
        return;
    m_watchingLogin = on;
    if (on && m_device)
        m_loginConnection = connect(m_device, &LUDevice::loginSuccessful, this,
                                    &Widget_Device_Item::deviceLoginStatus);
    else
        disconnect(m_loginConnection);
}

// --- events ----------------------------------------------------------------

// The click signal of a row carries no modifiers; the press before it does.
bool Widget_Device_Item::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_channelList->viewport() && event->type() == QEvent::MouseButtonPress)
        m_rowModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    return QWidget::eventFilter(watched, event);
}

void Widget_Device_Item::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A direct QWidget subclass does not draw its style sheet background and border unless it
    // paints this primitive itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

void Widget_Device_Item::enterEvent(QEnterEvent *event)
{
    // The login state may have changed unnoticed since the last update, so the button is brought
    // up to date as the pointer arrives.
    m_titleBar->controlButton()->setEnabled(mayConfigure());
    QWidget::enterEvent(event);
}

void Widget_Device_Item::leaveEvent(QEvent *event)
{
    // The wait for a login ends when the pointer leaves; a later login shows at the next
    // enterEvent.
    watchLogin(false);
    QWidget::leaveEvent(event);
}
